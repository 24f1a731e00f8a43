/*
 * Opens detail windows and keeps raw pointers to the ones still listed. A window that reports
 * Closed is taken off the list and deleted later, from the event loop; the destructor deletes
 * outright whatever the list still holds.
 */
#include "detail/CLinkedListControl.h"

#include <algorithm>

CLinkedListControl::CLinkedListControl(CAdvancedCharInfoDlg::Services services, QWidget* owner)
    : services_(services), owner_(owner) {}

CLinkedListControl::~CLinkedListControl() {
    for (CAdvancedCharInfoDlg* window : windows_) {
        delete window;
    }
}

CAdvancedCharInfoDlg* CLinkedListControl::OpenDetailWindow(const CharacterRow& row) {
    auto* window = new CAdvancedCharInfoDlg(row, services_, owner_);
    windows_.push_back(window);
    // Connected before the window is shown, so its Closed signal cannot be missed.
    connect(window, &CAdvancedCharInfoDlg::Closed, this,
            [this](CAdvancedCharInfoDlg* closed) { RemoveDetailWindow(closed); });
    window->show();
    window->StartDownload();
    return window;
}

void CLinkedListControl::RemoveDetailWindow(CAdvancedCharInfoDlg* window) {
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    if (found == windows_.end()) {
        return;
    }
    windows_.erase(found);
    // Not at once: the window may be in one of its own handlers.
    window->deleteLater();
}
