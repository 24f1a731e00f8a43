#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace WholeFile {

ReadResult Read(const QString& path, qint64 limit, QByteArray& bytes) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return ReadResult::Missing;
    }
    if (!info.isFile() || info.size() > limit) {
        return ReadResult::Unreadable;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return ReadResult::Unreadable;
    }
    // The size may have changed since it was looked at; one byte more tells.
    QByteArray read = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError || read.size() > limit) {
        return ReadResult::Unreadable;
    }
    bytes = std::move(read);
    return ReadResult::Read;
}

bool Save(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    // The new file is renamed into place, and a link is followed to what it points to: over a
    // device or a pipe that would put a regular file where the machine needs the other, and a
    // link to nowhere would create a file wherever it points.
    const QFileInfo existing(path);
    if (existing.exists() ? !existing.isFile() : existing.isSymLink()) {
        return false;
    }
    QDir().mkpath(existing.absolutePath());
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails here and not in a flush that commit
    // would not look at.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    // Some file systems keep no such permissions; the file is still worth keeping.
    file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace WholeFile
