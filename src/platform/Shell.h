#pragma once

#include <QString>

#include <functional>

// The shell's "open": a web address in the default browser, a folder in the file browser.
// Failures are not reported, as the callers expect.
void OpenInShell(const QString& target);

// Replaces what OpenInShell does (tests record the targets); an empty handler restores the
// desktop's own.
void SetShellOpenHandler(std::function<void(const QString&)> handler);
