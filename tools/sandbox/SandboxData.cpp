/*
 * Loads the sandbox's population from a folder and renders it as the pages, JSON documents and
 * pictures that the sandbox answers with. Load comes first: it merges every character with the
 * shared defaults and checks the members that the renderers later index without checks of their
 * own. RaiseItemLevels and MoveOn then change the loaded entries in place. After that the const
 * methods find a realm, then a character in it, and build the answer from the character's entry
 * and the shared tables. Pointers they return lead into the loaded containers, so another Load
 * invalidates them.
 */
#include "SandboxData.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>

namespace {

// The sixteen equipment slots whose item levels the character data lists, in that order.
constexpr std::array<const char*, 16> kSlots{
    "head", "neck", "shoulder", "back",    "chest",    "wrist",    "hands",    "waist",
    "legs", "feet", "finger1",  "finger2", "trinket1", "trinket2", "mainHand", "offHand",
};

// A difficulty's index here is also its position in a boss's array of kill counts, so the order
// must match the data. The names double as the prefixes of the document's members, as in
// "heroicKills" and "heroicTimestamp".
constexpr std::array<const char*, 4> kDifficulties{"lfr", "normal", "heroic", "mythic"};

// Specialisation codes of the talent calculator, by the specialisation's order in its class.
constexpr std::array<const char*, 4> kCalcSpecs{"a", "Z", "b", "Y"};

constexpr int64_t kDayMs = 86400000;

// Reads raw bytes, without text conversion, so it serves pictures as well as templates. An empty
// file gives an empty string; only a file that cannot be opened gives nullopt.
std::optional<std::string> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll().toStdString();
}

bool ReadText(const QDir& dir, const char* name, std::string& text, std::string& error) {
    std::optional<std::string> read = ReadFile(dir.filePath(QString::fromLatin1(name)));
    if (!read) {
        error = "cannot read " + dir.filePath(QString::fromLatin1(name)).toStdString();
        return false;
    }
    text = std::move(*read);
    return true;
}

bool ReadJson(const QDir& dir, const char* name, Json::Value& root, std::string& error) {
    std::string text;
    if (!ReadText(dir, name, text, error)) {
        return false;
    }
    Json::CharReaderBuilder builder;
    // Without this the reader would accept a document followed by leftover text.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
        !root.isObject()) {
        // The reader reports no error of its own when the text parses but its root is, say, an
        // array.
        error = std::string(name) + ": " + (errors.empty() ? "not a JSON object" : errors);
        return false;
    }
    return true;
}

// Members of over replace those of base; objects are merged member by member.
Json::Value Merged(const Json::Value& base, const Json::Value& over) {
    if (!base.isObject() || !over.isObject()) {
        return over;
    }
    Json::Value merged = base;
    for (const std::string& key : over.getMemberNames()) {
        // A key missing from base reads as null, so the member of over is taken whole. Arrays are
        // replaced, not joined. For example {"a":{"x":1,"y":2}} with {"a":{"y":5}} over it gives
        // {"a":{"x":1,"y":5}}. A null in over also replaces the base's value.
        merged[key] = Merged(base[key], over[key]);
    }
    return merged;
}

// The one-line form the web API sends, with text as raw UTF-8 and numbers as short as they
// read back ("25.36", "34118.0"), not padded to 17 digits.
std::string JsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    builder["precision"] = 15;
    return Json::writeString(builder, value);
}

