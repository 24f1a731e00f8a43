#pragma once

#include "app/ReleaseNotice.h"

#include <QObject>

#include <functional>
#include <optional>
#include <thread>

class QWidget;

// The release notice check of start-up, on a thread of its own: the window stays usable
// however long the notice server takes. What it finds waits while work runs, so that its
// status text never writes over the work's, nor its box comes up in the middle of it.
class StartupNotice : public QObject {
    Q_OBJECT

public:
    // idle: the window's work has ended and its controls are back.
    StartupNotice(QWidget* window, std::function<bool()> idle,
                  std::function<void(const QString&)> showStatus);
    // Gives the check up and waits for its thread.
    ~StartupNotice() override;

    void Start();
    // Shows what the check found, once it has ended and the window is idle.
    void ShowWhenIdle();

private:
    QWidget* window_;
    std::function<bool()> idle_;
    std::function<void(const QString&)> showStatus_;
    std::optional<ReleaseNotice::CheckResult> held_;
    CancelFlag cancel_{0};
    std::thread check_;
};
