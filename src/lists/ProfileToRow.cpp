/*
 * Parses the profile answer and copies its values into the row, first the general texts and then,
 * after a short pause, the groups the settings ask for. Parsing comes before any assignment, which
 * is what keeps the row unchanged on failure. Kills and keystone clears are also marked in
 * row.read, so that later users such as RowJson can tell a count taken now from one left over.
 */
#include "lists/ProfileToRow.h"

#include "raid/BossTable.h"
#include "service/JsonRead.h"
#include "service/JsonText.h"
#include "service/ProfileDocument.h"
#include "service/ReferenceTables.h"

#include <chrono>

namespace {

using JsonRead::Count;
using JsonRead::Element;
using JsonRead::Integer;
using JsonRead::Member;
using JsonRead::Text;

QString SelectedSpecName(const Json::Value& root) {
    const Json::Value& talents = Member(root, "talents");
    QString name = QStringLiteral("???");
    for (Json::ArrayIndex i = 0; i < Count(talents); ++i) {
        const Json::Value& talent = Element(talents, i);
        if (JsonRead::Flag(Member(talent, "selected"))) {
            name = RowText(Text(Member(Member(talent, "spec"), "name")));
        }
    }
    return name;
}

void FillRaidKills(const Json::Value& root, CharacterRow& row) {
    const Json::Value& raids = Member(Member(root, "progression"), "raids");
    for (Json::ArrayIndex r = 0; r < Count(raids); ++r) {
        const Json::Value& raid = Element(raids, r);
        if (!BossTable::HoldsRaid(Integer(Member(raid, "id")))) {
            continue;
        }
        const Json::Value& bosses = Member(raid, "bosses");
        for (Json::ArrayIndex b = 0; b < Count(bosses); ++b) {
            const Json::Value& boss = Element(bosses, b);
            // Translates the service's boss id into the row's own index, which then serves both
            // KillsAt and the read mark. A negative result means the table has no such boss, and
            // must not reach either.
            const int index = BossTable::BossOfApiId(Integer(Member(boss, "id")));
            if (index < 0) {
                continue;
            }
            // The order must follow the fields of BossKills: lfr, normal, heroic, mythic. All four
            // are plain integers, so a swap would compile unnoticed.
            KillsAt(row, index) = {
                Integer(Member(boss, "lfrKills")), Integer(Member(boss, "normalKills")),
                Integer(Member(boss, "heroicKills")), Integer(Member(boss, "mythicKills"))};
            // Marked boss by boss: a boss absent from the answer keeps its earlier kills and gains
            // no mark here.
            row.read.SetBoss(index);
        }
    }
}

}  // namespace

bool FillRowFromProfile(std::string_view answer, CharacterRow& row, const Settings& settings,
                        const RequestPacing& pacing) {
    Json::Value root;
    if (!ParseJson(answer, root)) {
        return false;
    }
    row.lastUpdated = ProfileDocument::LastModifiedText(root);
    row.bestItemLevel = RowText(Text(Member(Member(root, "items"), "averageItemLevel")));
    row.level = RowText(Text(Member(root, "level")));
    // The page reading may have named them already, and that name stays.
    if (row.className.isEmpty()) {
        row.className =
            ReferenceTables::ClassName(static_cast<unsigned>(Integer(Member(root, "class"))));
    }
    if (row.raceName.isEmpty()) {
        row.raceName =
            ReferenceTables::RaceName(static_cast<unsigned>(Integer(Member(root, "race"))));
    }
    row.artifactLevel = ProfileDocument::ArtifactLevelText(root);
    row.equippedItemLevel = ProfileDocument::EquippedItemLevelText(root);

    // Many workers fill rows at once; a short pause spreads their work out.
    pacing.pause(std::chrono::milliseconds(10));

    // With this setting off, the specialisation and the kills stay as the row held them. Nothing
    // in this function clears row.read, so marks set earlier stay too.
    if (settings.only1Realm != 0) {
        row.specName = SelectedSpecName(root);
        FillRaidKills(root, row);
    }
    if (settings.checkKeystone != 0) {
        row.keystoneClears = ProfileDocument::KeystoneClearCounts(root);
        row.read.keystones = true;
    }
    return true;
}
