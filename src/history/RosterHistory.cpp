/*
 * Writes a computed RosterPeriod in two forms: flat rows of text cells and a nested JSON document.
 * Both walk RosterChanges::Measures() and take each value or change at the same index, so columns
 * and field names stay matched to their figures. A figure that is missing becomes an empty cell in
 * the rows and null in the JSON, never 0. The comparison itself is already done; only the defeated
 * bosses of each reading are worked out again, from its row.
 */
#include "history/RosterHistory.h"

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

// Takes the whole row from RowJson and adds what it lacks: the time taken and the defeated bosses
// of the followed difficulties.
Json::Value SnapshotJson(const std::optional<Snapshot>& snapshot) {
    if (!snapshot) {
        // A default Json::Value is null, so the field stays in the document for a character
        // without this reading.
        return {};
    }
    Json::Value json = RowJson::Row(snapshot->row);
    json["taken"] = RowJson::Time(snapshot->takenUtc);
    // The row has the other measures under the same names already.
    for (const RosterChanges::Measure& measure : RosterChanges::Measures()) {
        if (measure.kind == RosterChanges::Measure::Kind::BossesDefeated) {
            const auto value = RosterChanges::ValueOf(snapshot->row, measure);
            // The measure is a count held as a double; the cast makes the JSON show 7 rather than
            // 7.0.
            json[RosterChanges::Name(measure)] =
                value ? Json::Value(static_cast<int>(*value)) : Json::Value();
        }
    }
    return json;
}

// Bosses newly defeated, by raid and difficulty as the measures name them: "nighthold_heroic".
Json::Value NewKillsJson(const PeriodCharacter& character) {
    // Starts as an object so that it is written as one even if nothing is added. It covers every
    // difficulty, also those that Measures() leaves out, since Name() can name any pair of raid
    // and difficulty.
    Json::Value kills(Json::objectValue);
    for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
        for (size_t difficulty = 0; difficulty < BossTable::kDifficultyCount; ++difficulty) {
            const RosterChanges::Measure measure{RosterChanges::Measure::Kind::BossesDefeated,
                                                 static_cast<int>(raid),
                                                 static_cast<int>(difficulty)};
            kills[RosterChanges::Name(measure)] = character.newKills[raid][difficulty];
        }
    }
    return kills;
}

}  // namespace

QString UtcText(int64_t takenUtc) {
    // The conversion to UTC is what makes Qt::ISODate end in "Z"; a local time would be written
    // without any offset.
    return QDateTime::fromSecsSinceEpoch(takenUtc).toUTC().toString(Qt::ISODate);
}

QStringList HeaderCells() {
    // Must stay in step with Cells(): eight fixed columns, then a value and a change per measure,
    // then two closing columns. A column added to one needs its cell at the same place in the
    // other.
    QStringList cells{QStringLiteral("locale"),     QStringLiteral("realm_slug"),
                      QStringLiteral("realm"),      QStringLiteral("name"),
                      QStringLiteral("class"),      QStringLiteral("level"),
                      QStringLiteral("newest_utc"), QStringLiteral("older_utc")};
    for (const RosterChanges::Measure& measure : RosterChanges::Measures()) {
        const QString name = QString::fromStdString(RosterChanges::Name(measure));
        cells << name << name + QStringLiteral("_change");
    }
    return cells << QStringLiteral("days_unread") << QStringLiteral("read_in_newest_run");
}

QStringList Cells(const PeriodCharacter& character) {
    const CharacterRow& shown = character.Shown();
    // Decides the cells that only a stored reading can fill. Without one, class and level stay
    // empty even if the listed row holds them.
    const bool read = character.newest.has_value();
    QStringList cells{character.listed.locale,
                      character.listed.realmSlug,
                      shown.realmName,
                      character.listed.characterName,
                      read ? shown.className : QString(),
                      read ? shown.level : QString(),
                      read ? UtcText(character.newest->takenUtc) : QString(),
                      character.start ? UtcText(character.start->takenUtc) : QString()};
    const std::vector<RosterChanges::Measure>& measures = RosterChanges::Measures();
    // values and changes have one entry per measure, also for a character without history, so
    // indexing by the measure's position stays in range.
    for (size_t at = 0; at < measures.size(); ++at) {
        cells << ValueText(character.values[at], measures[at]);
        const auto& change = character.changes[at];
        cells << (change ? RosterChanges::DifferenceText(*change, measures[at]) : QString());
    }
    // Without history the last cell is empty rather than "false", which tells a character never
    // read from one that the newest run missed. The JSON document writes the flag as a boolean in
    // both cases, and there the null "newest" makes the distinction.
    return cells << (character.daysUnread ? QString::number(*character.daysUnread) : QString())
                 << (read ? QString::fromLatin1(character.readInNewestRun ? "true" : "false")
                          : QString());
}

Json::Value Document(const RosterPeriod& period) {
    Json::Value document(Json::objectValue);
    document["days"] = period.days ? Json::Value(*period.days) : Json::Value();
    Json::Value summary(Json::arrayValue);
    for (const QString& sentence : period.summary) {
        summary.append(sentence.toStdString());
    }
    document["summary"] = summary;
    Json::Value characters(Json::arrayValue);
    const std::vector<RosterChanges::Measure>& measures = RosterChanges::Measures();
    for (const PeriodCharacter& character : period.characters) {
        Json::Value json(Json::objectValue);
        json["locale"] = character.listed.locale.toStdString();
        json["realm_slug"] = character.listed.realmSlug.toStdString();
        json["realm"] = character.listed.realmName.toStdString();
        json["name"] = character.listed.characterName.toStdString();
        // The reading the change starts from is called older here, as in the column older_utc.
        json["newest"] = SnapshotJson(character.newest);
        json["older"] = SnapshotJson(character.start);
        Json::Value changes(Json::objectValue);
        // Each measure gets its field even without a change, so the set of names is the same for
        // all characters.
        for (size_t at = 0; at < measures.size(); ++at) {
            const auto& change = character.changes[at];
            changes[RosterChanges::Name(measures[at])] =
                change ? Json::Value(*change) : Json::Value();
        }
        json["changes"] = changes;
        json["new_kills"] = NewKillsJson(character);
        json["days_unread"] =
            character.daysUnread ? Json::Value(*character.daysUnread) : Json::Value();
        json["read_in_newest_run"] = character.readInNewestRun;
        characters.append(json);
    }
    document["characters"] = characters;
    return document;
}

}  // namespace RosterHistory
