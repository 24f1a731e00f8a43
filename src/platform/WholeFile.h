#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Files the program keeps (settings, watch lists) are read and written whole.
namespace WholeFile {

enum class ReadResult {
    Read,
    Missing,
    // The path holds something that is not a readable regular file, or a file beyond the
    // limit: it must not be saved over, or what it holds would be lost.
    Unreadable,
};

// Reads a regular file of at most limit bytes. Devices and pipes are never opened: one would
// never end, the other would block until a writer came.
ReadResult Read(const QString& path, qint64 limit, QByteArray& bytes);

// Replaces the file with bytes in one step: a crash, a full disk or any failed write leaves
// the previous file as it was. Creates the folder when needed. Only a regular file is replaced
// (through a link, the file it points to) or one created where nothing is; anything else at the
// path is left alone. False when nothing changed.
bool Save(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions);

}  // namespace WholeFile
