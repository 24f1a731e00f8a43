#pragma once

#include "search/SearchView.h"
#include "watch/RefreshView.h"

#include <QString>

#include <functional>

// The window's controls for a terminal: status texts go to standard error when it is a
// terminal (a pipe or a file gets only the failure line), and the controls being handed back
// ends the run.
class ConsoleView : public SearchView, public RefreshView {
public:
    explicit ConsoleView(std::function<void()> ended);

    void ShowStatus(const QString& text) override;
    void SetBusyState(bool enable, int exceptId) override;
    int FindButtonId() const override { return kFindButton; }
    void SetFindCaption(const QString& caption) override;
    void SetFindEnabled(bool enabled) override;
    void SetProgress(int percent) override;
    void ShowMessage(const QString& text) override;
    void FocusNameBox() override;
    int RefreshButtonId() const override { return kRefreshButton; }
    void SetRefreshCaption(const QString& caption) override;

private:
    static constexpr int kFindButton = 1;
    static constexpr int kRefreshButton = 2;

    std::function<void()> ended_;
    const bool terminal_;
};
