#include "lists/ProfileToRow.h"

#include "service/JsonRead.h"
#include "service/JsonText.h"
#include "service/ProfileDocument.h"
#include "service/ReferenceTables.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>

namespace {

using JsonRead::Count;
using JsonRead::Element;
using JsonRead::Integer;
using JsonRead::Member;
using JsonRead::Text;

// Boss ids of the web API in the order in which a row keeps the bosses' kills: 0 to 6 the
// Emerald Nightmare, 7 to 9 the Trial of Valor, 10 to 19 the Nighthold.
constexpr std::array<int32_t, 20> kBossIds{
    103160, 111000, 105393, 100497, 102679, 113534, 103769, 115323, 114344, 93394,
    102263, 104415, 104288, 107699, 103685, 101002, 104528, 103758, 110965, 105503,
};

// The raids whose bosses the row keeps; the document lists every raid the game ever had.
constexpr std::array<int32_t, 3> kRaidIds{8026, 8025, 8440};

int BossIndex(int32_t bossId) {
    const auto* found = std::find(kBossIds.begin(), kBossIds.end(), bossId);
    return found == kBossIds.end() ? -1 : static_cast<int>(std::distance(kBossIds.begin(), found));
}

bool IsKeptRaid(int32_t raidId) {
    return std::find(kRaidIds.begin(), kRaidIds.end(), raidId) != kRaidIds.end();
}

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
        if (!IsKeptRaid(Integer(Member(raid, "id")))) {
            continue;
        }
        const Json::Value& bosses = Member(raid, "bosses");
        for (Json::ArrayIndex b = 0; b < Count(bosses); ++b) {
            const Json::Value& boss = Element(bosses, b);
            const int index = BossIndex(Integer(Member(boss, "id")));
            if (index < 0) {
                continue;
            }
            KillsAt(row, index) = {
                Integer(Member(boss, "lfrKills")), Integer(Member(boss, "normalKills")),
                Integer(Member(boss, "heroicKills")), Integer(Member(boss, "mythicKills"))};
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

    if (settings.only1Realm != 0) {
        row.specName = SelectedSpecName(root);
        FillRaidKills(root, row);
    }
    if (settings.checkKeystone != 0) {
        row.keystoneClears = ProfileDocument::KeystoneClearCounts(root);
    }
    return true;
}
