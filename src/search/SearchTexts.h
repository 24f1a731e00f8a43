#pragma once

// Texts of the search that more than one place shows.
namespace SearchTexts {

inline constexpr const char* kFindCaption = "찾기 [Enter]";
inline constexpr const char* kStopCaption = "중지 [Enter]";

}  // namespace SearchTexts
