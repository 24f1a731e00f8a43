#pragma once

// Texts of the watch list that more than one place shows.
namespace WatchTexts {

inline constexpr const char* kRefreshCaption = "▼ 주시 대상 정보 갱신";
inline constexpr const char* kStopRefreshCaption = "▼ 갱신 중지";
inline constexpr const char* kSavedText = "저장 완료";
inline constexpr const char* kLoadedStatus = "파일 로드 완료";
inline constexpr const char* kLoadFailedText = "파일 로드 실패";

}  // namespace WatchTexts
