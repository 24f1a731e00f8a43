#pragma once

#include "detail/CAdvancedCharInfoDlg.h"

#include <QObject>

#include <list>

// The open detail windows of the main window, in the order they were opened. A window leaves
// the list only when its user closes it, or when the list itself goes away with the main
// window (which then closes every window and waits for their downloads).
class CLinkedListControl : public QObject {
    Q_OBJECT

public:
    CLinkedListControl(CAdvancedCharInfoDlg::Services services, QWidget* owner);
    ~CLinkedListControl() override;
    CLinkedListControl(const CLinkedListControl&) = delete;
    CLinkedListControl& operator=(const CLinkedListControl&) = delete;

    // Creates, registers and shows a window for a copy of the row and starts its download;
    // returns at once, the report follows when the download has succeeded.
    CAdvancedCharInfoDlg* OpenDetailWindow(const CharacterRow& row);
    void RemoveDetailWindow(CAdvancedCharInfoDlg* window);

    const std::list<CAdvancedCharInfoDlg*>& Windows() const { return windows_; }

private:
    const CAdvancedCharInfoDlg::Services services_;
    QWidget* const owner_;
    std::list<CAdvancedCharInfoDlg*> windows_;
};
