#include "watch/WatchListFile.h"

#include "lists/ListLines.h"
#include "platform/LegacyCodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/WholeFile.h"
#include "service/LineSafeText.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

const char* const kDataFolder = "DATA";
const char* const kListFileName = "Lumenrook.txt";
const char* const kTestFileName = "SAVE_TEST_UTF8.txt";

// Korean time has had no daylight saving since 1988.
constexpr int kKoreanOffsetSeconds = 9 * 60 * 60;

// The locale of a line that names none, and the one realm of a line without a slug whose name
// cannot stand in for its slug as it is (the slug has a dash for the blank).
const char* const kDefaultLocale = "ko_KR";
const char* const kBurningLegionName = "불타는 군단";
const char* const kBurningLegionSlug = "불타는-군단";

// A watch list is the user's own to read and share; only a settings file holds a secret.
constexpr QFileDevice::Permissions kFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

// A text as a C format's "%s" gives it: up to its first zero character. A zero written into
// the file would end the text of every later line when the file is read again.
QStringView UpToZero(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? QStringView(text) : QStringView(text).first(zero);
}

// A text as it goes into its line: up to its first zero character, each line end a blank and
// each marker's colon a full-width one, so that the text neither ends its line nor reads back
// as another field.
QString LineText(const QString& text) {
    QString written = UpToZero(text).toString();
    written.replace(u'\r', u' ');
    written.replace(u'\n', u' ');
    for (const QStringView marker : LineSafeText::kListMarkers) {
        const qsizetype colon = marker.size() - 1;
        for (qsizetype at = written.indexOf(marker); at >= 0;
             at = written.indexOf(marker, at + colon)) {
            written[at + colon] = u'\uFF1A';
        }
    }
    return written;
}

// The text of one line's bytes, without its line end: UTF-8 where the whole line is well
// formed, else the legacy code page. Carriage returns and zero bytes, no part of any character
// in either, are read past. Empty when the line is neither.
std::optional<QString> DecodeLine(QByteArrayView bytes) {
    QByteArray line = bytes.toByteArray();
    line.removeIf([](char byte) { return byte == '\r' || byte == '\0'; });
    if (QByteArrayView(line).isValidUtf8()) {
        // A byte-order mark stays, as the line's first character: it stands before "Locale:"
        // and so is never read into a text.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(line);
    }
    return LegacyCodePage::DecodeWhole(line);
}

// A piece of the line with both ends forgiven: a start before the line counts from its
// beginning, a negative count takes nothing, and nothing is taken beyond its end.
QString Piece(QStringView line, qsizetype start, qsizetype count) {
    start = std::max<qsizetype>(start, 0);
    count = std::max<qsizetype>(count, 0);
    if (start >= line.size()) {
        return {};
    }
    return line.mid(start, std::min(count, line.size() - start)).toString();
}

}  // namespace

namespace WatchListFile {

QString ListFilePath() {
    return ProgramFilePath(QString::fromLatin1(kDataFolder), QString::fromLatin1(kListFileName));
}

QString TestFilePath() {
    return ProgramFilePath(QString::fromLatin1(kDataFolder), QString::fromLatin1(kTestFileName));
}

QString CopyFilePath(const QDateTime& moment) {
    const QDateTime korean = moment.toOffsetFromUtc(kKoreanOffsetSeconds);
    const QDate date = korean.date();
    const QTime time = korean.time();
    const QString name = QString::asprintf("Lumenrook_%04d-%02d-%02d_%02d%02d%02d.%03d.txt",
                                           date.year(), date.month(), date.day(), time.hour(),
                                           time.minute(), time.second(), time.msec());
    return ProgramFilePath(QString::fromLatin1(kDataFolder), name);
}

QByteArray Encode(const std::vector<CharacterRow>& rows) {
    QByteArray bytes;
    for (const CharacterRow& row : rows) {
        // A line longer than any fixed buffer is still written whole: leaving it out would
        // drop a watched character without a word.
        QString line;
        line += u"Locale:";
        line += LineText(row.locale);
        line += u"  Slug:";
        line += LineText(row.realmSlug);
        line += u"  Server:";
        line += LineText(row.realmName);
        line += u"  Character:";
        line += LineText(row.characterName);
        line += u"\r\n";
        bytes += line.toUtf8();
    }
    return bytes;
}

CharacterRow ParseLine(QStringView line) {
    const qsizetype locale = line.indexOf(u"Locale:");
    const qsizetype slugGap = line.indexOf(u"  Slug:");
    const qsizetype slug = line.indexOf(u"Slug:");
    const qsizetype serverGap = line.indexOf(u"  Server:");
    const qsizetype server = line.indexOf(u"Server:");
    const qsizetype characterGap = line.indexOf(u"  Character:");

    // A new row: no kills known, no keystone clears.
    CharacterRow row;
    row.locale = Piece(line, locale + 7, slugGap - locale - 7);
    if (row.locale.isEmpty()) {
        row.locale = QString::fromUtf8(kDefaultLocale);
    }
    row.realmSlug = Piece(line, slug + 5, serverGap - slug - 5);
    row.realmName = Piece(line, server + 7, characterGap - server - 7);
    // Older lists kept no slug; the realm's name stands in for it.
    if (row.realmSlug.isEmpty()) {
        row.realmSlug = row.realmName == QString::fromUtf8(kBurningLegionName)
                            ? QString::fromUtf8(kBurningLegionSlug)
                            : row.realmName;
    }
    row.characterName = Piece(line, characterGap + 12, line.size());
    return row;
}

std::optional<std::vector<CharacterRow>> Decode(const QByteArray& bytes) {
    // A line feed byte is a line end in UTF-8 and in the legacy code page alike (no character
    // of either holds it), so the rows can be counted before anything is made of them.
    if (bytes.count('\n') > kMostRows) {
        return std::nullopt;
    }
    std::vector<CharacterRow> rows;
    const QByteArrayView view(bytes);
    qsizetype start = 0;
    // What follows the last line end is no whole line and is left out.
    for (qsizetype end = view.indexOf('\n'); end >= 0; end = view.indexOf('\n', start)) {
        const std::optional<QString> line = DecodeLine(view.sliced(start, end - start));
        if (!line) {
            return std::nullopt;
        }
        rows.push_back(ParseLine(*line));
        start = end + 1;
    }
    return rows;
}

bool SaveWatchList(const CharacterList& list, const QDateTime& moment) {
    const std::vector<CharacterRow> rows = list.Rows();
    if (rows.empty()) {
        return true;
    }
    const QByteArray bytes = Encode(rows);
    // Each file is replaced whole or not at all; one that cannot be written is skipped, and
    // the other is still worth having.
    const bool copySaved = WholeFile::Save(CopyFilePath(moment), bytes, kFilePermissions);
    const bool listSaved = WholeFile::Save(ListFilePath(), bytes, kFilePermissions);
    return copySaved && listSaved;
}

bool LoadWatchList(const QString& path, ListLineModel& lines, CharacterList& list) {
    // Emptied before anything is read, so that a failed load leaves an empty list.
    lines.ClearLines();
    list.ClearRows();

    QByteArray bytes;
    if (WholeFile::Read(path.isEmpty() ? ListFilePath() : path, kLongestFile, bytes) !=
            WholeFile::ReadResult::Read ||
        bytes.isEmpty()) {
        return false;
    }
    const std::optional<std::vector<CharacterRow>> rows = Decode(bytes);
    // Bytes without a single line (carriage returns alone, another encoding) are no list.
    if (!rows || rows->empty()) {
        return false;
    }
    AddWatchLines(lines, list, *rows, true);
    return true;
}

}  // namespace WatchListFile
