/*
 * Fills a CharacterDetail in two stages: first from the list row, which supplies provisional texts
 * and the locale, then from the profile document, which overwrites what it covers. ParseProfile
 * refuses a bad document before its first assignment and afterwards walks the JSON member by
 * member. Talents and raids go through small readers that build fresh values, so nothing of an
 * earlier read is left over.
 */
#include "detail/CharacterDetail.h"

#include "service/JsonRead.h"
#include "service/JsonText.h"
#include "service/ProfileDocument.h"
#include "service/ReferenceTables.h"

#include <algorithm>

namespace {

using JsonRead::Count;
using JsonRead::Element;
using JsonRead::Flag;
using JsonRead::Integer;
using JsonRead::Member;

// Every text of the document ends up in a label or an address: a line's worth is all it gets.
QString LineText(const Json::Value& value) {
    return RowText(JsonRead::Text(value));
}

// Reads one specialisation. A class code inside the talent itself wins; otherwise the one at the
// document's root is used.
TalentEntry ReadTalent(const Json::Value& element, const Json::Value& root) {
    const Json::Value& spec = Member(element, "spec");
    // The service sends the class code once for the whole character, beside the talents.
    const Json::Value& ownClass = Member(element, "calcClass");
    TalentEntry entry;
    entry.selected = Flag(Member(element, "selected")) ? 1 : 0;
    entry.classCode = LineText(ownClass.isNull() ? Member(root, "calcClass") : ownClass);
    entry.specCode = LineText(Member(element, "calcSpec"));
    entry.talentCode = LineText(Member(element, "calcTalent"));
    entry.specName = LineText(Member(spec, "name"));
    entry.specRole = LineText(Member(spec, "role"));
    return entry;
}

BossKills ReadKills(const Json::Value& boss) {
    return {Integer(Member(boss, "lfrKills")), Integer(Member(boss, "normalKills")),
            Integer(Member(boss, "heroicKills")), Integer(Member(boss, "mythicKills"))};
}

// Keeps document order and stops at the limits: of 120 raids the first 100 are read, and of 50
// bosses in one raid the first 40.
std::vector<DetailRaid> ReadRaids(const Json::Value& root) {
    const Json::Value& raids = Member(Member(root, "progression"), "raids");
    std::vector<DetailRaid> read;
    // Capped before reserve, so a huge array in the document cannot decide how much memory is set
    // aside.
    const Json::ArrayIndex raidCount = std::min<Json::ArrayIndex>(Count(raids), kMostRaids);
    read.reserve(raidCount);
    for (Json::ArrayIndex r = 0; r < raidCount; ++r) {
        const Json::Value& raid = Element(raids, r);
        const Json::Value& bosses = Member(raid, "bosses");
        DetailRaid& kept = read.emplace_back();
        kept.name = LineText(Member(raid, "name"));
        const Json::ArrayIndex bossCount =
            std::min<Json::ArrayIndex>(Count(bosses), kMostBossesPerRaid);
        kept.bosses.reserve(bossCount);
        for (Json::ArrayIndex b = 0; b < bossCount; ++b) {
            const Json::Value& boss = Element(bosses, b);
            kept.bosses.push_back({LineText(Member(boss, "name")), ReadKills(boss)});
        }
    }
    return read;
}

}  // namespace

// The locale is set here and left alone by ParseProfile, so it survives the reading of the
// document. Fields the row does not cover keep what they held.
void CopyFromRow(const CharacterRow& row, CharacterDetail& detail) {
    detail.lastModified = row.lastUpdated;
    detail.locale = row.locale;
    detail.realm = row.realmName;
    detail.name = row.characterName;
    detail.level = row.level;
    detail.averageItemLevel = row.bestItemLevel;
    detail.equippedItemLevel = row.equippedItemLevel;
    detail.artifactLevel = row.artifactLevel;
    detail.keystoneClears = row.keystoneClears;
}

bool ParseProfile(std::string_view document, CharacterDetail& detail) {
    Json::Value root;
    // Must stay ahead of the first assignment: a refused document then leaves the caller's texts
    // as they were.
    if (!ParseJson(document, root) || !root.isObject()) {
        return false;
    }

    detail.lastModified = ProfileDocument::LastModifiedText(root);
    detail.level = LineText(Member(root, "level"));
    detail.raceName =
        ReferenceTables::RaceName(static_cast<unsigned>(Integer(Member(root, "race"))));
    detail.className =
        ReferenceTables::ClassName(static_cast<unsigned>(Integer(Member(root, "class"))));
    detail.name = LineText(Member(root, "name"));
    detail.realm = LineText(Member(root, "realm"));
    detail.achievementPoints = LineText(Member(root, "achievementPoints"));
    detail.battlegroup = LineText(Member(root, "battlegroup"));
    detail.honorableKills = LineText(Member(root, "totalHonorableKills"));
    detail.thumbnail = LineText(Member(root, "thumbnail"));

    const Json::Value& stats = Member(root, "stats");
    // The index serves both as the place in kStatMembers and as the Stat value, so both lists must
    // keep the same order: 5 is "crit" and Stat::Crit. The static_assert checks only their length.
    for (size_t i = 0; i < kStatMembers.size(); ++i) {
        detail.stats[i] = LineText(Member(stats, kStatMembers[i]));
    }

    detail.hasOffHand = ProfileDocument::HasOffHand(root) ? 1 : 0;
    detail.artifactLevel = ProfileDocument::ArtifactLevelText(root);
    detail.averageItemLevel =
        QString::number(Integer(Member(Member(root, "items"), "averageItemLevel")));
    detail.equippedItemLevel = ProfileDocument::EquippedItemLevelText(root);

    const Json::Value& talents = Member(root, "talents");
    // Writes all four slots. With two talents in the document, slots 2 and 3 are reset to empty
    // entries, and their empty specName makes the report skip them.
    for (Json::ArrayIndex i = 0; i < kTalentEntries; ++i) {
        detail.talents[i] =
            i < Count(talents) ? ReadTalent(Element(talents, i), root) : TalentEntry{};
    }

    detail.raids = ReadRaids(root);
    detail.keystoneClears = ProfileDocument::KeystoneClearCounts(root);
    return true;
}
