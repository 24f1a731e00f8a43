#pragma once

// Texts every dialog of the program shares.
namespace DialogTexts {

inline constexpr const char* kOk = "확인";
inline constexpr const char* kCancel = "취소";
// A file the user asked for, or changes the user made, could not be written.
inline constexpr const char* kSaveFailed = "파일 저장 실패";

}  // namespace DialogTexts
