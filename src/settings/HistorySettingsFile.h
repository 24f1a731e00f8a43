#pragma once

#include "settings/SettingsFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the user sets for the roster's history and keeps between runs.
struct HistorySettings {
    // Characters whose equipped item level is below it are named in the period's summary.
    std::optional<double> minimumItemLevel;

    bool operator==(const HistorySettings&) const = default;
};

// DATA/history.ini: KEY=value lines in UTF-8. A file of its own, so that the settings file keeps
// the ten lines that older versions read.
namespace HistorySettingsFile {

// Far beyond any real file (a line or two), and still cheap to read.
inline constexpr qint64 kLongestFile = 64 * 1024;
// No item level reaches this; a minimum beyond it, or not above 0, is no minimum.
inline constexpr double kHighestItemLevel = 10000;

QString DefaultPath();

// A file that is not UTF-8 is Unreadable too, and is never saved over.
using LoadResult = SettingsFile::LoadResult;

// Fills what the file holds; the rest keeps its values.
LoadResult Load(const QString& path, HistorySettings& settings);
// Replaces the file whole (a crash or a full disk leaves the old one), creating its folder when
// needed. The file's other lines, such as a newer version's keys, stay as they were. Never
// over a file that is there but cannot be read. False when nothing was written.
bool Save(const QString& path, const HistorySettings& settings);

// Fills what the file's text holds; false when it is not UTF-8.
bool Decode(const QByteArray& bytes, HistorySettings& settings);
// The file's text with the settings written into what it held before (empty for a new file).
QByteArray Encode(const QByteArray& before, const HistorySettings& settings);

}  // namespace HistorySettingsFile
