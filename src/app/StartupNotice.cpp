/*
 * Runs the release check on a worker thread and shows its result on this object's own thread. The
 * worker queues the result into held_, and ShowWhenIdle shows it once, at once or at a later call
 * when idle_ first says yes.
 */
#include "app/StartupNotice.h"

#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "service/ServiceAddresses.h"

#include <utility>

StartupNotice::StartupNotice(QWidget* window, std::function<bool()> idle,
                             std::function<void(const QString&)> showStatus)
    : window_(window), idle_(std::move(idle)), showStatus_(std::move(showStatus)) {}

StartupNotice::~StartupNotice() {
    // Raised before the join, so that the check can end early instead of being waited out.
    cancel_ = 1;
    if (check_.joinable()) {
        check_.join();
    }
}

void StartupNotice::Start() {
    // A finished thread stays joinable until it is joined, so a second Start never checks again.
    if (check_.joinable()) {
        return;
    }
    check_ = std::thread([this] {
        ReleaseNotice::CheckResult result = ReleaseNotice::CheckRelease(&cancel_);
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)]() mutable {
                held_ = std::move(result);
                ShowWhenIdle();
            },
            Qt::QueuedConnection);
    });
}

void StartupNotice::ShowWhenIdle() {
    if (!held_ || !idle_()) {
        return;
    }
    const ReleaseNotice::CheckResult result = std::move(*held_);
    // Moving out leaves the optional filled; emptied before any box opens, it gives a nested call
    // nothing to show twice.
    held_.reset();
    if (!result.statusText.isEmpty()) {
        showStatus_(result.statusText);
    }
    if (!result.messageText.isEmpty()) {
        ShowMessageBox(window_, result.messageText);
    }
    if (!result.questionText.isEmpty() && AskYesNo(window_, result.questionText)) {
        OpenAddress(ServiceAddresses::Current().ReleasePage());
    }
}
