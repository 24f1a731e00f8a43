#pragma once

// Captions every dialog of the program shares.
namespace DialogTexts {

inline constexpr const char* kOk = "확인";
inline constexpr const char* kCancel = "취소";

}  // namespace DialogTexts
