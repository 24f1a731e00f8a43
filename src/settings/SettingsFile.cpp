#include "settings/SettingsFile.h"

#include "platform/CRuntimeText.h"
#include "platform/LegacyCodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/WholeFile.h"

#include <array>
#include <mutex>

namespace {

enum class Kind { Text, Flag };

struct Key {
    const char* name;
    Kind kind;
    QString Settings::*text;
    int32_t Settings::*flag;
};

// Also the order in which a line is matched: "ONLY_1_REALM=" holds "REALM=" and must win.
const std::array<Key, 10> kKeys{{
    {"APIKEY=", Kind::Text, &Settings::apiKey, nullptr},
    {"ONLY_MAXLEVEL=", Kind::Flag, nullptr, &Settings::onlyMaxLevel},
    {"CHECK_KEYSTONE=", Kind::Flag, nullptr, &Settings::checkKeystone},
    {"LOAD_LIST2=", Kind::Flag, nullptr, &Settings::loadList2},
    {"ONLY_1_REALM=", Kind::Flag, nullptr, &Settings::only1Realm},
    {"QUICK_SEARCH=", Kind::Flag, nullptr, &Settings::quickSearch},
    {"REGION=", Kind::Text, &Settings::region, nullptr},
    {"LOCALE=", Kind::Text, &Settings::locale, nullptr},
    {"REALM=", Kind::Text, &Settings::realm, nullptr},
    {"SLUG=", Kind::Text, &Settings::slug, nullptr},
}};

void DecodeLine(QStringView line, Settings& settings) {
    for (const Key& key : kKeys) {
        const QLatin1StringView name(key.name);
        const qsizetype at = line.indexOf(name);
        if (at < 0) {
            continue;
        }
        QStringView value = line.mid(at + name.size());
        if (key.kind == Kind::Text) {
            // A lone CR or a zero, put there by hand, ends the value: kept, it could never be
            // written back, and every later save would fail.
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == u'\r' || value[i] == QChar(u'\0')) {
                    value.truncate(i);
                    break;
                }
            }
            const QString text = value.toString();
            settings.*key.text = key.text == &Settings::apiKey ? ApiKeyFromText(text) : text;
        } else {
            settings.*key.flag = LeadingInt32(value);
        }
        return;
    }
}

bool HoldsLineEnd(QStringView value) {
    // A zero ends the line for any reader that takes the file as C strings.
    return value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(u'\0'));
}

}  // namespace

namespace SettingsFile {

QString DefaultPath() {
    return ProgramFilePath(QStringLiteral("DATA"), QStringLiteral("Lumenrook.ini"));
}

std::optional<QByteArray> Encode(const Settings& settings) {
    QString text;
    for (const Key& key : kKeys) {
        text += QLatin1StringView(key.name);
        if (key.kind == Kind::Text) {
            const QString& value = settings.*key.text;
            // A value that ended its line would write keys of its own: a realm name from a
            // server could replace the user's key.
            if (HoldsLineEnd(value)) {
                return std::nullopt;
            }
            text += value;
        } else {
            text += settings.*key.flag == 1 ? u'1' : u'0';
        }
        text += QStringLiteral("\r\n");
    }
    return LegacyCodePage::Encode(text);
}

bool Decode(const QByteArray& bytes, Settings& settings) {
    const std::optional<QString> text = LegacyCodePage::Decode(bytes);
    if (!text) {
        return false;
    }
    for (QStringView line : QStringView(*text).split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        DecodeLine(line, settings);
    }
    return true;
}

LoadResult LoadWith(const QString& path, qint64 longest,
                    const std::function<bool(const QByteArray&)>& decode) {
    QByteArray bytes;
    switch (WholeFile::Read(path, longest, bytes)) {
        case WholeFile::ReadResult::Missing:
            return LoadResult::Missing;
        case WholeFile::ReadResult::Unreadable:
            return LoadResult::Unreadable;
        case WholeFile::ReadResult::Read:
            break;
    }
    return decode(bytes) ? LoadResult::Loaded : LoadResult::Unreadable;
}

LoadResult Load(const QString& path, Settings& settings) {
    return LoadWith(path, kLongestFile,
                    [&settings](const QByteArray& bytes) { return Decode(bytes, settings); });
}

bool Save(const QString& path, const Settings& settings) {
    const std::optional<QByteArray> bytes = Encode(settings);
    // The file holds the API key.
    return bytes && WholeFile::Save(path, *bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void LoadRecord(SettingsStore& store) {
    Settings loaded = store.Snapshot();
    const LoadResult result = Load(DefaultPath(), loaded);
    store.Update([&loaded](Settings& settings) { settings = loaded; });
    if (result == LoadResult::Unreadable) {
        store.KeepFile();
    }
}

bool SaveRecord(const SettingsStore& store) {
    // Saves may run on several threads (a search saves off the window's thread); one at a time,
    // each taking the values when its turn comes, so the file always ends with the newest.
    static std::mutex saving;
    const std::scoped_lock lock(saving);
    return !store.FileKept() && Save(DefaultPath(), store.Snapshot());
}

}  // namespace SettingsFile
