/*
 * Writes a roster's period out once, in the constructor, as a grid of finished cells; display and
 * sorting then read the stored text, numbers and tones and do not return to the period. One static
 * column list drives this: its order gives the column indexes, and each entry's kind and measure
 * tell CellOf what to take from a character. Sorting moves no row but returns row indexes, so At
 * and NameColours take list-order rows whatever the view shows.
 */
#include "history/WeeklyTable.h"

#include "history/HistoryTexts.h"
#include "history/WeeklyTexts.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/ShownText.h"

#include <algorithm>
#include <cmath>

namespace {

using RosterChanges::Measure;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString ListHeader(int column) {
    return Text(ListColumns::kColumns[static_cast<size_t>(column)].header);
}

// The keystone levels the clears count from, as Measures() orders them.
constexpr std::array<int, RosterChanges::kKeystoneLevels> kKeystoneLevels{2, 5, 10, 15};
// The difficulties a raid leader follows.
constexpr std::array<int, 2> kDifficulties{2, 3};

// The measure counts for the kinds Value, Change, Bosses and Keystones; Name, Realm and LastRead
// get an empty one that CellOf does not use.
struct Column {
    enum class Kind { Name, Realm, Value, Change, Bosses, Keystones, LastRead };
    Kind kind;
    Measure measure = RosterChanges::kEquippedItemLevel;
    QString header;
};

// Built on the first call and kept until the program ends, so the reference stays valid. The name
// has to stay first, since kNameColumn is 0.
const std::vector<Column>& Columns() {
    static const std::vector<Column> columns = [] {
        std::vector<Column> all{
            {Column::Kind::Name, {}, ListHeader(ListColumns::kCharacter)},
            {Column::Kind::Realm, {}, ListHeader(ListColumns::kRealm)},
        };
        const std::pair<Measure, int> levels[] = {
            {RosterChanges::kBestItemLevel, ListColumns::kBestItemLevel},
            {RosterChanges::kEquippedItemLevel, ListColumns::kEquippedItemLevel},
            {RosterChanges::kArtifactLevel, ListColumns::kArtifactLevel},
        };
        // Each level is followed at once by its change, so the three measures take columns 2 to 7.
        for (const auto& [measure, listColumn] : levels) {
            all.push_back({Column::Kind::Value, measure, ListHeader(listColumn)});
            all.push_back({Column::Kind::Change, measure, Text(HistoryTexts::kChange)});
        }
        for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
            for (const int difficulty : kDifficulties) {
                all.push_back(
                    {Column::Kind::Bosses,
                     {Measure::Kind::BossesDefeated, static_cast<int>(raid), difficulty},
                     Text(WeeklyTexts::kTwoLineHeader)
                         .arg(Text(BossTable::kRaids[raid].name),
                              Text(BossTable::kDifficultyNames[static_cast<size_t>(difficulty)]))});
            }
        }
        // Keystone() takes the position in the list, not the keystone level: position 2 is headed
        // "10+". Both lists therefore have to keep the same order.
        for (int keystone = 0; keystone < RosterChanges::kKeystoneLevels; ++keystone) {
            all.push_back({Column::Kind::Keystones, RosterChanges::Keystone(keystone),
                           Text(WeeklyTexts::kTwoLineHeader)
                               .arg(Text(HistoryTexts::kKeystones),
                                    Text(WeeklyTexts::kKeystoneLevel)
                                        .arg(kKeystoneLevels[static_cast<size_t>(keystone)]))});
        }
        all.push_back({Column::Kind::LastRead, {}, Text(HistoryTexts::kLastRead)});
        return all;
    }();
    return columns;
}

QString ValueText(double value, const Measure& measure) {
    return RosterChanges::HasDecimals(measure) ? QString::asprintf("%.2f", value)
                                               : QString::asprintf("%.0f", value);
}

// Less than what the value is written with is no change.
WeeklyTable::Tone ToneOf(double change, const Measure& measure) {
    // With decimals a change of 0.004 stays Plain and 0.005 is Up; in whole numbers 0.4 stays
    // Plain and -1 is Down.
    const double least = RosterChanges::HasDecimals(measure) ? 0.005 : 0.5;
    if (change >= least) {
        return WeeklyTable::Tone::Up;
    }
    return change <= -least ? WeeklyTable::Tone::Down : WeeklyTable::Tone::Plain;
}

// A count with what the period added to it: "8/10 (+2)", "35 (+4)".
WeeklyTable::Cell Counted(std::optional<double> value, QString text, std::optional<double> added,
                          const Measure& measure) {
    // The number stays the bare count, so "8/10 (+2)" sorts as 8 and the mark has no say in the
    // order.
    WeeklyTable::Cell cell{std::move(text), value, WeeklyTable::Tone::Plain};
    // Without a count, without a known addition, or with one too small to show, the cell keeps its
    // plain text and tone; an addition of 0 thus writes no mark.
    if (value && added && ToneOf(*added, measure) != WeeklyTable::Tone::Plain) {
        cell.text = Text(HistoryTexts::kNamedMark)
                        .arg(cell.text, RosterChanges::DifferenceText(*added, measure));
        cell.tone = ToneOf(*added, measure);
    }
    return cell;
}

