#include "lists/RowJson.h"

#include "raid/BossTable.h"

namespace RowJson {

namespace {

Json::Value String(const QString& text) {
    return Json::Value(text.toStdString());
}

Json::Value Count(int32_t count) {
    return count < 0 ? Json::Value() : Json::Value(count);
}

}  // namespace

Json::Value Number(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    bool whole = false;
    const int64_t integer = trimmed.toLongLong(&whole);
    if (whole) {
        return Json::Value(static_cast<Json::Int64>(integer));
    }
    bool number = false;
    const double value = trimmed.toDouble(&number);
    return number ? Json::Value(value) : String(text);
}

Json::Value Row(const CharacterRow& row) {
    Json::Value json(Json::objectValue);
    json["locale"] = String(row.locale);
    json["realm_slug"] = String(row.realmSlug);
    json["realm"] = String(row.realmName);
    json["name"] = String(row.characterName);
    json["level"] = Number(row.level);
    json["race"] = String(row.raceName);
    json["class"] = String(row.className);
    json["spec"] = String(row.specName);
    json["best_item_level"] = Number(row.bestItemLevel);
    json["equipped_item_level"] = Number(row.equippedItemLevel);
    json["artifact_level"] = Number(row.artifactLevel);
    json["last_updated"] = String(row.lastUpdated);
    Json::Value kills(Json::arrayValue);
    for (int boss = 0; boss < BossTable::kBossCount; ++boss) {
        const BossKills& counts = KillsAt(row, boss);
        Json::Value entry(Json::objectValue);
        entry["boss"] = BossTable::kBosses[static_cast<size_t>(boss)].searchedName;
        entry["lfr"] = Count(counts.lfr);
        entry["normal"] = Count(counts.normal);
        entry["heroic"] = Count(counts.heroic);
        entry["mythic"] = Count(counts.mythic);
        kills.append(entry);
    }
    json["kills"] = kills;
    Json::Value clears(Json::objectValue);
    clears["plus2"] = row.keystoneClears.plus2;
    clears["plus5"] = row.keystoneClears.plus5;
    clears["plus10"] = row.keystoneClears.plus10;
    clears["plus15"] = row.keystoneClears.plus15;
    json["keystone_clears"] = clears;
    return json;
}

}  // namespace RowJson
