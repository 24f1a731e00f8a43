/*
 * Keeps a JSON file with one record per guild, read and rewritten as a whole. LastImport and
 * Record both start from Records, which tells an absent file from an unusable one: the first
 * counts as an empty list, the second stops either caller. Record puts the guild's new entry in
 * front and copies the others behind it, so a record's position alone carries its age.
 */
#include "guild/GuildImports.h"

#include "platform/ProgramFolder.h"
#include "platform/WholeFile.h"
#include "service/JsonRead.h"
#include "service/JsonText.h"

#include <json/value.h>
#include <json/writer.h>

#include <string_view>

namespace GuildImports {
namespace {

using JsonRead::Count;
using JsonRead::Element;
using JsonRead::Member;
using JsonRead::Text;

const char* const kDataFolder = "DATA";
const char* const kFileName = "GuildImports.json";

// Like the watch list it serves: the user's own to read.
constexpr QFileDevice::Permissions kFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
    QFileDevice::ReadOther;

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// LastImport and Record both go by this test, so the record that one replaces is the one the other
// finds.
bool IsGuild(const Json::Value& record, const Guild& guild) {
    return Text(Member(record, "locale")) == guild.locale &&
           Text(Member(record, "realm")).compare(guild.realm, Qt::CaseInsensitive) == 0 &&
           Text(Member(record, "guild")).compare(guild.name, Qt::CaseInsensitive) == 0;
}

// The file's records, newest first; an empty list when there is no file. Nothing when the
// file cannot be read or does not hold such a list, so that it is never saved over.
std::optional<Json::Value> Records(const QString& path) {
    QByteArray bytes;
    switch (WholeFile::Read(path, kLongestFile, bytes)) {
        case WholeFile::ReadResult::Missing:
            return Json::Value(Json::arrayValue);
        case WholeFile::ReadResult::Unreadable:
            return std::nullopt;
        case WholeFile::ReadResult::Read:
            break;
    }
    // An empty list returned for text that does not parse would have Record write a file with a
    // single guild in it.
    Json::Value root;
    if (!ParseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), root) ||
        !Member(root, "guilds").isArray()) {
        return std::nullopt;
    }
    return Member(root, "guilds");
}

}  // namespace

QString FilePath() {
    return ProgramFilePath(QString::fromLatin1(kDataFolder), QString::fromLatin1(kFileName));
}

std::optional<std::vector<CharacterRow>> LastImport(const QString& path, const Guild& guild) {
    const std::optional<Json::Value> records = Records(path);
    if (!records) {
        return std::nullopt;
    }
    std::vector<CharacterRow> rows;
    for (Json::ArrayIndex i = 0; i < Count(*records); ++i) {
        const Json::Value& record = Element(*records, i);
        if (!IsGuild(record, guild)) {
            continue;
        }
        const Json::Value& members = Member(record, "members");
        for (Json::ArrayIndex m = 0; m < Count(members); ++m) {
            const Json::Value& member = Element(members, m);
            CharacterRow row;
            // The saved members carry no locale of their own; the guild's stands in, which IsGuild
            // has just matched with the record's.
            row.locale = guild.locale;
            row.realmSlug = Text(Member(member, "slug"));
            row.realmName = Text(Member(member, "realm"));
            row.characterName = Text(Member(member, "name"));
            rows.push_back(std::move(row));
        }
        // Record leaves at most one entry per guild, so the first match is the whole answer.
        break;
    }
    // An empty list stands for a guild without a record as well as for one whose last import left
    // no rows.
    return rows;
}

bool Record(const QString& path, const Guild& guild, const std::vector<CharacterRow>& rows) {
    // The other guilds' records have to be carried over into the new file, so nothing is saved
    // unless they could be read.
    const std::optional<Json::Value> records = Records(path);
    if (!records) {
        return false;
    }
    Json::Value record(Json::objectValue);
    record["locale"] = Utf8(guild.locale);
    record["realm"] = Utf8(guild.realm);
    record["guild"] = Utf8(guild.name);
    Json::Value members(Json::arrayValue);
    for (const CharacterRow& row : rows) {
        Json::Value member(Json::objectValue);
        member["slug"] = Utf8(row.realmSlug);
        member["realm"] = Utf8(row.realmName);
        member["name"] = Utf8(row.characterName);
        members.append(std::move(member));
    }
    record["members"] = std::move(members);

    Json::Value kept(Json::arrayValue);
    kept.append(std::move(record));
    // The new record already counts towards the limit: with 50 other guilds on file, the first 49
    // are kept and the last falls out. If this guild is among the 50, its old record is skipped
    // and the 49 others all fit.
    for (Json::ArrayIndex i = 0; i < Count(*records) && kept.size() < kMostGuilds; ++i) {
        if (!IsGuild(Element(*records, i), guild)) {
            kept.append(Element(*records, i));
        }
    }
    Json::Value root(Json::objectValue);
    root["guilds"] = std::move(kept);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return WholeFile::Save(path, QByteArray::fromStdString(Json::writeString(builder, root)),
                           kFilePermissions);
}

}  // namespace GuildImports
