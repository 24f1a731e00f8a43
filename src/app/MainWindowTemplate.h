#pragma once

#include "guild/GuildTexts.h"
#include "history/WeeklyTexts.h"
#include "search/SearchTexts.h"
#include "watch/WatchTexts.h"

#include <algorithm>
#include <array>

// The main window's controls in template order, which is also the tab order.
namespace MainWindowTemplate {

inline constexpr int kWidth = 885;  // dialog units
inline constexpr int kHeight = 436;
inline constexpr const char* kTemplateCaption = "Lumenrook 검색 :: 월드 오브 워크래프트 - 군단";

enum class Kind {
    Label,
    RightLabel,
    Edit,
    Button,
    ProgressBar,
    ScrollBar,
    ListView,
    Frame,
    CheckBox
};

// How a control follows the window: the percentage of the change of the window's width and
// height by which it moves right and down, and grows wider and taller.
struct ResizeRule {
    int right;
    int down;
    int wider;
    int taller;
};

// The window is assembled from two panes, each a widget holding the controls of its area; the
// controls beside the lists stand in the window itself.
enum class Pane { Window, Search, Watch };

struct Control {
    int id;  // 0 for the labels that have none
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    bool hidden;
    ResizeRule rule;
    Pane pane;
};

// A pane's place in the window, in dialog units. Panes never move, so a control's place in its
// pane follows from its place in the window.
struct PaneArea {
    int x, y, width, height;
    ResizeRule rule;
};

inline constexpr PaneArea kWindowArea{0, 0, kWidth, kHeight, {0, 0, 100, 100}};
inline constexpr PaneArea kSearchPane{7, 5, 651, 114, {0, 0, 100, 0}};
inline constexpr PaneArea kWatchPane{7, 121, 651, 308, {0, 0, 100, 100}};

constexpr const PaneArea& AreaOf(Pane pane) {
    switch (pane) {
        case Pane::Search:
            return kSearchPane;
        case Pane::Watch:
            return kWatchPane;
        case Pane::Window:
            break;
    }
    return kWindowArea;
}

inline constexpr int kNameEdit = 1001;
inline constexpr int kFindButton = 1000;
inline constexpr int kSettingsButton = 1017;
inline constexpr int kApiKeyButton = 1014;
inline constexpr int kReleaseButton = 1008;
inline constexpr int kProgressBar = 1015;
inline constexpr int kAddToWatchButton = 1006;
inline constexpr int kSaveWatchButton = 1011;
inline constexpr int kLoadRecentButton = 1012;
inline constexpr int kRefreshButton = 1013;
inline constexpr int kPanelScrollBar = 1110;
inline constexpr int kSearchList = 1002;
inline constexpr int kPanelFrame = 1010;
inline constexpr int kWatchList = 1005;
inline constexpr int kQuickSearchBox = 1111;
inline constexpr int kLoadOtherButton = 1018;
inline constexpr int kLoadTestButton = 1016;
inline constexpr int kWeeklyButton = 1020;
inline constexpr int kGuildImportButton = 1025;

inline constexpr std::array<Control, 24> kControls{{
    {0, Kind::Label, "캐릭명 :", 7, 9, 33, 8, false, {0, 0, 0, 0}, Pane::Search},
    {kNameEdit, Kind::Edit, "", 45, 6, 100, 14, false, {0, 0, 0, 0}, Pane::Search},
    {kFindButton,
     Kind::Button,
     SearchTexts::kFindCaption,
     151,
     5,
     58,
     15,
     false,
     {0, 0, 0, 0},
     Pane::Search},
    {kSettingsButton, Kind::Button, "설정", 213, 5, 42, 15, false, {0, 0, 0, 0}, Pane::Search},
    {1009, Kind::Button, "SAVE Test", 326, 6, 42, 15, true, {0, 0, 0, 0}, Pane::Search},
    {kLoadTestButton, Kind::Button, "LOAD Test", 367, 6, 42, 15, true, {0, 0, 0, 0}, Pane::Search},
    {0,
     Kind::RightLabel,
     "우클릭시 캐릭터 세부정보 팝업 (API KEY 필수)",
     407,
     9,
     251,
     8,
     false,
     {100, 0, 0, 0},
     Pane::Search},
    {kApiKeyButton,
     Kind::Button,
     "Battle.net API Key",
     661,
     6,
     87,
     16,
     false,
     {100, 0, 0, 0},
     Pane::Window},
    {kReleaseButton,
     Kind::Button,
     "버그 제보 / 업데이트 확인",
     755,
     6,
     122,
     16,
     false,
     {100, 0, 0, 0},
     Pane::Window},
    {kProgressBar, Kind::ProgressBar, "", 7, 23, 651, 6, false, {0, 0, 100, 0}, Pane::Search},
    {kAddToWatchButton,
     Kind::Button,
     "▼ 주시 대상 추가 [DbClick]",
     7,
     121,
     188,
     17,
     false,
     {0, 0, 0, 0},
     Pane::Watch},
    {kSaveWatchButton,
     Kind::Button,
     "▼ 주시 대상 저장",
     246,
     121,
     96,
     17,
     false,
     {0, 0, 0, 0},
     Pane::Watch},
    {kLoadRecentButton,
     Kind::Button,
     "▼ 최근 목록 불러오기",
     357,
     121,
     96,
     17,
     false,
     {0, 0, 0, 0},
     Pane::Watch},
    {kRefreshButton,
     Kind::Button,
     WatchTexts::kRefreshCaption,
     562,
     121,
     96,
     17,
     false,
     {0, 0, 0, 0},
     Pane::Watch},
    {kPanelScrollBar, Kind::ScrollBar, "", 867, 23, 10, 406, false, {100, 0, 0, 100}, Pane::Window},
    {kSearchList, Kind::ListView, "", 7, 31, 651, 88, false, {0, 0, 100, 0}, Pane::Search},
    {kPanelFrame, Kind::Frame, "", 661, 23, 205, 406, false, {100, 0, 0, 100}, Pane::Window},
    {kWatchList, Kind::ListView, "", 7, 140, 651, 289, false, {0, 0, 100, 100}, Pane::Watch},
    {1007, Kind::Label, " ", 7, 359, 241, 11, true, {0, 100, 0, 0}, Pane::Watch},
    {kQuickSearchBox,
     Kind::CheckBox,
     "빠른검색 사용",
     259,
     8,
     68,
     10,
     false,
     {0, 0, 0, 0},
     Pane::Search},
    {kLoadOtherButton,
     Kind::Button,
     "▼ 다른 파일 불러오기",
     452,
     121,
     96,
     17,
     false,
     {0, 0, 0, 0},
     Pane::Watch},
    {1112, Kind::Edit, "", 199, 123, 40, 14, true, {0, 0, 0, 0}, Pane::Watch},
    // The whole of the one gap of the row wide enough for its caption, over the edit box
    // that is never shown.
    {kWeeklyButton,
     Kind::Button,
     WeeklyTexts::kOpenCaption,
     195,
     121,
     51,
     17,
     false,
     {0, 0, 0, 0},
     Pane::Watch},
    // In the top row's free place, where only the hidden test buttons lie.
    {kGuildImportButton,
     Kind::Button,
     GuildTexts::kCaption,
     331,
     5,
     70,
     15,
     false,
     {0, 0, 0, 0},
     Pane::Search},
}};

// A control lies inside its pane, and as the window grows it moves and grows no further than
// its pane grows.
constexpr bool FitsItsPane(const Control& c) {
    const PaneArea& area = AreaOf(c.pane);
    return c.x >= area.x && c.y >= area.y && c.x + c.width <= area.x + area.width &&
           c.y + c.height <= area.y + area.height &&
           c.rule.right + c.rule.wider <= area.rule.wider &&
           c.rule.down + c.rule.taller <= area.rule.taller;
}
static_assert(std::ranges::all_of(kControls, FitsItsPane));
static_assert(kSearchPane.rule.right == 0 && kSearchPane.rule.down == 0);
static_assert(kWatchPane.rule.right == 0 && kWatchPane.rule.down == 0);

}  // namespace MainWindowTemplate