// Name and realm carry no number, as they sort by text. For the other kinds a missing value leaves
// the number empty, which is how Sorted knows to put the row last.
WeeklyTable::Cell CellOf(const RosterPeriod& period, const PeriodCharacter& character,
                         const Column& column) {
    const Measure& measure = column.measure;
    switch (column.kind) {
        case Column::Kind::Name:
            return {ShownText(character.listed.characterName), std::nullopt};
        case Column::Kind::Realm:
            return {ShownText(character.listed.realmName), std::nullopt};
        case Column::Kind::Value: {
            const auto value = character.Value(measure);
            return {value ? ValueText(*value, measure) : QString(), value};
        }
        case Column::Kind::Change: {
            const auto change = character.Change(measure);
            if (!change) {
                return {};
            }
            return {RosterChanges::DifferenceText(*change, measure), change,
                    ToneOf(*change, measure)};
        }
        case Column::Kind::Bosses: {
            const auto raid = static_cast<size_t>(measure.raid);
            const auto difficulty = static_cast<size_t>(measure.difficulty);
            // No count gives a blank cell instead of a 0, so that an unknown raid is not taken for
            // one without a kill.
            const std::optional<int> defeated = character.defeated[raid][difficulty];
            if (!defeated) {
                return {};
            }
            return Counted(*defeated,
                           Text(WeeklyTexts::kBossesDefeated)
                               .arg(*defeated)
                               .arg(BossTable::kRaids[raid].bossCount),
                           character.newKills[raid][difficulty], measure);
        }
        case Column::Kind::Keystones: {
            const auto value = character.Value(measure);
            return Counted(value, value ? ValueText(*value, measure) : QString(),
                           character.Change(measure), measure);
        }
        // The number is the moment itself, so the column sorts by time however TimeText writes it.
        case Column::Kind::LastRead: {
            WeeklyTable::Cell cell;
            if (character.newest) {
                cell.text = period.TimeText(character.newest->takenUtc);
                cell.number = static_cast<double>(character.newest->takenUtc);
            }
            // A stale character without any reading shows the mark alone and has no number, so it
            // sorts last although its cell has text.
            if (character.Stale()) {
                const QString mark = character.StaleMark();
                cell.text = cell.text.isEmpty()
                                ? mark
                                : Text(HistoryTexts::kNamedMark).arg(cell.text, mark);
                cell.tone = WeeklyTable::Tone::Stale;
            }
            return cell;
        }
    }
    // Each case above returns, so this is reached only by a value outside the enum.
    return {};
}

}  // namespace

int WeeklyTable::ColumnCount() {
    return static_cast<int>(Columns().size());
}

// The column must lie from 0 to ColumnCount() - 1; the index is not checked.
QString WeeklyTable::Header(int column) {
    return Columns()[static_cast<size_t>(column)].header;
}

// Both vectors get one entry per character in the period's order, so a row number is also the
// character's index in the period. The model's CharacterAt relies on that.
WeeklyTable::WeeklyTable(const RosterPeriod& period) {
    for (const PeriodCharacter& character : period.characters) {
        std::vector<Cell>& row = rows_.emplace_back();
        for (const Column& column : Columns()) {
            row.push_back(CellOf(period, character, column));
        }
        colours_.push_back(ColoursForDescription(DescriptionCell(character.Shown())));
    }
}

const WeeklyTable::Cell& WeeklyTable::At(int row, int column) const {
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

std::vector<size_t> WeeklyTable::Sorted(int column, bool ascending) const {
    std::vector<size_t> order(rows_.size());
    for (size_t row = 0; row < order.size(); ++row) {
        order[row] = row;
    }
    // This has to come before the column is used as an index below.
    if (column < 0) {
        return order;
    }
    const auto cell = [this, column](size_t row) -> const Cell& {
        return rows_[row][static_cast<size_t>(column)];
    };
    const Column::Kind kind = Columns()[static_cast<size_t>(column)].kind;
    const bool byText = kind == Column::Kind::Name || kind == Column::Kind::Realm;
    // A column sorted by number goes by the number alone, even where the cell shows some text.
    const auto empty = [&](size_t row) {
        return byText ? cell(row).text.isEmpty() : !cell(row).number.has_value();
    };
    // Negative, zero or positive as a comes before, with or after b ascending.
    const auto compare = [&](size_t a, size_t b) {
        if (byText) {
            return cell(a).text.compare(cell(b).text);
        }
        // Both numbers exist here, because the sort below settles rows without one before it calls
        // compare.
        const double one = *cell(a).number;
        const double other = *cell(b).number;
        // Gives 1, 0 or -1. Subtracting and cutting to an int would make 900.25 and 900.75 equal.
        return (one > other) - (one < other);
    };
    // Stability keeps equal rows in list order. Descending turns the comparison round instead of
    // reversing the result, which would reverse equal rows too.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (empty(a) || empty(b)) {
            // A row with a value goes before an empty one in both directions. Two empty rows give
            // false either way round, which makes them equal, as the sort's strict ordering
            // requires.
            return !empty(a);
        }
        return ascending ? compare(a, b) < 0 : compare(a, b) > 0;
    });
    return order;
}
