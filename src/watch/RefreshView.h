#pragma once

#include <QString>

// What the watch list refresh needs of the main window. Called on the user interface thread
// only.
class RefreshView {
public:
    virtual ~RefreshView() = default;

    virtual void ShowStatus(const QString& text) = 0;
    virtual void SetBusyState(bool enable, int exceptId) = 0;
    // The id of the refresh button, which stays enabled while its refresh runs, so that a
    // second click can stop it.
    virtual int RefreshButtonId() const = 0;
    virtual void SetRefreshCaption(const QString& caption) = 0;
    virtual void SetProgress(int percent) = 0;
};
