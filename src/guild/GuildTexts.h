#pragma once

// The guild import's own words; the request's verdicts are the web API requests' texts.
namespace GuildTexts {

inline constexpr const char* kAttemptText = "길드 정보 다운로드 시도";
inline constexpr const char* kReadingFormat = "길드 정보 다운로드중 : %d Bytes";

}  // namespace GuildTexts
