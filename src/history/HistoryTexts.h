#pragma once

// Every word and format the roster's period writes, for the window and the report alike. The
// item level and character captions are the watch list's own column headers, the raids and
// difficulties the boss table's names.
namespace HistoryTexts {

// The period: "최근 7일", or everything stored.
inline constexpr char kLastDays[] = "최근 %1일";
inline constexpr char kAllStored[] = "전체";

// A character not read for days, or never.
inline constexpr char kUnreadDays[] = "미확인 %1일";
inline constexpr char kNeverRead[] = "기록 없음";

// The summary: sentences "caption: item, item.", each item a name with a figure or a mark.
inline constexpr char kSentence[] = "%1: %2.";
inline constexpr char kItemSeparator[] = ", ";
inline constexpr char kNamedFigure[] = "%1 %2";
inline constexpr char kNamedMark[] = "%1 (%2)";
inline constexpr char kGainers[] = "가장 많이 오름";
inline constexpr char kLosers[] = "내려감";
inline constexpr char kStayed[] = "그대로";
inline constexpr char kNotInNewestRun[] = "최근 갱신에 없음";
inline constexpr char kNewKills[] = "새 보스 처치";
// A raid, its difficulty, the new kills and who made them: "밤의 요새 영웅 +3 (가람, 나래)".
inline constexpr char kNewKillsOf[] = "%1 %2 +%3 (%4)";
// The caption "착용템렙 900 미만".
inline constexpr char kBelowMinimum[] = "%1 %2 미만";
inline constexpr char kNoHistory[] = "기록된 갱신이 없습니다.";

}  // namespace HistoryTexts
