/*
 * Compares each roster character's newest stored reading with one from the start of a period, and
 * derives the rankings, summary sentences and charts from that. Read fetches the snapshots and
 * hands them to Compute, which finds the roster's newest run, counts the period's local calendar
 * days back from it and builds every character. Gather then fills the lists that Summary puts into
 * words, so it has to run first, and LayOutCharts comes last. The lists name characters by their
 * index in the roster, so the characters must not be reordered once Gather has run.
 */
#include "history/RosterPeriod.h"

#include "history/ChartTexts.h"
#include "history/HistoryClock.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "lists/ClassColours.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/ShownText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using RosterChanges::Measure;

// Times a store could hold beyond any calendar are taken at its reach, so that day numbers
// stay whole and their differences small.
constexpr int64_t kFarthestSeconds = 10'000'000'000'000;
// Item levels are read with two decimals: closer than half a hundredth is no change.
constexpr double kSameLevel = 0.005;

int64_t Clamped(int64_t utc) {
    return std::clamp(utc, -kFarthestSeconds, kFarthestSeconds);
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString Header(int column) {
    return Text(ListColumns::kColumns[static_cast<size_t>(column)].header);
}

// Matches on every field, so a measure that the list does not hold, such as a raid on difficulty
// 0, gives none.
std::optional<size_t> IndexOf(const Measure& measure) {
    const std::vector<Measure>& measures = RosterChanges::Measures();
    const auto found = std::find(measures.begin(), measures.end(), measure);
    if (found == measures.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(found - measures.begin());
}

// Dereferenced unchecked because the list always holds the equipped item level. It serves as the
// index into every character's values and changes.
const size_t kEquipped = *IndexOf(RosterChanges::kEquippedItemLevel);

// Bosses of the raid defeated at the end and not at the start, each read at both.
int NewKills(const CharacterRow& start, const CharacterRow& end, int raid, int difficulty) {
    const BossTable::Raid& table = BossTable::kRaids[static_cast<size_t>(raid)];
    const auto count = BossTable::kDifficultyCounts[static_cast<size_t>(difficulty)];
    int kills = 0;
    for (int boss = table.firstBoss; boss < table.firstBoss + table.bossCount; ++boss) {
        // Counts bosses, not kills: going from 0 to 3 kills adds one. A boss unread at either end
        // adds nothing, since an unknown start could hide an earlier kill.
        if (start.read.Boss(boss) && end.read.Boss(boss) && KillsAt(start, boss).*count == 0 &&
            KillsAt(end, boss).*count > 0) {
            ++kills;
        }
    }
    return kills;
}

ChartColour ColourOf(const CharacterRow& row) {
    const LineColours colours = ColoursForDescription(DescriptionCell(row));
    return {colours.red, colours.green, colours.blue};
}

// The character over the period: firstDay is its first local date (none: everything), and a
// reading from currentDay on counts as read within it.
PeriodCharacter Character(const CharacterRow& listed, const std::vector<Snapshot>& snapshots,
                          const QTimeZone& zone, int64_t newestRun, std::optional<int64_t> firstDay,
                          int64_t currentDay) {
    PeriodCharacter character;
    character.listed = listed;
    const std::vector<Measure>& measures = RosterChanges::Measures();
    // Sized before the return for an empty history, because Gather and the outputs index both by
    // measure for every character.
    character.values.resize(measures.size());
    character.changes.resize(measures.size());
    if (snapshots.empty()) {
        character.colour = ColourOf(listed);
        return character;
    }
    // Relies on the snapshots coming oldest first, as the store returns them.
    const Snapshot& newest = snapshots.back();
    character.newest = newest;
    character.colour = ColourOf(newest.row);
    const int64_t newestDay = LocalDay(Clamped(newest.takenUtc), zone);
    const int64_t runDay = LocalDay(newestRun, zone);
    // Counts calendar dates, not spans of 24 hours: a reading at 23:50 before a run at 00:10 is
    // one day unread. It is not negative, as newestRun is the latest time over all characters.
    character.daysUnread = static_cast<int>(runDay - newestDay);
    // Characters of one run may carry different times, so a reading up to kSameRunSeconds before
    // the newest one still belongs to that run.
    character.readInNewestRun = Clamped(newest.takenUtc) >= newestRun - kSameRunSeconds;
    // With everything stored, the change starts from the oldest reading. A lone snapshot gives no
    // start, as it would be compared with itself.
    if (!firstDay) {
        if (snapshots.size() > 1) {
            character.start = snapshots.front();
        }
    } else if (newestDay >= currentDay) {
        // Looks back from the second newest reading for the latest one dated firstDay or earlier.
        // If firstDay is the 13th and the older readings are from the 18th, 14th, 12th and 9th,
        // the 12th is taken. When the history begins after firstDay no start is set and the
        // character has no changes. The same holds for a newest reading before currentDay, which
        // never gets here: its old difference would otherwise pass for one made within the period.
        for (auto older = snapshots.rbegin() + 1; older != snapshots.rend(); ++older) {
            if (LocalDay(Clamped(older->takenUtc), zone) <= *firstDay) {
                character.start = *older;
                break;
            }
        }
    }

    for (size_t at = 0; at < measures.size(); ++at) {
        character.values[at] = RosterChanges::ValueOf(newest.row, measures[at]);
        // A change needs a value at both ends; a measure missing from either reading stays without
        // one instead of being counted from 0.
        if (character.start && character.values[at]) {
            if (const auto then = RosterChanges::ValueOf(character.start->row, measures[at])) {
                character.changes[at] = *character.values[at] - *then;
            }
        }
    }
    // Covers every difficulty of the boss table, while the measures above hold only the followed
    // ones.
    for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
        for (int difficulty = 0; difficulty < BossTable::kDifficultyCount; ++difficulty) {
            const auto defeated = RosterChanges::ValueOf(
                newest.row, {Measure::Kind::BossesDefeated, static_cast<int>(raid), difficulty});
            if (defeated) {
                character.defeated[raid][static_cast<size_t>(difficulty)] =
                    static_cast<int>(*defeated);
            }
            if (character.start) {
                character.newKills[raid][static_cast<size_t>(difficulty)] =
                    NewKills(character.start->row, newest.row, static_cast<int>(raid), difficulty);
            }
        }
    }
    // The chart's points come from all snapshots passed in, including the one before the period
    // that a change may start from. A reading without an equipped level leaves no point.
    for (const Snapshot& snapshot : snapshots) {
        if (const auto value =
                RosterChanges::ValueOf(snapshot.row, RosterChanges::kEquippedItemLevel)) {
            character.equipped.push_back({snapshot.takenUtc, *value});
        }
    }
    return character;
}

QString Level(double value) {
    return QString::asprintf("%.2f", value);
}

QString Name(const PeriodCharacter& character) {
    return ShownText(character.listed.characterName);
}

// The character must have an equipped change. Gather puts only such characters into gainers and
// losers, the lists this is used for.
QString EquippedChange(const PeriodCharacter& character) {
    return RosterChanges::DifferenceText(*character.changes[kEquipped],
                                         RosterChanges::kEquippedItemLevel);
}

// Puts a gathered period into sentences, in a fixed order and leaving out those with nothing to
// tell. It keeps a reference, so the period must outlive it, and Sentences() moves its result out,
// so it is called once per object.
class Summary {
public:
    explicit Summary(const RosterPeriod& period) : period_(period) {}

    QStringList Sentences() {
        if (!period_.newestRunUtc) {
            return {Text(HistoryTexts::kNoHistory)};
        }
        Average();
        Named(HistoryTexts::kGainers, period_.gainers, [](const PeriodCharacter& character) {
            return Text(HistoryTexts::kNamedFigure).arg(Name(character), EquippedChange(character));
        });
        Named(HistoryTexts::kLosers, period_.losers, [](const PeriodCharacter& character) {
            return Text(HistoryTexts::kNamedFigure).arg(Name(character), EquippedChange(character));
        });
        Named(HistoryTexts::kStayed, period_.stayed, Name);
        Named(HistoryTexts::kNotInNewestRun, period_.notInNewestRun,
              [](const PeriodCharacter& character) {
                  // The mark is empty for a character last read earlier on the newest run's own
                  // date: the run missed it, yet no full day went by. Its bare name is listed
                  // then, without empty brackets.
                  const QString mark = character.StaleMark();
                  return mark.isEmpty() ? Name(character)
                                        : Text(HistoryTexts::kNamedMark).arg(Name(character), mark);
              });
        NewKills();
        if (period_.minimumItemLevel) {
            // Up to ten significant digits without trailing zeros: 900 is written "900" and 897.5
            // is written "897.5".
            const QString caption = Text(HistoryTexts::kBelowMinimum)
                                        .arg(Header(ListColumns::kEquippedItemLevel),
                                             QString::number(*period_.minimumItemLevel, 'g', 10));
            Named(caption, period_.belowMinimum, [](const PeriodCharacter& character) {
                // Only characters with an equipped level get into belowMinimum, so the value is
                // there.
                return Text(HistoryTexts::kNamedFigure)
                    .arg(Name(character), Level(*character.values[kEquipped]));
            });
        }
        return std::move(sentences_);
    }

private:
    void Add(const QString& caption, const QStringList& items) {
        if (!items.isEmpty()) {
            // Both texts go in through one arg call. With chained calls, a "%2" inside the first
            // text would be taken for a placeholder.
            sentences_ << Text(HistoryTexts::kSentence)
                              .arg(caption, items.join(Text(HistoryTexts::kItemSeparator)));
        }
    }

    template <typename Item>
    void Named(const QString& caption, const std::vector<size_t>& who, Item item) {
        QStringList items;
        for (const size_t index : who) {
            items << item(period_.characters[index]);
        }
        Add(caption, items);
    }

    template <typename Item>
    void Named(const char* caption, const std::vector<size_t>& who, Item item) {
        Named(Text(caption), who, item);
    }

    void Average() {
        if (!period_.averageEquipped) {
            return;
        }
        QString figure = Level(*period_.averageEquipped);
        if (period_.averageChange) {
            figure =
                Text(HistoryTexts::kNamedMark)
                    .arg(figure, RosterChanges::DifferenceText(*period_.averageChange,
                                                               RosterChanges::kEquippedItemLevel));
        }
        Add(Text(ChartTexts::kAverage) + u' ' + Header(ListColumns::kEquippedItemLevel), {figure});
    }

    // The difficulties the history follows, as its measures name them.
    void NewKills() {
        QStringList items;
        for (const Measure& measure : RosterChanges::Measures()) {
            if (measure.kind != Measure::Kind::BossesDefeated) {
                continue;
            }
            const auto raid = static_cast<size_t>(measure.raid);
            const auto difficulty = static_cast<size_t>(measure.difficulty);
            // A sum over characters, so the same boss counts once for each character that newly
            // defeated it. Two characters with 2 and 1 new bosses give +3, followed by both names.
            const int kills = period_.newKills[raid][difficulty];
            if (kills == 0) {
                continue;
            }
            QStringList who;
            for (const PeriodCharacter& character : period_.characters) {
                if (character.newKills[raid][difficulty] > 0) {
                    who << Name(character);
                }
            }
            items << Text(HistoryTexts::kNewKillsOf)
                         .arg(Text(BossTable::kRaids[raid].name),
                              Text(BossTable::kDifficultyNames[difficulty]), QString::number(kills),
                              who.join(Text(HistoryTexts::kItemSeparator)));
        }
        Add(Text(HistoryTexts::kNewKills), items);
    }

    const RosterPeriod& period_;
    QStringList sentences_;
};

// The figures of the roster as a whole, from its characters.
void Gather(RosterPeriod& period) {
    double sum = 0;
    int count = 0;
    double changeSum = 0;
    int changeCount = 0;
    std::vector<size_t> changed;
    // Holds the characters without a known change, not those whose change is 0; the latter are in
    // changed and in stayed.
    std::vector<size_t> unchanged;
    for (size_t index = 0; index < period.characters.size(); ++index) {
        const PeriodCharacter& character = period.characters[index];
        if (const auto& value = character.values[kEquipped]) {
            sum += *value;
            ++count;
            if (period.minimumItemLevel && *value < *period.minimumItemLevel) {
                period.belowMinimum.push_back(index);
            }
        }
        if (const auto& change = character.changes[kEquipped]) {
            changeSum += *change;
            ++changeCount;
            changed.push_back(index);
            // The difference of two doubles is rarely an exact 0, so it is tested against
            // kSameLevel: -0.003 counts as stayed and -0.01 as a loss. Gains are not collected
            // here, because only the largest are wanted and those are known after the sort.
            if (std::abs(*change) < kSameLevel) {
                period.stayed.push_back(index);
            } else if (*change < 0) {
                period.losers.push_back(index);
            }
        } else {
            unchanged.push_back(index);
        }
        if (!character.readInNewestRun) {
            period.notInNewestRun.push_back(index);
        }
        if (character.Stale()) {
            period.stale.push_back(index);
        }
        for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
            for (size_t difficulty = 0; difficulty < BossTable::kDifficultyCount; ++difficulty) {
                period.newKills[raid][difficulty] += character.newKills[raid][difficulty];
            }
        }
    }
    // Each average has its own count and stays none without contributors, which also avoids
    // dividing by zero. A character with a newest level but no start enters the first average
    // only, so averageChange need not equal the movement of averageEquipped.
    if (count > 0) {
        period.averageEquipped = sum / count;
    }
    if (changeCount > 0) {
        period.averageChange = changeSum / changeCount;
    }

    // Valid only for indexes from changed or losers, where the equipped change is known to exist.
    const auto change = [&period](size_t index) {
        return *period.characters[index].changes[kEquipped];
    };
    std::stable_sort(changed.begin(), changed.end(),
                     [&change](size_t a, size_t b) { return change(a) > change(b); });
    // Every character appears once: known changes from largest gain to largest loss, then the rest
    // in roster order.
    period.ranked = changed;
    period.ranked.insert(period.ranked.end(), unchanged.begin(), unchanged.end());
    for (const size_t index : changed) {
        // The list is sorted from the largest change down, so this takes at most the top three
        // real gains. Changes of +4, +2, +0.003 and -1 give two gainers.
        if (period.gainers.size() < 3 && change(index) >= kSameLevel) {
            period.gainers.push_back(index);
        }
    }
    // The largest loss comes first, as its change is the most negative.
    std::stable_sort(period.losers.begin(), period.losers.end(),
                     [&change](size_t a, size_t b) { return change(a) < change(b); });
    const auto equipped = [&period](size_t index) {
        return *period.characters[index].values[kEquipped];
    };
    std::stable_sort(period.belowMinimum.begin(), period.belowMinimum.end(),
                     [&equipped](size_t a, size_t b) { return equipped(a) < equipped(b); });
}

