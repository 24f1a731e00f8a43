#pragma once

#include "history/CWeeklyChangesDlg.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>

class QWidget;
class WeeklyWork;

// Opens the 주간 변화 window over the main window, one at a time, and keeps the work its
// windows start (the history's reads, the reports), so that a window closes at once and the
// close protocol waits for that work instead.
class WeeklyChangesOpener : public QObject {
    Q_OBJECT

public:
    // The live count is raised while the work runs.
    WeeklyChangesOpener(QWidget* owner, std::atomic<int32_t>& live, const QString& storePath,
                        CWeeklyChangesDlg::Sources sources);
    ~WeeklyChangesOpener() override;

    // A new window, or the open one brought to the front.
    void Open();
    // Closes the window, if one is open, without waiting for anything.
    void CloseWindow();
    // The history has taken a run, or failed to: the window reads its period again.
    void HistoryWritten();
    CWeeklyChangesDlg* Window() const { return window_; }

private:
    QWidget* owner_;
    CWeeklyChangesDlg::Sources sources_;
    std::unique_ptr<WeeklyWork> work_;
    QPointer<CWeeklyChangesDlg> window_;
};
