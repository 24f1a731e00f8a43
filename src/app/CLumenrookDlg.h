#pragma once

#include "app/ControlLayout.h"
#include "app/SessionHistory.h"
#include "detail/DetailDownload.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "model/WorkState.h"
#include "search/SearchView.h"
#include "settings/Settings.h"
#include "watch/ListActions.h"
#include "watch/RefreshView.h"

#include <QDialog>

#include <memory>
#include <thread>
#include <vector>

class CConfigDlg;
class CGuildImportDlg;
class CLinkedListControl;
class CRaidProgressDlg;
class HttpClient;
class MainWindowInput;
class PanelScroller;
class RefreshEngine;
class SearchEngine;
class SearchPane;
class StartupNotice;
class WatchPane;
class WeeklyChangesOpener;

// The main window, assembled from the search pane, the watch-list pane and the raid panel
// beside them. Owns the settings, both lists with their lines, the search, the watch list
// refresh, the history and the flags through which the workers report, and runs the close
// protocol that waits for them.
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

    // Finds a control by its template id, in whichever pane it stands.
    QWidget* Control(int id) const;
    CRaidProgressDlg& RaidPanel() { return *raidPanel_; }
    CLinkedListControl& DetailWindows() { return *detailWindows_; }
    CConfigDlg& ConfigDialog() { return *configDlg_; }
    // The guild import window; null until it is first opened.
    CGuildImportDlg* GuildImportDialog() const { return guildDlg_; }

    // The release notice check of start-up, on a thread of its own; what it finds is shown
    // when it ends, or, when a search or a refresh runs then, once that work has ended.
    void CheckReleaseAtStartup();
    bool ControlsEnabled() const { return controlsEnabled_; }

    // User interface thread. Why the history's latest write failed; empty while none has.
    const QString& HistoryFailure() const { return history_->Failure(); }

    void ShowAboutBox();
    WeeklyChangesOpener& WeeklyChanges() { return *weekly_; }

signals:
    // The close protocol has ended: the window is closed for good.
    void Closed();
    // A right click on a row asks for its detail window; the row is a copy.
    void DetailWindowRequested(const CharacterRow& row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void ConnectControls();
    void StartHistory();
    void MoveSelectionToWatchList();
    void ShowGuildImport();
    void SortByHeader(bool watchList, int column);
    void LoadSettings();
    void WaitForWorkToEnd();
    // Writes the settings as the window closes for good; a failure is told, never lost.
    void SaveSettingsAtClose();

    WorkState work_;
    SettingsStore settings_;
    CharacterList searchList_;
    CharacterList watchList_;
    ListLineModel searchLines_;
    ListLineModel watchLines_;

    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<HttpClient> pictures_;
    ControlLayout layout_;  // the panes and the controls beside them
    SearchPane* searchPane_ = nullptr;
    WatchPane* watchPane_ = nullptr;
    CRaidProgressDlg* raidPanel_ = nullptr;
    PanelScroller* panelScroller_ = nullptr;
    CConfigDlg* configDlg_ = nullptr;
    CGuildImportDlg* guildDlg_ = nullptr;

    QSize createdClientSize_;
    bool initialised_ = false;
    bool controlsEnabled_ = true;
    bool closed_ = false;
    ListActions::SortDirections sortDirections_;
    std::thread closeWaiter_;
    std::unique_ptr<StartupNotice> releaseNotice_;
    std::unique_ptr<MainWindowInput> input_;
    // Before the engines, which hand it the rows they read.
    std::unique_ptr<SessionHistory> history_;
    // Its window reads the watch list and the history's failure.
    std::unique_ptr<WeeklyChangesOpener> weekly_;
    // Last: their workers are joined before anything they touch goes away.
    std::unique_ptr<SearchEngine> search_;
    std::unique_ptr<RefreshEngine> refresh_;
    std::unique_ptr<CLinkedListControl> detailWindows_;
};
