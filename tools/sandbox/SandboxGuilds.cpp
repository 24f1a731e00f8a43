/*
 * Reads a folder's guilds.json into memory and answers guild requests from it as JSON text. Load
 * checks guilds against the population and the class tables and resolves member references into
 * plain copied values, so Answer only has to search and write out. Entries that name a recorded
 * answer go through LoadRecorded into a list of their own, which Answer searches first. Load
 * clears and refills both lists, so it must have finished before other threads call Answer, which
 * changes neither.
 */
#include "SandboxGuilds.h"

#include <QDir>
#include <QFile>

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <utility>

namespace {

// The service's error answers, spaced exactly as it sent them.
std::string Nok(std::string_view reason) {
    // The reason is pasted in without JSON escaping, so it must hold no quotes, backslashes or
    // control characters; Answer passes fixed sentences.
    return R"({"status":"nok", "reason": ")" + std::string(reason) + R"("})";
}

// Compares as Unicode text instead of bytes, so that case is also ignored outside ASCII: "ÉLAN"
// equals "élan". Composed and decomposed forms of a letter still differ.
bool SameText(std::string_view a, std::string_view b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

// Opened without text translation, so the bytes come back exactly as stored. A recorded body
// depends on this, as it is served unchanged.
bool ReadText(const QString& path, std::string& text, std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path.toStdString();
        return false;
    }
    text = file.readAll().toStdString();
    return true;
}

bool ParseJson(const QString& path, const std::string& text, Json::Value& root,
               std::string& error) {
    Json::CharReaderBuilder builder;
    // Without this the reader stops after the first complete value and accepts a file with stray
    // text behind it.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A file holding an array or a bare number parses without an error text, so that case gets a
    // message of its own. Callers look members up by name, which jsoncpp allows on objects and
    // null only.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
        !root.isObject()) {
        error = path.toStdString() + ": " + (errors.empty() ? "not a JSON object" : errors);
        return false;
    }
    return true;
}

bool ReadJson(const QString& path, Json::Value& root, std::string& error) {
    std::string text;
    return ReadText(path, text, error) && ParseJson(path, text, root, error);
}

// Compares whole entries of a comma-separated list, so "members" is found in "news,members" but
// not in "membership". For "news,members" the first comma is at 4, "news" fails, five characters
// go, and the remaining "members" matches. The last entry has no comma: substr then takes the
// rest, and removing everything ends the loop. Case and spaces count.
bool HasField(std::string_view fields, std::string_view wanted) {
    while (!fields.empty()) {
        const size_t comma = fields.find(',');
        if (fields.substr(0, comma) == wanted) {
            return true;
        }
        fields.remove_prefix(comma == std::string_view::npos ? fields.size() : comma + 1);
    }
    return false;
}

}  // namespace

// Parses the file to prove it is a JSON object and to take the guild's name from it, but keeps the
// raw text as the body. The realm is not looked up, since the population need not hold it. A value
// of the wrong type throws to the catch in Load.
bool SandboxGuilds::LoadRecorded(const QString& dir, const Json::Value& entry, std::string& error) {
    const QString path = QDir(dir).filePath(QString::fromStdString(entry["recorded"].asString()));
    Recorded recorded;
    Json::Value answer;
    if (!ReadText(path, recorded.body, error) || !ParseJson(path, recorded.body, answer, error)) {
        return false;
    }
    recorded.region = entry["region"].asString();
    recorded.slug = entry["realm"].asString();
    recorded.name = answer["name"].asString();
    recorded_.push_back(std::move(recorded));
    return true;
}

