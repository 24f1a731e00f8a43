#include "history/RosterHistory.h"

#include "history/HistoryStore.h"
#include "lists/RowJson.h"

#include <QDateTime>

namespace RosterHistory {

namespace {

QString ValueText(const std::optional<double>& value, const RosterChanges::Measure& measure) {
    if (!value) {
        return {};
    }
    return RosterChanges::HasDecimals(measure) ? QString::asprintf("%.2f", *value)
                                               : QString::asprintf("%.0f", *value);
}

Json::Value SnapshotJson(const std::optional<Snapshot>& snapshot) {
    if (!snapshot) {
        return {};
    }
    Json::Value json = RowJson::Row(snapshot->row);
    json["taken"] = RowJson::Time(snapshot->takenUtc);
    // The row has the other measures under the same names already.
    for (const RosterChanges::Measure& measure : RosterChanges::Measures()) {
        if (measure.kind == RosterChanges::Measure::Kind::BossesDefeated) {
            const auto value = RosterChanges::ValueOf(snapshot->row, measure);
            json[RosterChanges::Name(measure)] =
                value ? Json::Value(static_cast<int>(*value)) : Json::Value();
        }
    }
    return json;
}

}  // namespace

std::optional<std::vector<Line>> Read(HistoryStore& store, const std::vector<CharacterRow>& listed,
                                      int days) {
    std::vector<CharacterKey> keys;
    for (const CharacterRow& row : listed) {
        keys.push_back(KeyOf(row));
    }
    auto roster = store.Roster(keys);
    if (!roster) {
        return std::nullopt;
    }
    std::vector<Line> lines;
    for (size_t at = 0; at < listed.size(); ++at) {
        Line& line = lines.emplace_back();
        line.listed = listed[at];
        line.change = RosterChanges::ChangeOver((*roster)[at], days);
        line.snapshots = std::move((*roster)[at]);
    }
    return lines;
}

QString UtcText(int64_t takenUtc) {
    return QDateTime::fromSecsSinceEpoch(takenUtc).toUTC().toString(Qt::ISODate);
}

QStringList HeaderCells() {
    QStringList cells{QStringLiteral("locale"),     QStringLiteral("realm_slug"),
                      QStringLiteral("realm"),      QStringLiteral("name"),
                      QStringLiteral("class"),      QStringLiteral("level"),
                      QStringLiteral("newest_utc"), QStringLiteral("older_utc")};
    for (const RosterChanges::Measure& measure : RosterChanges::Measures()) {
        const QString name = QString::fromStdString(RosterChanges::Name(measure));
        cells << name << name + QStringLiteral("_change");
    }
    return cells;
}

QStringList Cells(const Line& line) {
    const RosterChanges::Change& change = line.change;
    const CharacterRow& shown = change.newest ? change.newest->row : line.listed;
    QStringList cells{line.listed.locale,
                      line.listed.realmSlug,
                      shown.realmName,
                      line.listed.characterName,
                      change.newest ? shown.className : QString(),
                      change.newest ? shown.level : QString(),
                      change.newest ? UtcText(change.newest->takenUtc) : QString(),
                      change.older ? UtcText(change.older->takenUtc) : QString()};
    const std::vector<RosterChanges::Measure>& measures = RosterChanges::Measures();
    for (size_t at = 0; at < measures.size(); ++at) {
        const RosterChanges::Measure& measure = measures[at];
        cells << (change.newest ? ValueText(RosterChanges::ValueOf(shown, measure), measure)
                                : QString());
        const auto& difference = change.differences[at];
        cells << (difference ? RosterChanges::DifferenceText(*difference, measure) : QString());
    }
    return cells;
}

Json::Value Document(const std::vector<Line>& lines, int days) {
    Json::Value document(Json::objectValue);
    document["days"] = days;
    Json::Value characters(Json::arrayValue);
    for (const Line& line : lines) {
        Json::Value character(Json::objectValue);
        character["locale"] = line.listed.locale.toStdString();
        character["realm_slug"] = line.listed.realmSlug.toStdString();
        character["realm"] = line.listed.realmName.toStdString();
        character["name"] = line.listed.characterName.toStdString();
        character["newest"] = SnapshotJson(line.change.newest);
        character["older"] = SnapshotJson(line.change.older);
        Json::Value changes(Json::objectValue);
        const std::vector<RosterChanges::Measure>& measures = RosterChanges::Measures();
        for (size_t at = 0; at < measures.size(); ++at) {
            const auto& difference = line.change.differences[at];
            changes[RosterChanges::Name(measures[at])] =
                difference ? Json::Value(*difference) : Json::Value();
        }
        character["changes"] = changes;
        characters.append(character);
    }
    document["characters"] = characters;
    return document;
}

}  // namespace RosterHistory
