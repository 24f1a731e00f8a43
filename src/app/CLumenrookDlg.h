#pragma once

#include "app/WorkState.h"
#include "settings/Settings.h"
#include "watch/CharacterList.h"
#include "watch/ListLineModel.h"

#include <QDialog>
#include <QRect>

#include <thread>
#include <vector>

class CharacterListView;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The main window. Owns the settings, both lists with their lines, and the flags through
// which the workers report.
class CLumenrookDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLumenrookDlg(QWidget* parent = nullptr);
    ~CLumenrookDlg() override;

    // Runs the window modally; returns once the close protocol has really closed it.
    void RunModal();

    // Any thread. The title becomes the build stamp followed by the text.
    void ShowStatus(const QString& text);
    // Any thread. Enables or disables the action controls, except the one given (0: none);
    // does nothing while the window is hidden.
    void SetBusyState(bool enable, int exceptId);

    WorkState& Work() { return work_; }
    SettingsStore& SettingsRecord() { return settings_; }
    CharacterList& SearchList() { return searchList_; }
    CharacterList& WatchList() { return watchList_; }
    ListLineModel& SearchLines() { return searchLines_; }
    ListLineModel& WatchLines() { return watchLines_; }

    // Finds a control by its template id.
    QWidget* Control(int id) const;

    void ShowAboutBox();

signals:
    // The close protocol has ended: the window is closed for good.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void LoadSettings();
    void SetUpTooltip();
    void WaitForWorkToEnd();

    WorkState work_;
    SettingsStore settings_;
    CharacterList searchList_;
    CharacterList watchList_;
    ListLineModel searchLines_;
    ListLineModel watchLines_;

    std::vector<std::pair<QWidget*, QRect>> createdGeometry_;
    QSize createdClientSize_;
    bool initialised_ = false;
    bool controlsEnabled_ = true;
    bool closed_ = false;
    std::thread closeWaiter_;
};