void LayOutCharts(RosterPeriod& period) {
    // Without any history the charts stand at the time the period was made, with the same first
    // and last moment.
    const int64_t last = period.newestRunUtc.value_or(period.madeUtc);
    const ChartPeriod shown{period.firstUtc.value_or(last), last};
    std::vector<ChartSeries> series;
    for (const PeriodCharacter& character : period.characters) {
        series.push_back({character.listed.characterName, character.colour, character.equipped});
    }
    // The roster chart has to be laid out first, as each character's chart takes over its axis;
    // sharing it lets the charts be compared by eye. characterCharts follows the order of the
    // characters, so both can be indexed alike.
    period.rosterChart =
        ChartLayout::Roster(series, shown, RosterPeriod::kRosterChartSize, period.zone);
    for (const ChartSeries& one : series) {
        period.characterCharts.push_back(ChartLayout::Character(
            one, period.rosterChart.axis, shown, RosterPeriod::kCharacterChartSize, period.zone));
    }
}

// Read and Compute both go through this, so an invalid zone gives the same days in the query and
// in the comparison.
QTimeZone Valid(const QTimeZone& zone) {
    return zone.isValid() ? zone : QTimeZone::utc();
}

// The local date the period starts on, given the roster's newest run.
int64_t FirstDay(int64_t newestRunUtc, int days, const QTimeZone& zone) {
    // A negative number of days counts as 0, and the upper limit keeps the subtraction from
    // overflowing.
    return LocalDay(Clamped(newestRunUtc), zone) - std::clamp(days, 0, 1'000'000);
}

}  // namespace