// Compares through QString because folding case byte by byte would miss letters outside ASCII.
bool SameText(std::string_view a, std::string_view b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

// Works byte by byte, which suits UTF-8: the bytes of a multi-byte character never equal one of
// these ASCII characters and pass through unchanged.
std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Encodes a slash too, so that a name always stays one segment of the path.
std::string PathSegment(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// Replaces every {{key}} of the template in one pass, so that a value holding braces is never
// read as a placeholder itself. Unknown keys stay as they are.
std::string Filled(const std::string& text, const std::map<std::string, std::string>& values) {
    std::string filled;
    filled.reserve(text.size() + 1024);
    size_t from = 0;
    while (true) {
        // In "Hi {{name}}!" open is 3 and close is 9, so the key is the 4 characters from position
        // 5 and the search goes on at 11. An opening pair that is never closed makes close npos,
        // and the rest is copied as it stands.
        const size_t open = text.find("{{", from);
        const size_t close = open == std::string::npos ? open : text.find("}}", open + 2);
        if (close == std::string::npos) {
            filled.append(text, from, std::string::npos);
            return filled;
        }
        filled.append(text, from, open - from);
        const auto value = values.find(text.substr(open + 2, close - open - 2));
        if (value == values.end()) {
            filled.append(text, open, close + 2 - open);
        } else {
            filled += value->second;
        }
        from = close + 2;
    }
}

// Kill counts are keyed by the boss id as text. A boss the character has no entry for, or an array
// too short for the difficulty, counts as 0 kills.
int Kills(const Json::Value& entry, const Json::Value& boss, size_t difficulty) {
    const Json::Value& kills = entry["kills"][std::to_string(boss["id"].asInt())];
    return kills.isArray() ? kills.get(static_cast<Json::ArrayIndex>(difficulty), 0).asInt() : 0;
}

// Returns indexes into kDifficulties in the order the raid lists them. A raid without the member
// has all four; names that are not in kDifficulties are dropped.
std::vector<size_t> DifficultiesOf(const Json::Value& raid) {
    if (!raid.isMember("difficulties")) {
        return {0, 1, 2, 3};
    }
    // Old raids list only some difficulties; their bosses carry only those members.
    std::vector<size_t> present;
    for (const Json::Value& name : raid["difficulties"]) {
        for (size_t d = 0; d < kDifficulties.size(); ++d) {
            if (name.asString() == kDifficulties[d]) {
                present.push_back(d);
            }
        }
    }
    return present;
}

}  // namespace

// Stops at the first problem and describes it in error. The tables and templates are read straight
// into the members and the lists grow entry by entry, so after false the object may hold part of
// the new data and should not be used.
bool SandboxData::Load(const QString& folder, std::string& error) {
    const QDir dir(folder);
    Json::Value realms;
    Json::Value people;
    if (!ReadJson(dir, "realms.json", realms, error) ||
        !ReadJson(dir, "tables.json", tables_, error) ||
        !ReadJson(dir, "characters.json", people, error) ||
        !ReadText(dir, "page.html", pageTemplate_, error) ||
        !ReadText(dir, "error.html", errorPage_, error) ||
        !ReadText(dir, "not-found.html", notFoundPage_, error) ||
        !ReadText(dir, "notice.html", noticeTemplate_, error) ||
        !ReadText(dir, "address.html", addressTemplate_, error)) {
        return false;
    }
    realms_.clear();
    characters_.clear();
    pictures_.clear();
    // Lookups through a const view never add the members they ask for.
    const Json::Value& tables = tables_;
    // JsonCpp throws when a value cannot be converted to the type asked for, such as an object
    // read as a string. Catching it here turns a malformed data file into an ordinary load error.
    try {
        // All realms go in before the first character, because characters store their realm as a
        // position in realms_.
        for (const std::string& region : realms.getMemberNames()) {
            for (const Json::Value& status : realms[region]) {
                realms_.push_back(
                    {region, status["name"].asString(), status["slug"].asString(), status});
            }
        }
        const Json::Value defaults = people["defaults"];
        for (const Json::Value& person : people["characters"]) {
            Character character;
            character.entry = Merged(defaults, person);
            const Json::Value& entry = character.entry;
            character.region = entry["region"].asString();
            character.name = entry["name"].asString();
            const std::string where =
                character.region + "/" + entry["realm"].asString() + "/" + character.name;
            const Realm* realm = FindRealm(character.region, entry["realm"].asString());
            if (realm == nullptr || character.name.empty()) {
                error = "characters.json: " + where + ": unknown realm or empty name";
                return false;
            }
            // FindRealm returns a pointer into realms_, so the subtraction gives the realm's
            // index.
            character.realm = static_cast<size_t>(realm - realms_.data());
            // These checks carry the later methods: ProfilePage and Talents index the class's
            // specs directly, Items reads one level per slot, and Picture relies on the
            // "avatar.jpg" ending.
            const Json::Value& kind = tables["classes"][std::to_string(entry["class"].asInt())];
            if (!kind.isObject() || entry["spec"].asUInt() >= kind["specs"].size() ||
                entry["itemLevels"].size() != kSlots.size() ||
                !entry["thumbnail"].asString().ends_with("avatar.jpg")) {
                error = "characters.json: " + where +
                        ": needs a known class and spec, 16 item levels and an avatar thumbnail";
                return false;
            }
            const std::string picture = entry["picture"].asString();
            // Characters may share a picture; its file is read once and kept under its name.
            // Picture counts on every character's file being in this map.
            if (!pictures_.contains(picture)) {
                std::optional<std::string> bytes = ReadFile(
                    dir.filePath(QStringLiteral("pictures/") + QString::fromStdString(picture)));
                if (!bytes || picture.empty()) {
                    error = "characters.json: " + where + ": cannot read picture " + picture;
                    return false;
                }
                pictures_.emplace(picture, std::move(*bytes));
            }
            // The move comes last, since entry refers into character.
            characters_.push_back(std::move(character));
        }
    } catch (const Json::Exception& e) {
        error = std::string("a data file holds a value of the wrong type: ") + e.what();
        return false;
    }
    return true;
}

namespace {

// Changes both averages and the sixteen slot levels by the same amount, so that they stay
// consistent with each other. A negative gain lowers them.
void Raise(Json::Value& entry, int gain) {
    for (const char* average : {"averageItemLevel", "averageItemLevelEquipped"}) {
        entry[average] = entry[average].asInt() + gain;
    }
    for (Json::Value& level : entry["itemLevels"]) {
        // A two-handed weapon's empty off-hand slot stays empty.
        if (!level.isNull()) {
            level = level.asInt() + gain;
        }
    }
}

}  // namespace

// Adds to the current values, so a second call raises the levels again. Load discards the effect
// by rebuilding the characters.
void SandboxData::RaiseItemLevels(int gain) {
    if (gain == 0) {
        return;
    }
    for (Character& character : characters_) {
        Raise(character.entry, gain);
    }
}

// Spreads progress by position in the character list, so the same data and number of weeks always
// give the same result. Zero or negative weeks change nothing. Item levels add up over several
// calls but boss kills do not: for the third character, MoveOn(1) and then MoveOn(2) reaches two
// bosses, while MoveOn(3) reaches three.
void SandboxData::MoveOn(int weeks) {
    // Item levels a week: a raider gaining fast, one stalled, one going down.
    constexpr std::array<int, 7> kPaces{2, 1, 0, 3, -1, 1, 2};
    constexpr Json::ArrayIndex kMythic = 3;
    for (size_t index = 0; weeks > 0 && index < characters_.size(); ++index) {
        Json::Value& entry = characters_[index].entry;
        // With 3 weeks the first character gains 3 * 2 = 6 levels and the fifth loses 3. The paces
        // repeat after seven characters.
        Raise(entry, weeks * kPaces[index % kPaces.size()]);
        Json::Value& kills = entry["kills"];
        if (!kills.isObject()) {
            continue;
        }
        // The multiplication comes before the integer division: 4 weeks give 4 / 3 = 1, 8 / 3 = 2
        // and 12 / 3 = 4 bosses for the first three characters, and then the pattern repeats.
        const int defeated = weeks * static_cast<int>(1 + index % 3) / 3;
        int counted = 0;
        for (const std::string& boss : kills.getMemberNames()) {
            Json::Value& counts = kills[boss];
            // The counter moves on for every boss, so one that already has mythic kills uses up a
            // place and keeps its count. Arrays without a mythic position are left alone.
            if (counted++ < defeated && counts.isArray() && counts.size() > kMythic &&
                counts[kMythic].asInt() == 0) {
                counts[kMythic] = 1;
            }
        }
    }
}

// A region is known only through its realms; there is no separate list of regions.
bool SandboxData::HasRegion(std::string_view region) const {
    return std::any_of(realms_.begin(), realms_.end(),
                       [&](const Realm& realm) { return realm.region == region; });
}

// Accepts the slug in any letter case, the exact name, or the name with hyphens for spaces, so a
// realm named "Old Keep" is also found as "Old-Keep". The region must match exactly, and the first
// match in load order wins.
const SandboxData::Realm* SandboxData::FindRealm(std::string_view region,
                                                 std::string_view realm) const {
    for (const Realm& candidate : realms_) {
        if (candidate.region != region) {
            continue;
        }
        std::string hyphenated = candidate.name;
        std::replace(hyphenated.begin(), hyphenated.end(), ' ', '-');
        if (SameText(candidate.slug, realm) || candidate.name == realm || hyphenated == realm) {
            return &candidate;
        }
    }
    return nullptr;
}

// The realm must be an element of realms_ as FindRealm returns it, not a copy, because its index
// comes from its address. Names match in any letter case.
const SandboxData::Character* SandboxData::FindCharacter(const Realm& realm,
                                                         std::string_view name) const {
    const size_t index = static_cast<size_t>(&realm - realms_.data());
    for (const Character& character : characters_) {
        if (character.realm == index && SameText(character.name, name)) {
            return &character;
        }
    }
    return nullptr;
}

// Fills the page template with the character's values. Names and other text are escaped first,
// since Filled inserts values as they are. The padding lengthens the race, spec, class and update
// time alike.
std::string SandboxData::ProfilePage(const Character& character, size_t padding) const {
    const Json::Value& entry = character.entry;
    const Realm& realm = realms_[character.realm];
    const std::string classId = std::to_string(entry["class"].asInt());
    const std::string raceId = std::to_string(entry["race"].asInt());
    const Json::Value& kind = tables_["classes"][classId];
    // lastModified counts milliseconds since 1970 in UTC, and the page shows it at UTC+9 whatever
    // the machine's time zone: 0 would read 1970-01-01 09:00.
    const QDateTime updated = QDateTime::fromMSecsSinceEpoch(entry["lastModified"].asInt64(),
                                                             Qt::OffsetFromUTC, 9 * 3600);
    std::string letters;
    // The letter takes three bytes in UTF-8, so a padding of 100 adds 300 bytes to each padded
    // value.
    letters.reserve(padding * 3);
    for (size_t i = 0; i < padding; ++i) {
        letters += "가";
    }
    const std::map<std::string, std::string> values{
        {"name", HtmlEscaped(character.name)},
        {"realm", HtmlEscaped(realm.name)},
        {"pagePath", "/wow/ko/character/" + PathSegment(realm.name) + "/" +
                         PathSegment(character.name) + "/advanced"},
        {"classId", classId},
        {"raceId", raceId},
        {"level", std::to_string(entry["level"].asInt())},
        {"race", HtmlEscaped(tables_["races"][raceId].asString()) + letters},
        {"spec", HtmlEscaped(kind["specs"][entry["spec"].asUInt()]["name"].asString()) + letters},
        {"class", HtmlEscaped(kind["name"].asString()) + letters},
        {"achievementPoints", std::to_string(entry["achievementPoints"].asInt())},
        {"lastUpdated",
         updated.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() + letters},
        {"equipped", std::to_string(entry["averageItemLevelEquipped"].asInt())},
        {"best", std::to_string(entry["averageItemLevel"].asInt())},
        {"bosses", PageBosses(character)},
    };
    return Filled(pageTemplate_, values);
}

// Renders one object literal per boss, with the separator placed before every boss but the first
// so that no comma trails. Raids whose "page" member is false or absent are left out here, though
// Progression still lists them.
std::string SandboxData::PageBosses(const Character& character) const {
    std::string lines;
    for (const Json::Value& raid : tables_["raids"]) {
        if (!raid["page"].asBool()) {
            continue;
        }
        for (const Json::Value& boss : raid["bosses"]) {
            if (!lines.empty()) {
                lines += ",\n";
            }
            lines += "\t\t\t{ id: " + std::to_string(boss["id"].asInt()) + ", name: \"" +
                     boss["name"].asString() +
                     "\", nLfrKills: " + std::to_string(Kills(character.entry, boss, 0)) +
                     ", nKills: " + std::to_string(Kills(character.entry, boss, 1)) +
                     ", nHeroicKills: " + std::to_string(Kills(character.entry, boss, 2)) +
                     ", nMythicKills: " + std::to_string(Kills(character.entry, boss, 3)) + " }";
        }
    }
    return lines;
}

// Sends the basic members always and the larger sections only when fields names them. Unknown
// field names are ignored, and a repeated one just sets the same member again.
std::string SandboxData::ProfileDocument(const Character& character,
                                         const std::vector<std::string>& fields,
                                         std::string_view locale) const {
    const Json::Value& entry = character.entry;
    const Realm& realm = realms_[character.realm];
    // A locale that is given decides the language by its "ko" prefix; only without one does the
    // character's region decide.
    const bool korean = locale.empty() ? character.region == "kr" : locale.starts_with("ko");
    Json::Value document(Json::objectValue);
    for (const char* member :
         {"lastModified", "name", "class", "race", "gender", "level", "achievementPoints",
          "thumbnail", "faction", "totalHonorableKills"}) {
        document[member] = entry[member];
    }
    // Takes the name from the realm record, because the entry may spell its realm in any form that
    // FindRealm accepts.
    document["realm"] = realm.name;
    document["battlegroup"] = realm.status["battlegroup"];
    document["calcClass"] = tables_["classes"][std::to_string(entry["class"].asInt())]["calcClass"];
    for (const std::string& field : fields) {
        if (field == "items") {
            document["items"] = Items(character);
        } else if (field == "talents") {
            document["talents"] = Talents(character, korean);
        } else if (field == "stats") {
            document["stats"] = entry["stats"];
        } else if (field == "progression") {
            document["progression"] = Progression(character, korean);
        } else if (field == "achievements") {
            document["achievements"] = Achievements(character);
        }
    }
    return JsonText(document);
}

// Joins three parts of the entry by slot: the level from itemLevels by position, the item's
// description from the catalog, and the artifact data if the slot has any.
Json::Value SandboxData::Items(const Character& character) const {
    const Json::Value& entry = character.entry;
    Json::Value items(Json::objectValue);
    items["averageItemLevel"] = entry["averageItemLevel"];
    items["averageItemLevelEquipped"] = entry["averageItemLevelEquipped"];
    const Json::Value& catalog = entry["items"];
    for (size_t i = 0; i < kSlots.size(); ++i) {
        const Json::Value& level = entry["itemLevels"][static_cast<Json::ArrayIndex>(i)];
        // A two-handed weapon leaves the off-hand slot out altogether.
        if (level.isNull()) {
            continue;
        }
        const char* slot = kSlots[i];
        Json::Value item = catalog[slot];
        item["itemLevel"] = level;
        Json::Value traits(Json::arrayValue);
        Json::Value relics(Json::arrayValue);
        // For a slot without an artifact this is null, so both loops below run zero times and the
        // item gets empty trait and relic arrays instead of lacking them.
        const Json::Value& artifact = entry["artifact"][slot];
        for (const Json::Value& rank : artifact["traits"]) {
            Json::Value trait;
            // The array's size before the append numbers the traits, so ranks 4 and 1 become id
            // 846 with rank 4 and id 847 with rank 1.
            trait["id"] = 846 + traits.size();
            trait["rank"] = rank;
            traits.append(trait);
        }
        // In the entry "relics" is a count, in the document a list. A count of 3 gives sockets 0
        // to 2 with item ids 137346, 138346 and 139346.
        for (int socket = 0; socket < artifact["relics"].asInt(); ++socket) {
            Json::Value relic;
            relic["socket"] = socket;
            relic["itemId"] = 137346 + 1000 * socket;
            relic["context"] = 35;
            relic["bonusLists"].append(3418);
            relic["bonusLists"].append(1557);
            relic["bonusLists"].append(3337);
            relics.append(relic);
        }
        if (artifact.isObject()) {
            item["quality"] = 6;
            item["artifactId"] = 100 + entry["class"].asInt();
        }
        item["artifactTraits"] = traits;
        item["relics"] = relics;
        items[slot] = item;
    }
    // Slots beyond the sixteen have no entry in itemLevels and get a fixed level of 1. They are
    // written last, so one that repeats a slot from kSlots would replace it.
    for (const Json::Value& slot : entry["extraSlots"]) {
        Json::Value item = catalog[slot.asString()];
        item["itemLevel"] = 1;
        item["artifactTraits"] = Json::Value(Json::arrayValue);
        item["relics"] = Json::Value(Json::arrayValue);
        items[slot.asString()] = item;
    }
    return items;
}

// Builds one element per specialisation, followed by the entry's number of empty ones. The
// position in the list and the "order" member differ: with specialisation 1 of three active, the
// elements come as 1, 0, 2.
Json::Value SandboxData::Talents(const Character& character, bool korean) const {
    const Json::Value& entry = character.entry;
    const int classId = entry["class"].asInt();
    const Json::Value& specs = tables_["classes"][std::to_string(classId)]["specs"];
    const Json::ArrayIndex selected = entry["spec"].asUInt();
    // The service lists the active specialisation first, then the others in their order.
    std::vector<Json::ArrayIndex> order{selected};
    for (Json::ArrayIndex s = 0; s < specs.size() && s < kCalcSpecs.size(); ++s) {
        if (s != selected) {
            order.push_back(s);
        }
    }
    Json::Value talents(Json::arrayValue);
    for (const Json::ArrayIndex s : order) {
        Json::Value element;
        // Only the active specialisation carries this member; the others lack it rather than hold
        // false.
        if (s == selected) {
            element["selected"] = true;
        }
        element["spec"]["name"] = specs[s][korean ? "name" : "en"];
        element["spec"]["role"] = specs[s]["role"];
        element["spec"]["order"] = s;
        const std::string code = entry["calcTalents"][s].asString();
        element["calcTalent"] = code;
        element["calcSpec"] = kCalcSpecs[s];
        element["talents"] = Json::Value(Json::arrayValue);
        // Each character of the code stands for one tier and its digit for the column. Any other
        // character means no pick but still counts as a tier: "1.2" gives tier 0 column 1 and tier
        // 2 column 2.
        for (size_t tier = 0; tier < code.size(); ++tier) {
            if (code[tier] < '0' || code[tier] > '2') {
                continue;
            }
            Json::Value pick;
            pick["tier"] = static_cast<int>(tier);
            pick["column"] = code[tier] - '0';
            // The id is computed from class, tier and column, so class 5, tier 2, column 1 gives
            // 190000 + 500 + 20 + 1 = 190521. Picks within a class stay distinct as long as there
            // are at most ten tiers.
            pick["spell"]["id"] =
                190000 + classId * 100 + static_cast<int>(tier) * 10 + (code[tier] - '0');
            element["talents"].append(pick);
        }
        talents.append(element);
    }
    for (int empty = 0; empty < entry["emptyTalentSlots"].asInt(); ++empty) {
        Json::Value element;
        element["talents"] = Json::Value(Json::arrayValue);
        element["calcTalent"] = "";
        element["calcSpec"] = "";
        talents.append(element);
    }
    return talents;
}

// Lists every raid in the tables, including those the character never entered, whose counts,
// timestamps and marks are then 0. Only the difficulties a raid has get members.
Json::Value SandboxData::Progression(const Character& character, bool korean) const {
    const Json::Value& entry = character.entry;
    const int64_t modified = entry["lastModified"].asInt64();
    Json::Value raids(Json::arrayValue);
    for (const Json::Value& raid : tables_["raids"]) {
        const std::vector<size_t> difficulties = DifficultiesOf(raid);
        Json::Value element;
        element["name"] = raid[korean ? "name" : "en"];
        element["id"] = raid["id"];
        element["bosses"] = Json::Value(Json::arrayValue);
        std::array<int, 4> cleared{};
        int index = 0;
        for (const Json::Value& boss : raid["bosses"]) {
            Json::Value kills;
            kills["id"] = boss["id"];
            kills["name"] = boss[korean ? "name" : "en"];
            for (const size_t d : difficulties) {
                const int count = Kills(entry, boss, d);
                cleared[d] += count > 0 ? 1 : 0;
                kills[std::string(kDifficulties[d]) + "Kills"] = count;
                // The times are derived from lastModified, not stored: the raid's first boss fell
                // 3 days before it, the second 6 days before. A boss without kills gets 0.
                kills[std::string(kDifficulties[d]) + "Timestamp"] =
                    Json::Int64(count > 0 ? modified - (index + 1) * 3 * kDayMs : 0);
            }
            element["bosses"].append(kills);
            ++index;
        }
        // A raid's own mark per difficulty: 2 when every boss fell, 1 when some did.
        for (const size_t d : difficulties) {
            // By now index is the number of bosses. Testing for 0 first gives a raid without
            // bosses the mark 0 rather than 2.
            element[kDifficulties[d]] = cleared[d] == 0 ? 0 : (cleared[d] == index ? 2 : 1);
        }
        raids.append(element);
    }
    Json::Value progression;
    progression["raids"] = raids;
    return progression;
}

// The lists are parallel: position i of the completed ids belongs to position i of their
// timestamps, and likewise across the four criteria lists. Anything added to one must be added to
// its partners.
Json::Value SandboxData::Achievements(const Character& character) const {
    const Json::Value& entry = character.entry;
    Json::Value achievements;
    for (const char* member :
         {"achievementsCompleted", "achievementsCompletedTimestamp", "criteria", "criteriaQuantity",
          "criteriaTimestamp", "criteriaCreated"}) {
        // Creates every list up front, so a character without achievements still sends empty
        // arrays.
        achievements[member] = Json::Value(Json::arrayValue);
    }
    for (const Json::Value& done : entry["achievementsCompleted"]) {
        achievements["achievementsCompleted"].append(done[0]);
        achievements["achievementsCompletedTimestamp"].append(done[1]);
    }
    std::vector<std::tuple<int, Json::Int64, Json::Int64>> criteria;
    for (const Json::Value& criterion : entry["criteria"]) {
        criteria.emplace_back(criterion[0].asInt(), criterion[1].asInt64(), criterion[2].asInt64());
    }
    const Json::Value& keystone = entry["keystone"];
    // The keystone object maps criterion ids to quantities and has no times, so lastModified
    // stands in. Its keys must be decimal numbers, because std::stoi throws on other text.
    for (const std::string& id : keystone.getMemberNames()) {
        criteria.emplace_back(std::stoi(id), keystone[id].asInt64(),
                              entry["lastModified"].asInt64());
    }
    // Sorting whole tuples puts both sources in order of id, then quantity, then time, and keeps
    // each criterion's values together until they are split into the lists.
    std::sort(criteria.begin(), criteria.end());
    for (const auto& [id, quantity, stamp] : criteria) {
        achievements["criteria"].append(id);
        achievements["criteriaQuantity"].append(quantity);
        achievements["criteriaTimestamp"].append(stamp);
        achievements["criteriaCreated"].append(stamp);
    }
    return achievements;
}

// An unknown region gives nullopt, which the caller can tell apart from a document. A known one
// always has at least one realm to list.
std::optional<std::string> SandboxData::RealmStatus(std::string_view region) const {
    if (!HasRegion(region)) {
        return std::nullopt;
    }
    Json::Value document;
    document["realms"] = Json::Value(Json::arrayValue);
    for (const Realm& realm : realms_) {
        if (realm.region == region) {
            document["realms"].append(realm.status);
        }
    }
    return JsonText(document);
}

// Characters store only their thumbnail path, so the large picture's path is turned back into it:
// "12/34-profilemain.jpg" looks for "12/34-avatar.jpg". Other endings, and paths that belong to no
// character in the region, give null.
const std::string* SandboxData::Picture(std::string_view region, std::string_view path) const {
    constexpr std::string_view kSuffix = "profilemain.jpg";
    if (!path.ends_with(kSuffix)) {
        return nullptr;
    }
    const std::string thumbnail =
        std::string(path.substr(0, path.size() - kSuffix.size())) + "avatar.jpg";
    for (const Character& character : characters_) {
        if (character.region == region && character.entry["thumbnail"].asString() == thumbnail) {
            // The lookup needs no check because Load refuses a character whose picture it could
            // not read. The pointer leads into pictures_, so the bytes are not copied.
            return &pictures_.find(character.entry["picture"].asString())->second;
        }
    }
    return nullptr;
}

std::string SandboxData::NoticePage(int64_t stamp) const {
    return Filled(noticeTemplate_, {{"stamp", std::to_string(stamp)}});
}

// The address is escaped so that markup characters in it show up as text on the page.
std::string SandboxData::AddressPage(std::string_view address) const {
    return Filled(addressTemplate_, {{"address", HtmlEscaped(address)}});
}
