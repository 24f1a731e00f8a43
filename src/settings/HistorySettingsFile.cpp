/*
 * Keeps the history settings in a small text file without disturbing lines it does not know. Load
 * passes the bytes to Decode, which picks out the one key; Save reads the file again, and Encode
 * drops the old key lines and appends the new one. Reading and writing share the range check in
 * Minimum.
 */
#include "settings/HistorySettingsFile.h"

#include "platform/ProgramFolder.h"
#include "platform/WholeFile.h"

#include <QStringDecoder>
#include <QStringList>

#include <cmath>

namespace {

const char* const kMinimumItemLevel = "MIN_ITEM_LEVEL=";

// The user's own to read; it holds no secret.
constexpr QFileDevice::Permissions kFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

std::optional<QString> Utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// Takes both "\n" and "\r\n" as line ends. "a\r\n\r\n" gives "a" and one empty line, so blank
// lines inside the file survive a save; empty text gives no lines.
QStringList Lines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    // The last line end leaves an empty line behind.
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

std::optional<double> Minimum(QStringView text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0 ||
        value > HistorySettingsFile::kHighestItemLevel) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

namespace HistorySettingsFile {

QString DefaultPath() {
    return ProgramFilePath(QStringLiteral("DATA"), QStringLiteral("history.ini"));
}

bool Decode(const QByteArray& bytes, HistorySettings& settings) {
    const std::optional<QString> text = Utf8(bytes);
    if (!text) {
        return false;
    }
    const QLatin1StringView key(kMinimumItemLevel);
    for (const QString& line : Lines(*text)) {
        if (line.startsWith(key)) {
            // The last line with the key wins, even when its value is no minimum: "470" followed
            // by "abc" leaves the setting empty.
            settings.minimumItemLevel = Minimum(QStringView(line).mid(key.size()));
        }
    }
    return true;
}

QByteArray Encode(const QByteArray& before, const HistorySettings& settings) {
    const QLatin1StringView key(kMinimumItemLevel);
    QStringList lines;
    for (const QString& line : Lines(Utf8(before).value_or(QString()))) {
        if (!line.startsWith(key)) {
            lines << line;
        }
    }
    if (settings.minimumItemLevel) {
        const QString value = QString::number(*settings.minimumItemLevel, 'g', 10);
        // The check is on the text as written, after rounding to ten digits, so the line is one
        // that Decode will accept. With no valid minimum the key is left out.
        if (Minimum(value)) {
            lines << key + value;
        }
    }
    QString text;
    for (const QString& line : lines) {
        text += line + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

LoadResult Load(const QString& path, HistorySettings& settings) {
    return SettingsFile::LoadWith(path, kLongestFile, [&settings](const QByteArray& bytes) {
        return Decode(bytes, settings);
    });
}

bool Save(const QString& path, const HistorySettings& settings) {
    QByteArray before;
    switch (WholeFile::Read(path, kLongestFile, before)) {
        case WholeFile::ReadResult::Unreadable:
            return false;
        case WholeFile::ReadResult::Missing:
        case WholeFile::ReadResult::Read:
            break;
    }
    // Encode treats undecodable bytes as an empty file, so going on here would lose the other
    // lines.
    if (!Utf8(before)) {
        return false;
    }
    return WholeFile::Save(path, Encode(before, settings), kFilePermissions);
}

}  // namespace HistorySettingsFile