bool SandboxGuilds::Load(const QString& dir, const SandboxData& data, std::string& error) {
    // Cleared first, so a second Load replaces the guilds and a folder without guilds.json leaves
    // none. After a false return the lists hold just what was read before the bad entry.
    guilds_.clear();
    recorded_.clear();
    Json::Value root;
    Json::Value tables;
    const QDir folder(dir);
    const QString file = folder.filePath(QStringLiteral("guilds.json"));
    // A population of one's own may have no guilds.
    if (!QFile::exists(file)) {
        return true;
    }
    if (!ReadJson(file, root, error) ||
        !ReadJson(folder.filePath(QStringLiteral("tables.json")), tables, error)) {
        return false;
    }
    // Lookups through const views never add the members they ask for.
    const Json::Value& classes = std::as_const(tables)["classes"];
    // jsoncpp throws when a value cannot be converted, such as a rank of "high". The catch turns
    // that into a false return with a reason, for LoadRecorded as well.
    try {
        for (const Json::Value& entry : std::as_const(root)["guilds"]) {
            if (entry.isMember("recorded")) {
                if (!LoadRecorded(dir, entry, error)) {
                    return false;
                }
                continue;
            }
            Guild guild;
            guild.region = entry["region"].asString();
            guild.name = entry["name"].asString();
            const SandboxData::Realm* home =
                data.FindRealm(guild.region, entry["realm"].asString());
            if (home == nullptr || guild.name.empty()) {
                error = "guilds.json: " + guild.name + ": unknown realm or empty name";
                return false;
            }
            // Taken from the realm found, not from the entry's spelling, because Answer compares
            // it with the name of the realm it finds for the request.
            guild.realm = home->name;
            guild.battlegroup = home->status["battlegroup"].asString();
            // Copied as JSON values without a type check; a missing one becomes null and is sent
            // as null.
            for (const char* key : {"lastModified", "level", "side", "achievementPoints"}) {
                guild.summary[key] = entry[key];
            }
            for (const Json::Value& person : entry["members"]) {
                Member member;
                member.rank = person["rank"].asInt();
                // -1 means no specialisation; from 0 up it is an index into the class's specs.
                int spec = -1;
                if (person.isMember("character")) {
                    // realm slug/name of a character the population holds
                    const std::string named = person["character"].asString();
                    // "north/Ann" splits at 5 into realm "north" and name "Ann". Without a slash
                    // the check for npos must come before substr(slash + 1), because npos + 1
                    // wraps to 0 and the whole text would pass as the name.
                    const size_t slash = named.find('/');
                    const SandboxData::Realm* realm =
                        data.FindRealm(guild.region, named.substr(0, slash));
                    const SandboxData::Character* character =
                        realm == nullptr || slash == std::string::npos
                            ? nullptr
                            : data.FindCharacter(*realm, named.substr(slash + 1));
                    if (character == nullptr) {
                        error = "guilds.json: " + guild.name + ": no character " + named;
                        return false;
                    }
                    const Json::Value& own = character->entry;
                    member.name = character->name;
                    member.realm = realm->name;
                    member.battlegroup = realm->status["battlegroup"].asString();
                    member.level = own["level"].asInt();
                    member.classId = own["class"].asInt();
                    member.raceId = own["race"].asInt();
                    member.gender = own["gender"].asInt();
                    member.achievementPoints = own["achievementPoints"].asInt();
                    member.thumbnail = own["thumbnail"].asString();
                    spec = own["spec"].asInt();
                } else {
                    // A member of the guild alone, on a realm of the population or another.
                    member.name = person["name"].asString();
                    // Without a realm of its own the member is on the guild's. A realm the
                    // population lacks is no error here: its text is kept as the display name.
                    const std::string realmName = person.get("realm", entry["realm"]).asString();
                    const SandboxData::Realm* realm = data.FindRealm(guild.region, realmName);
                    member.realm = realm == nullptr ? realmName : realm->name;
                    member.battlegroup = guild.battlegroup;
                    member.level = person["level"].asInt();
                    member.classId = person["class"].asInt();
                    member.raceId = person["race"].asInt();
                    member.gender = person["gender"].asInt();
                    member.achievementPoints = person["achievementPoints"].asInt();
                    // The size is read before this member is added, so it is the member's index:
                    // the third member, of class 8, gets "sandbox/2/8-avatar.jpg".
                    member.thumbnail = "sandbox/" + std::to_string(guild.members.size()) + "/" +
                                       std::to_string(member.classId) + "-avatar.jpg";
                    spec = person.get("spec", -1).asInt();
                }
                const Json::Value& specs = classes[std::to_string(member.classId)]["specs"];
                // With three specs, 0 to 2 pass and 3 is refused. An unknown class gives null
                // instead of an array and is refused before its size matters.
                if (member.name.empty() || !specs.isArray() ||
                    spec >= static_cast<int>(specs.size())) {
                    error = "guilds.json: " + guild.name +
                            ": a member needs a name, a known "
                            "class and one of its specialisations";
                    return false;
                }
                if (spec >= 0) {
                    // A copy, so adding the order leaves the class tables as they were read.
                    member.spec = specs[static_cast<Json::ArrayIndex>(spec)];
                    member.spec["order"] = spec;
                }
                guild.members.push_back(std::move(member));
            }
            guilds_.push_back(std::move(guild));
        }
    } catch (const Json::Exception& exception) {
        error = std::string("guilds.json: ") + exception.what();
        return false;
    }
    return true;
}

