#pragma once

#include <QString>

// What the search needs of the main window. Called on the user interface thread only.
class SearchView {
public:
    virtual ~SearchView() = default;

    virtual void ShowStatus(const QString& text) = 0;
    virtual void SetBusyState(bool enable, int exceptId) = 0;
    // The id of the find button, which a running search leaves to SetFindEnabled.
    virtual int FindButtonId() const = 0;
    virtual void SetFindCaption(const QString& caption) = 0;
    virtual void SetFindEnabled(bool enabled) = 0;
    virtual void SetProgress(int percent) = 0;
    // An information box with an OK button; returns when the user has closed it.
    virtual void ShowMessage(const QString& text) = 0;
    // Puts the focus and the caret into the name box.
    virtual void FocusNameBox() = 0;
};
