#pragma once

#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "model/CharacterRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The watch list on disk: DATA/Lumenrook.txt and a time-stamped copy per save, one line
// "Locale:…  Slug:…  Server:…  Character:…" per watched character, in UTF-8 (lines in the
// Korean legacy code page are read as well).
namespace WatchListFile {

// The most a watch list file may hold. A real list is a few dozen lines of under a hundred
// bytes; this leaves room for tens of thousands of characters and still reads in a blink.
// A longer file fails to load rather than losing the characters beyond a cut.
inline constexpr qint64 kLongestFile = 4 * 1024 * 1024;
// The most lines a file may hold: about what kLongestFile holds of real lines. Every line,
// an empty one too, becomes a row and a list line, so a file of nothing but line ends would
// otherwise take gigabytes; one with more lines fails to load, like one beyond kLongestFile.
inline constexpr qsizetype kMostRows = 50000;

// DATA/Lumenrook.txt: what a save writes and a load reads by default.
QString ListFilePath();
// DATA/SAVE_TEST_UTF8.txt: what the hidden "LOAD Test" button loads.
QString TestFilePath();
// DATA/Lumenrook_YYYY-MM-DD_hhmmss.zzz.txt with the moment in Korean time (UTC+9), whatever
// the machine's time zone.
QString CopyFilePath(const QDateTime& moment);

// The file's bytes for the rows: UTF-8 without a byte-order mark, one line ended by "\r\n"
// per row. Each text ends at its first zero character; its line ends are written as blanks
// and the colons of the line's markers in it as full-width colons, so that no text can end
// its line or be read back as another field.
QByteArray Encode(const std::vector<CharacterRow>& rows);

// The row of one line (without its line end), read by its markers; a missing marker leaves
// its neighbours to be read from where it would have been. The row's numbers are those of a
// new row: no kills known (-1), no keystone clears (0).
CharacterRow ParseLine(QStringView line);

// The rows of a file's bytes: one row per line ended by "\n", a last line without one ignored.
// Each line is UTF-8 when it is well formed throughout, else the Korean legacy code page;
// carriage returns and zero bytes are read past. Empty when the bytes hold more than kMostRows
// lines, or a line that is neither UTF-8 nor the legacy code page (or that code page is
// missing from this Qt): read garbled, it would be saved so.
std::optional<std::vector<CharacterRow>> Decode(const QByteArray& bytes);

// User interface thread. Writes the list to a new time-stamped copy and to the list file,
// each replaced whole (a crash or a full disk leaves the previous file as it was). An empty
// list writes nothing. A file that cannot be written is skipped, the other still written;
// false when either was skipped, so that a lost save is never reported as done.
bool SaveWatchList(const CharacterList& list, const QDateTime& moment);

// User interface thread. Empties the watch list (lines and rows), then fills it from the file
// (the list file when the path is empty) and numbers its lines. False, with the list left
// empty, when the file is missing, unreadable, empty, beyond kLongestFile or kMostRows, holds
// no line at all, or a line Decode cannot read.
bool LoadWatchList(const QString& path, ListLineModel& lines, CharacterList& list);

}  // namespace WatchListFile
