#pragma once

#include <QString>

#include <functional>

// The shell's "open". Failures are not reported, as the callers expect; a target that
// ShellTargets refuses is not opened at all.

// A web address in the default browser.
void OpenAddress(const QString& address);

// A folder in the file browser.
void OpenFolder(const QString& folder);

// A page the program wrote (a report), in the default browser.
void OpenPage(const QString& path);

// Replaces what the desktop does with a target that passed (tests record them); an empty
// handler restores the desktop's own.
void SetShellOpenHandler(std::function<void(const QString&)> handler);
