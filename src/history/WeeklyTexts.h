#pragma once

#include <array>

// Every word the 주간 변화 window writes itself; its title, the summary, the period's names
// and the charts come written from the period, the headers from the lists, the raids and the
// report.
namespace WeeklyTexts {

// The main window's button that opens the window.
inline constexpr const char* kOpenCaption = "▼ 주간 변화";

// The period box: so many calendar days, then everything the history holds.
inline constexpr std::array<int, 4> kPeriodDays{1, 7, 14, 30};
inline constexpr int kFirstPeriod = 1;  // a week

inline constexpr const char* kMinimumLabel = "최소 착용템렙";
inline constexpr const char* kNoMinimum = "없음";

// A heading over a column, as the table writes its raids and keystone clears.
inline constexpr const char* kTwoLineHeader = "%1\n%2";
inline constexpr const char* kKeystoneLevel = "%1+";
// Bosses defeated of a raid's: "8/10".
inline constexpr const char* kBossesDefeated = "%1/%2";

inline constexpr const char* kSaveReport = "보고서 저장";
inline constexpr const char* kOpenReport = "보고서를 저장했습니다.\n브라우저에서 여시겠습니까?";

// The status line.
inline constexpr const char* kReading = "기록을 읽는 중…";
inline constexpr const char* kReadFailed = "기록을 읽을 수 없습니다: %1";
inline constexpr const char* kWriteFailed = "기록 저장 실패: %1";
inline constexpr const char* kNewestRun = "최근 갱신: %1";

}  // namespace WeeklyTexts
