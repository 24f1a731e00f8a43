#pragma once

#include "settings/Settings.h"

#include <QByteArray>
#include <QString>

// DATA/Lumenrook.ini: KEY=value lines in the legacy Korean code page.
namespace SettingsFile {

QString DefaultPath();

// Fills the keys the file holds; the others keep their values. False when the file cannot
// be opened.
bool Load(const QString& path, Settings& settings);

// Replaces the file whole (a crash mid-save leaves the old one), readable by its owner only,
// creating its folder when needed. False when nothing could be written.
bool Save(const QString& path, const Settings& settings);

QByteArray Encode(const Settings& settings);
void Decode(const QByteArray& bytes, Settings& settings);

}  // namespace SettingsFile