SandboxGuilds::Reply SandboxGuilds::Answer(const SandboxData& data, std::string_view region,
                                           std::string_view realm, std::string_view guild,
                                           std::string_view fields, std::string_view locale) const {
    // Searched before the realm lookup, since a recorded guild's realm may be missing from the
    // population and would end in a 404. Fields and locale have no effect on these answers. The
    // region must match exactly, while realm and name ignore case.
    for (const Recorded& recorded : recorded_) {
        if (recorded.region == region && SameText(recorded.slug, realm) &&
            SameText(recorded.name, guild)) {
            return {200, recorded.body};
        }
    }
    const SandboxData::Realm* home = data.FindRealm(region, realm);
    if (home == nullptr) {
        return {404, Nok("Realm not found.")};
    }
    const Guild* found = nullptr;
    for (const Guild& candidate : guilds_) {
        if (candidate.region == region && candidate.realm == home->name &&
            SameText(candidate.name, guild)) {
            found = &candidate;
            break;
        }
    }
    if (found == nullptr) {
        return {404, Nok("Guild not found.")};
    }
    // Picks the "name" or the "en" text of a specialisation: an empty locale and "ko_KR" give the
    // first, "en_US" the second.
    const bool korean = locale.empty() || locale.starts_with("ko");
    Json::Value answer(Json::objectValue);
    answer["lastModified"] = found->summary["lastModified"];
    answer["name"] = found->name;
    answer["realm"] = found->realm;
    answer["battlegroup"] = found->battlegroup;
    for (const char* key : {"level", "side", "achievementPoints"}) {
        answer[key] = found->summary[key];
    }
    // Not asked for, the key is left out altogether; asked for, a guild without members still gets
    // an empty array and not null.
    if (HasField(fields, "members")) {
        Json::Value members(Json::arrayValue);
        for (const Member& member : found->members) {
            Json::Value character(Json::objectValue);
            character["name"] = member.name;
            character["realm"] = member.realm;
            character["battlegroup"] = member.battlegroup;
            character["class"] = member.classId;
            character["race"] = member.raceId;
            character["gender"] = member.gender;
            character["level"] = member.level;
            character["achievementPoints"] = member.achievementPoints;
            character["thumbnail"] = member.thumbnail;
            // As the service did: a member too young for a specialisation has none.
            if (member.spec.isObject() && member.level >= 10) {
                Json::Value& spec = character["spec"];
                spec["name"] = member.spec[korean ? "name" : "en"];
                spec["role"] = member.spec["role"];
                spec["backgroundImage"] = "";
                spec["icon"] = "";
                spec["description"] = "";
                spec["order"] = member.spec["order"];
            }
            character["guild"] = found->name;
            character["guildRealm"] = found->realm;
            character["lastModified"] = 0;
            Json::Value entry(Json::objectValue);
            entry["character"] = std::move(character);
            entry["rank"] = member.rank;
            members.append(std::move(entry));
        }
        answer["members"] = std::move(members);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return {200, Json::writeString(builder, answer)};
}
