#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What the shell's "open" may be handed. The desktop opens a URL by its scheme, so anything but
// a web address or a local folder could start a program of the system's choosing.
namespace ShellTargets {

// An absolute http or https address with a host, kept exactly as given; nothing otherwise.
std::optional<QUrl> WebAddress(const QString& address);

// The file address of an absolute folder path, so that no part of a folder's name is read as
// a scheme, an option or a command; nothing for a relative path.
std::optional<QUrl> Folder(const QString& path);

// Whether the file's name ends in .html, .htm or .xhtml (in any case), which the desktop
// gives to the browser.
bool NamesPage(const QString& path);

// The file address of a page the program wrote: an absolute path that NamesPage; nothing
// otherwise.
std::optional<QUrl> Page(const QString& path);

}  // namespace ShellTargets
