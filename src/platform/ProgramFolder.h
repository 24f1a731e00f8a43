#pragma once

#include <QString>

// The program's folder: LUMENROOK_HOME when set, else the folder of the executable.
// Always ends with a separator.
QString ProgramFolder();
// The program's folder followed directly by the text.
QString ProgramPath(const QString& text);
// A file in a folder below the program's folder, such as ("DATA", "Lumenrook.ini").
QString ProgramFilePath(const QString& folderName, const QString& fileName);
// Creates a folder below the program's folder; an existing folder or a failure is ignored.
void CreateProgramFolder(const QString& folderName);
