#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

QString ProgramFolder() {
    QString folder = qEnvironmentVariable("LUMENROOK_HOME");
    if (folder.isEmpty()) {
        // Without an application object (tools, tests) the working folder stands in.
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QDir::currentPath();
    }
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    return folder;
}

QString ProgramPath(const QString& text) {
    return ProgramFolder() + text;
}

QString ProgramFilePath(const QString& folderName, const QString& fileName) {
    return ProgramPath(folderName) + u'/' + fileName;
}

void CreateProgramFolder(const QString& folderName) {
    QDir().mkpath(ProgramPath(folderName));
}
