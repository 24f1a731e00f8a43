/*
 * Works out where the program keeps its files and builds paths below that folder. Every path goes
 * through ProgramFolder, which is evaluated anew on each call and keeps nothing between calls.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

namespace {

// Adds a slash only where one is missing, so the root "/" stays as it is. ProgramPath relies on
// this ending, as it joins without a separator.
QString WithSeparator(QString folder) {
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    return folder;
}

}  // namespace

bool IsInstalledLayout(const QString& executableFolder) {
    const QDir bin(executableFolder);
    // The folder name is compared first, so the disk is looked at only for a folder called "bin".
    return bin.dirName() == QLatin1StringView("bin") &&
           QFileInfo(bin.filePath(QStringLiteral("../share/applications/lumenrook.desktop")))
               .isFile();
}

QString InstalledDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Lumenrook");
}

QString ProgramFolderFor(const QString& executableFolder) {
    // An installed executable's folder is usually not the user's to write into.
    return WithSeparator(IsInstalledLayout(executableFolder) ? InstalledDataFolder()
                                                             : executableFolder);
}

QString ProgramFolder() {
    const QString home = qEnvironmentVariable("LUMENROOK_HOME");
    // An empty variable counts as unset.
    if (!home.isEmpty()) {
        return WithSeparator(home);
    }
    // Without an application object (tools, tests) the working folder stands in.
    return ProgramFolderFor(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                         : QDir::currentPath());
}

QString ProgramPath(const QString& text) {
    return ProgramFolder() + text;
}

QString ProgramFilePath(const QString& folderName, const QString& fileName) {
    // With the program folder "/opt/app/", "DATA" and "a.ini" give "/opt/app/DATA/a.ini".
    return ProgramPath(folderName) + u'/' + fileName;
}

void CreateProgramFolder(const QString& folderName) {
    // mkpath also creates missing parents, the program's folder included.
    QDir().mkpath(ProgramPath(folderName));
}
