#pragma once

// The guild import's own words; the request's verdicts are the web API requests' texts.
namespace GuildTexts {

inline constexpr const char* kAttemptText = "길드 정보 다운로드 시도";
inline constexpr const char* kReadingFormat = "길드 정보 다운로드중 : %d Bytes";

// The window, and the main window's button that opens it.
inline constexpr const char* kCaption = "길드 불러오기";
inline constexpr const char* kRealmLabel = "서버 :";
inline constexpr const char* kGuildLabel = "길드 :";
inline constexpr const char* kRanksLabel = "등급 :";
inline constexpr const char* kRanksHint = "(0 = 길드 마스터)";
inline constexpr const char* kMinimumLevelLabel = "최소 레벨 :";
inline constexpr const char* kFindCaption = "찾기";
inline constexpr const char* kStopCaption = "중지";
inline constexpr const char* kAddCaption = "추가";
inline constexpr const char* kCloseCaption = "닫기";
inline constexpr const char* kLeftTitle = "길드 탈퇴";

// The member list's own columns; realm and name are headed as in the character lists.
inline constexpr const char* kRankHeader = "등급";
inline constexpr const char* kLevelHeader = "레벨";
inline constexpr const char* kClassHeader = "직업";
inline constexpr const char* kSpecHeader = "전문화";

inline constexpr const char* kEmptyGuildText = "길드 이름을 입력하세요.";
inline constexpr const char* kStoppedText = "길드 정보 다운로드 중지";
inline constexpr const char* kCheckedFormat = "길드원 %d명 중 %d명 선택";
inline constexpr const char* kLeftOutFormat = " (목록에 넣을 수 없는 이름 %d명 제외)";
inline constexpr const char* kAddedFormat = "%d명을 추가했고, %d명은 이미 목록에 있었습니다.";
inline constexpr const char* kRemoveQuestionFormat =
    "길드를 떠난 %d명이 주시 대상에 있습니다. 목록에서 지울까요?";
inline constexpr const char* kRemovedFormat = " 길드를 떠난 %d명을 지웠습니다.";

}  // namespace GuildTexts
