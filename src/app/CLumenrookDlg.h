#pragma once

#include "app/PanelScroll.h"
#include "app/ReleaseNotice.h"
#include "detail/DetailDownload.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "model/WorkState.h"
#include "search/SearchView.h"
#include "settings/Settings.h"
#include "watch/ListActions.h"
#include "watch/RefreshView.h"

#include <QDialog>
#include <QRect>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

class CConfigDlg;
class CLinkedListControl;
class CRaidProgressDlg;
class ChangeTips;
class HistoryRecorder;
class HttpClient;
class QHelpEvent;
class QScrollBar;
class QTableView;
class QWheelEvent;
class RefreshEngine;
class SearchEngine;

// The main window. Owns the settings, both lists with their lines, the raid panel, the search,
// the watch list refresh and the flags through which the workers report.
class CLumenrookDlg : public QDialog, public SearchView, public RefreshView, public DetailHost {
    Q_OBJECT

public:
    explicit CLumenrookDlg(QWidget* parent = nullptr);
    ~CLumenrookDlg() override;

    // Runs the window modally; returns once the close protocol has really closed it.
    void RunModal();

    // Any thread. The title becomes the build stamp followed by the text.
    void ShowStatus(const QString& text) override;
    // Any thread. Enables or disables the action controls, except the one given (0: none);
    // does nothing while the window is hidden.
    void SetBusyState(bool enable, int exceptId) override;
    int FindButtonId() const override;
    void SetFindCaption(const QString& caption) override;
    void SetFindEnabled(bool enabled) override;
    void SetProgress(int percent) override;
    void ShowMessage(const QString& text) override;
    void FocusNameBox() override;
    int RefreshButtonId() const override;
    void SetRefreshCaption(const QString& caption) override;

    WorkState& Work() { return work_; }
    SettingsStore& SettingsRecord() { return settings_; }
    CharacterList& SearchList() { return searchList_; }
    CharacterList& WatchList() { return watchList_; }
    ListLineModel& SearchLines() { return searchLines_; }
    ListLineModel& WatchLines() { return watchLines_; }

    // Finds a control by its template id.
    QWidget* Control(int id) const;
    CRaidProgressDlg& RaidPanel() { return *raidPanel_; }
    CLinkedListControl& DetailWindows() { return *detailWindows_; }
    CConfigDlg& ConfigDialog() { return *configDlg_; }

    // The release notice check of start-up, on a thread of its own: the window stays usable
    // however long the notice server takes; what it finds is shown when it ends, or, when
    // a search or a refresh runs then, once that work has ended.
    void CheckReleaseAtStartup();
    bool ControlsEnabled() const { return controlsEnabled_; }

    void ShowAboutBox();

signals:
    // The close protocol has ended: the window is closed for good.
    void Closed();
    // A right click on a row asks for its detail window; the row is a copy.
    void DetailWindowRequested(const CharacterRow& row);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void ConnectButtons();
    void ConnectList(int id, CharacterList& list);
    void ShowInPanel(const CharacterList& list, int index);
    void OpenLink(int listId, const QModelIndex& index);
    void OpenDetailWindow(const CharacterList& list, int index);
    // The list keys of the list view with the focus; true when the key was one of them.
    bool HandleListKey(QTableView* view, QKeyEvent* key);
    void SortByHeader(int listId, int column);
    std::vector<int> SelectedLines(int listId) const;
    void MoveSelectionToWatchList();
    void SaveWatchList();
    // Loads a watch list file (empty: the list file) and shows how it went; the buttons also
    // say a failure in a message box.
    void LoadWatchList(const QString& path, bool withMessageBox);
    void LoadOtherWatchList();
    void LoadSettings();
    void SetUpTooltip();
    // Shows the release check's result unless work runs: its status text must not write over
    // the work's, nor its box come up in the middle of it.
    void ShowHeldNotice();
    void WaitForWorkToEnd();
    QScrollBar* PanelScrollBar() const;
    // Fits the scroll range to the panel and the frame as they stand now.
    void SetUpPanelScroll();
    void ScrollPanel(ScrollRequest request);
    // A wheel anywhere in the window but over the lists scrolls the panel by a line, wherever
    // it is first delivered; true when it was taken.
    bool TakePanelWheel(QWidget* widget, QWheelEvent* wheel);
    // Shows the change tip of the watch list cell under a tooltip request; true when taken.
    bool ShowChangeTip(QObject* watched, QHelpEvent* help);
    // Keeps the state, gives the bar all of it and puts the panel where the position says.
    void ShowPanelScroll(const PanelScroll& state);

    WorkState work_;
    SettingsStore settings_;
    CharacterList searchList_;
    CharacterList watchList_;
    ListLineModel searchLines_;
    ListLineModel watchLines_;

    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<HttpClient> pictures_;
    CRaidProgressDlg* raidPanel_ = nullptr;
    CConfigDlg* configDlg_ = nullptr;

    std::vector<std::pair<QWidget*, QRect>> createdGeometry_;
    PanelScroll panelScroll_;
    QSize createdClientSize_;
    bool initialised_ = false;
    bool controlsEnabled_ = true;
    bool closed_ = false;
    ListActions::SortDirections sortDirections_;
    std::thread closeWaiter_;
    CancelFlag releaseCancel_{0};
    std::thread releaseCheck_;
    std::optional<ReleaseNotice::CheckResult> heldNotice_;
    // Before the engines, which hand it the rows they read.
    std::unique_ptr<HistoryRecorder> history_;
    std::unique_ptr<ChangeTips> changeTips_;
    // Last: their workers are joined before anything they touch goes away.
    std::unique_ptr<SearchEngine> search_;
    std::unique_ptr<RefreshEngine> refresh_;
    std::unique_ptr<CLinkedListControl> detailWindows_;
};
