#pragma once

// Every word and format the roster's period writes, for the window and the report alike. The
// item level and character captions are the watch list's own column headers, the raids and
// difficulties the boss table's names.
namespace HistoryTexts {

// The window's title, and the report's: "주간 변화 보고서".
inline constexpr char kTitle[] = "주간 변화";
inline constexpr char kReportTitle[] = "%1 보고서";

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

// The report's headings, its line about the period, and the columns the list has none for.
inline constexpr char kSummary[] = "요약";
inline constexpr char kRanking[] = "변화 순위";
inline constexpr char kTrend[] = "%1 추이";
inline constexpr char kCharacters[] = "캐릭터 목록";
inline constexpr char kRaids[] = "레이드 진행";
inline constexpr char kKeystones[] = "쐐기돌 클리어";
inline constexpr char kPeriod[] = "기간";
inline constexpr char kMade[] = "작성";
inline constexpr char kZone[] = "시간대";
inline constexpr char kRank[] = "순위";
inline constexpr char kChange[] = "변화";
inline constexpr char kLastRead[] = "마지막 확인";
inline constexpr char kState[] = "상태";

}  // namespace HistoryTexts
