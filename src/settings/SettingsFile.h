#pragma once

#include "settings/Settings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// DATA/Lumenrook.ini: KEY=value lines in the legacy Korean code page.
namespace SettingsFile {

// Far beyond any real file (ten short lines), and still cheap to read.
inline constexpr qint64 kLongestFile = 1024 * 1024;

QString DefaultPath();

enum class LoadResult {
    Loaded,
    Missing,
    // The file is there but could not be read (no permission, not a regular file, too long,
    // or its text could not be decoded): it must not be saved over.
    Unreadable,
};

// Reads a file of at most longest bytes and hands them to decode, which says whether it could
// read them.
LoadResult LoadWith(const QString& path, qint64 longest,
                    const std::function<bool(const QByteArray&)>& decode);

// Fills the keys the file holds; the others keep their values.
LoadResult Load(const QString& path, Settings& settings);

// Replaces the file whole (a crash or a full disk leaves the old one), readable by its owner
// only, creating its folder when needed. False when nothing could be written, or Encode gives
// nothing.
bool Save(const QString& path, const Settings& settings);

// Loads the program's settings file into the store; when the file exists but cannot be read,
// the store keeps it from being saved over for the rest of the run.
void LoadRecord(SettingsStore& store);
// Saves the store to the program's settings file, unless LoadRecord forbade it.
bool SaveRecord(const SettingsStore& store);

// Empty when the legacy code page is unavailable, or a text holds a line end or a zero
// character.
std::optional<QByteArray> Encode(const Settings& settings);
bool Decode(const QByteArray& bytes, Settings& settings);

}  // namespace SettingsFile
