#include "cli/ConsoleView.h"

#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool StandardErrorIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace

ConsoleView::ConsoleView(std::function<void()> ended)
    : ended_(std::move(ended)), terminal_(StandardErrorIsTerminal()) {}

void ConsoleView::ShowStatus(const QString& text) {
    if (terminal_) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
}

void ConsoleView::SetBusyState(bool enable, int) {
    // Both engines hand every control back once, as their last step.
    if (enable) {
        ended_();
    }
}

// A terminal has no buttons to relabel or to grey out, and the status texts already count
// the realms or the characters done.
void ConsoleView::SetFindCaption(const QString&) {}
void ConsoleView::SetFindEnabled(bool) {}
void ConsoleView::SetRefreshCaption(const QString&) {}
void ConsoleView::FocusNameBox() {}
void ConsoleView::SetProgress(int) {}

void ConsoleView::ShowMessage(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}