QString PeriodCharacter::StaleMark() const {
    if (!daysUnread) {
        return Text(HistoryTexts::kNeverRead);
    }
    // A reading on the newest run's date gives an empty mark, which callers take as nothing to
    // show.
    return *daysUnread > 0 ? Text(HistoryTexts::kUnreadDays).arg(*daysUnread) : QString();
}

std::optional<double> PeriodCharacter::Value(const RosterChanges::Measure& measure) const {
    // None has two causes here: the measure is not in the list, or the newest reading has no value
    // for it.
    const auto at = IndexOf(measure);
    return at ? values[*at] : std::nullopt;
}

std::optional<double> PeriodCharacter::Change(const RosterChanges::Measure& measure) const {
    const auto at = IndexOf(measure);
    return at ? changes[*at] : std::nullopt;
}

QString RosterPeriod::Name() const {
    return NameOf(days);
}

QString RosterPeriod::TimeText(int64_t utc) const {
    return rosterChart.TimeText(utc);
}

QString RosterPeriod::NameOf(std::optional<int> days) {
    return days ? Text(HistoryTexts::kLastDays).arg(*days) : Text(HistoryTexts::kAllStored);
}

RosterPeriod RosterPeriod::Compute(const PeriodRequest& request,
                                   const std::vector<std::vector<Snapshot>>& snapshots) {
    RosterPeriod period;
    period.days = request.days;
    period.madeUtc = request.nowUtc;
    period.zone = Valid(request.zone);
    period.minimumItemLevel = request.minimumItemLevel;

    std::optional<int64_t> earliest;
    for (const std::vector<Snapshot>& one : snapshots) {
        if (!one.empty()) {
            // First and last are taken by position, which again needs each list to be oldest
            // first. Clamping comes before the comparison, so an extreme stored time cannot push
            // the period beyond the range the day arithmetic handles.
            const int64_t newest = Clamped(one.back().takenUtc);
            const int64_t first = Clamped(one.front().takenUtc);
            period.newestRunUtc = std::max(period.newestRunUtc.value_or(newest), newest);
            earliest = std::min(earliest.value_or(first), first);
        }
    }
    std::optional<int64_t> firstDay;
    // Stays at the minimum when everything is shown, where Character does not consult it as there
    // is no firstDay.
    int64_t currentDay = std::numeric_limits<int64_t>::min();
    if (period.newestRunUtc) {
        if (request.days) {
            // For 7 days and a newest run on the 20th, firstDay is the 13th and currentDay the
            // 14th: a reading of the 13th can start a change but not end one.
            firstDay = FirstDay(*period.newestRunUtc, *request.days, period.zone);
            // With 0 days the period is the newest run's date, and a reading of it is current.
            currentDay = *request.days > 0 ? *firstDay + 1 : *firstDay;
            period.firstUtc = LocalDayStart(*firstDay, period.zone);
        } else {
            period.firstUtc = earliest;
        }
    }

    static const std::vector<Snapshot> kNone;
    // Snapshot lists belong to roster entries by position, and an entry without a list is treated
    // as having no history. If no list holds a snapshot, the newest run is passed as 0, which
    // Character does not use because it returns early.
    for (size_t index = 0; index < request.roster.size(); ++index) {
        period.characters.push_back(
            Character(request.roster[index], index < snapshots.size() ? snapshots[index] : kNone,
                      period.zone, period.newestRunUtc.value_or(0), firstDay, currentDay));
    }
    Gather(period);
    period.summary = Summary(period).Sentences();
    LayOutCharts(period);
    return period;
}

std::optional<RosterPeriod> RosterPeriod::Read(HistoryStore& store, const PeriodRequest& request) {
    std::vector<CharacterKey> keys;
    for (const CharacterRow& row : request.roster) {
        keys.push_back(KeyOf(row));
    }
    const QTimeZone zone = Valid(request.zone);
    const std::optional<int> days = request.days;
    // From the period's first date on, and the reading before it, which a change may start from.
    const auto snapshots = store.Roster(keys, [&zone, days](std::optional<int64_t> newestUtc) {
        std::optional<int64_t> from;
        // Without a number of days, or with nothing stored, none is returned and the store does
        // not limit the snapshots by time.
        if (days && newestUtc) {
            from = LocalDayStart(FirstDay(*newestUtc, *days, zone), zone);
        }
        return from;
    });
    // The reason for the failure is left in the store's Error().
    if (!snapshots) {
        return std::nullopt;
    }
    return Compute(request, *snapshots);
}
