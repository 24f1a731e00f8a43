#pragma once

#include <QString>

#include <cstdint>

// The folders behind the settings dialog's four folder buttons: the game's install folder as
// its installer recorded it, its log and add-on folders, and this program's folder.
//
// The install folder comes from, in this order:
// - LUMENROOK_WOW_PATH, when set and not empty, taken as it stands (end it with a separator
//   for the log and add-on folders to land inside it);
// - on Windows, the value "InstallPath" of the game's key in HKEY_LOCAL_MACHINE, read in the
//   registry's 32-bit view, where the game's installer writes it;
// - elsewhere, the same value in the registry file of the Wine prefix (WINEPREFIX, else
//   ~/.wine), its drive letter mapped through the prefix's dosdevices link.
// A path is read whole however long it is: cut at a fixed length it would name another folder.
namespace GameFolders {

inline constexpr char kInstallFolderVariable[] = "LUMENROOK_WOW_PATH";

inline constexpr const char* kInstallFolderNotFound = "Not Found, World of Warcraft Install Path.";

// A registry line longer than this is skipped: it still holds the longest path Windows knows
// (32767 UTF-16 units, each escaped in at most six bytes) with its value name.
inline constexpr int64_t kLongestRegistryLine = 256 * 1024;
// Reading stops here; prefixes with many programs installed hold a few tens of MB at most.
inline constexpr int64_t kLongestRegistryFile = 128LL * 1024 * 1024;

enum class Shortcut { Install, Logs, AddOns, Program };

// Looked up anew on every call; empty when not found.
QString InstallFolder();

// The folder the shortcut opens. The subfolder names follow the install folder directly, as
// the installer's path ends in a separator; empty when the install folder is not found, and
// then kInstallFolderNotFound is shown instead.
QString Folder(Shortcut shortcut);

}  // namespace GameFolders
