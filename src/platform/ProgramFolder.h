#pragma once

#include <QString>

// The program's folder: LUMENROOK_HOME when set; else, for an installed program, the user's
// data folder (InstalledDataFolder); else the folder of the executable. Always ends with a
// separator.
QString ProgramFolder();
// What ProgramFolder gives without LUMENROOK_HOME for an executable in the folder.
QString ProgramFolderFor(const QString& executableFolder);
// Whether the executable's folder is the "bin" folder of an installed layout: the desktop
// entry lies in "../share/applications" beside it. A build tree never has one there.
bool IsInstalledLayout(const QString& executableFolder);
// The user's own folder for the installed program's data: "Lumenrook" in the generic data
// location (~/.local/share on Linux, %LOCALAPPDATA% on Windows).
QString InstalledDataFolder();
// The program's folder followed directly by the text.
QString ProgramPath(const QString& text);
// A file in a folder below the program's folder, such as ("DATA", "Lumenrook.ini").
QString ProgramFilePath(const QString& folderName, const QString& fileName);
// Creates a folder below the program's folder; an existing folder or a failure is ignored.
void CreateProgramFolder(const QString& folderName);
