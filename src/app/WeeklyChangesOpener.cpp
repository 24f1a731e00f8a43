/*
 * Keeps at most one weekly changes window and the work it uses. The work belongs to this object,
 * not to the window, so it lives on when a window closes and serves the next one.
 */
#include "app/WeeklyChangesOpener.h"

#include "history/WeeklyWork.h"

#include <utility>

WeeklyChangesOpener::WeeklyChangesOpener(QWidget* owner, std::atomic<int32_t>& live,
                                         const QString& storePath,
                                         CWeeklyChangesDlg::Sources sources)
    : owner_(owner),
      sources_(std::move(sources)),
      work_(std::make_unique<WeeklyWork>(live, storePath)) {}

WeeklyChangesOpener::~WeeklyChangesOpener() {
    // The window uses the work; it goes first.
    delete window_.data();
}

void WeeklyChangesOpener::Open() {
    // The window deletes itself on closing, which turns this QPointer null; the next Open then
    // makes a new one.
    if (window_ == nullptr) {
        window_ = new CWeeklyChangesDlg(*work_, sources_, owner_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->show();
        return;
    }
    // Clears the minimized bit alone, so a maximized window comes back maximized.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WeeklyChangesOpener::CloseWindow() {
    if (window_ != nullptr) {
        window_->close();
    }
}

void WeeklyChangesOpener::HistoryWritten() {
    if (window_ != nullptr) {
        window_->HistoryChanged();
    }
}
