/*
 * Builds the JSON form of a character row field by field. Number, Count, Mark and LastUpdated each
 * return a null value when there is nothing to report, so the keys are present in every row and an
 * unknown value stays distinct from a real 0. Row combines them, then walks the boss table raid by
 * raid to add the kills.
 */
#include "lists/RowJson.h"

#include "raid/BossTable.h"

#include <QDateTime>

namespace RowJson {

namespace {

// Korean time has had no daylight saving since 1988.
constexpr int kKoreanOffsetSeconds = 9 * 60 * 60;

Json::Value String(const QString& text) {
    return Json::Value(text.toStdString());
}

Json::Value IsoText(const QDateTime& moment) {
    // Qt writes no offset for a plain local time in this format. Fixing the moment to its own
    // offset first keeps the clock reading and adds the ending, such as "+09:00".
    return moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

}  // namespace

Json::Value LastUpdated(const QString& text) {
    // The three formats cannot be confused, since a text must match one completely: a text with
    // seconds fails both formats that stop at the minute.
    const QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (local.isValid()) {
        return IsoText(local);
    }
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy/MM/dd HH:mm")}) {
        QDateTime korean = QDateTime::fromString(text, format);
        if (korean.isValid()) {
            // This keeps the clock reading and only declares its offset, so "2026/12/08 19:00"
            // gives "2026-12-08T19:00:00+09:00" whatever the computer's time zone.
            korean.setOffsetFromUtc(kKoreanOffsetSeconds);
            return IsoText(korean);
        }
    }
    return {};
}

namespace {

// An error mark is the only text a number cell holds besides its number.
Json::Value Mark(const QString& text) {
    // The counterpart of Number: for a text that is not blank, exactly one of the two is filled,
    // so "artifact_level" and "mark" never both hold a value.
    if (text.trimmed().isEmpty() || FiniteNumber(text)) {
        return {};
    }
    return String(text);
}

Json::Value Count(int32_t count, bool read) {
    // Null has two causes: the run did not read the count, or the source had none and it is still
    // -1. A count of 0 that was read stays 0.
    return !read || count < 0 ? Json::Value() : Json::Value(count);
}

}  // namespace

Json::Value Number(const QString& text) {
    const auto value = FiniteNumber(text);
    if (!value) {
        return {};
    }
    bool whole = false;
    // Whole numbers are written as integers: "865" gives 865, while "865.5" fails this conversion
    // and is written from the floating-point value.
    const int64_t integer = text.trimmed().toLongLong(&whole);
    return whole ? Json::Value(static_cast<Json::Int64>(integer)) : Json::Value(*value);
}

Json::Value Time(int64_t utc) {
    return IsoText(QDateTime::fromSecsSinceEpoch(utc));
}

void AddKeystones(const KeystoneClears& clears, bool read, Json::Value& json) {
    json["keystone_plus2"] = Count(clears.plus2, read);
    json["keystone_plus5"] = Count(clears.plus5, read);
    json["keystone_plus10"] = Count(clears.plus10, read);
    json["keystone_plus15"] = Count(clears.plus15, read);
}

Json::Value Boss(const QString& name, const BossKills& kills, bool read) {
    Json::Value boss(Json::objectValue);
    boss["name"] = String(name);
    for (size_t difficulty = 0; difficulty < BossTable::kDifficultyCount; ++difficulty) {
        // Key and count are taken from two tables at the same position, so both must list the
        // difficulties in the same order.
        boss[BossTable::kDifficultyKeys[difficulty]] =
            Count(kills.*BossTable::kDifficultyCounts[difficulty], read);
    }
    return boss;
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
    json["mark"] = Mark(row.artifactLevel);
    json["last_updated"] = LastUpdated(row.lastUpdated);
    AddKeystones(row.keystoneClears, row.read.keystones, json);
    Json::Value raids(Json::arrayValue);
    for (const BossTable::Raid& raid : BossTable::kRaids) {
        Json::Value entry(Json::objectValue);
        entry["raid"] = raid.key;
        entry["name"] = raid.name;
        Json::Value bosses(Json::arrayValue);
        // A raid's bosses are one run of indexes: first 7 and count 3 cover 7, 8 and 9. The same
        // index picks the name, the kills and the read mark, so all three must keep the table's
        // order.
        for (int boss = raid.firstBoss; boss < raid.firstBoss + raid.bossCount; ++boss) {
            bosses.append(
                Boss(QString::fromUtf8(BossTable::kBosses[static_cast<size_t>(boss)].searchedName),
                     KillsAt(row, boss), row.read.Boss(boss)));
        }
        entry["bosses"] = bosses;
        raids.append(entry);
    }
    json["raids"] = raids;
    return json;
}

}  // namespace RowJson
