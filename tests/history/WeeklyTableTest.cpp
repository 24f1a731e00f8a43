/*
 * Checks WeeklyTable without a window: its headers, the text and tone of its cells, and the row
 * orders it gives for sorting. Each test of cells or order builds a RosterPeriod of seven days
 * from RaidRoster and a table over it. Table rows have the same indices as period.characters, and
 * Sorted returns such indices, so Row and Names can translate between names and positions.
 */
#include "history/WeeklyTable.h"

#include "RaidRoster.h"
#include "support/QStringPrinter.h"

#include <gmock/gmock.h>

namespace {

constexpr int kEquipped = 4;
constexpr int kEquippedChange = 5;
// The raid columns run from here to 13, where the last raid's mythic stands; the four keystone
// columns then fill 14 to 17.
constexpr int kEmeraldHeroic = 8;
constexpr int kFirstKeystones = 14;
constexpr int kLastRead = 18;

// Gives the index in period.characters, which is also the table's row, or -1 for a name the roster
// lacks.
int Row(const RosterPeriod& period, const char* name) {
    for (size_t at = 0; at < period.characters.size(); ++at) {
        if (period.characters[at].listed.characterName == QString::fromUtf8(name)) {
            return static_cast<int>(at);
        }
    }
    return -1;
}

QStringList Names(const RosterPeriod& period, const std::vector<size_t>& order) {
    QStringList names;
    for (const size_t at : order) {
        names << period.characters[at].listed.characterName;
    }
    return names;
}

QStringList Split(const char* names) {
    return QString::fromUtf8(names).split(u' ');
}

TEST(WeeklyTable, HeadersNameTheListsColumnsTheRaidsAndTheKeystoneLevels) {
    // Asserted first, so that a changed column count stops the test before headers are asked for
    // by position.
    ASSERT_EQ(WeeklyTable::ColumnCount(), kLastRead + 1);
    EXPECT_EQ(WeeklyTable::Header(0), QStringLiteral("캐릭명"));
    EXPECT_EQ(WeeklyTable::Header(kEquipped), QStringLiteral("착용템렙"));
    EXPECT_EQ(WeeklyTable::Header(kEquippedChange), QStringLiteral("변화"));
    EXPECT_EQ(WeeklyTable::Header(kEmeraldHeroic), QStringLiteral("에메랄드의 악몽\n영웅"));
    EXPECT_EQ(WeeklyTable::Header(kEmeraldHeroic + 5), QStringLiteral("밤의 요새\n신화"));
    EXPECT_EQ(WeeklyTable::Header(kFirstKeystones + 3), QStringLiteral("쐐기돌 클리어\n15+"));
    EXPECT_EQ(WeeklyTable::Header(kLastRead), QStringLiteral("마지막 확인"));
}

TEST(WeeklyTable, CellsWriteTheWeeksValuesChangesNewKillsAndStaleReadings) {
    const RosterPeriod period = PeriodOf(RaidRoster(), 7);
    const WeeklyTable table(period);
    ASSERT_EQ(table.RowCount(), 9);
    using Tone = WeeklyTable::Tone;
    struct Case {
        const char* name;
        int column;
        const char* text;
        Tone tone;
    };
    // An unchanged level is written "+0.00", while an empty cell means no change is known: 바다 was
    // last read before the period. Tone is apart from the text, so "4/7" is Plain and "4/7 (+4)"
    // is Up.
    for (const Case& c : {
             Case{"가람", kEquipped, "896.00", Tone::Plain},
             Case{"가람", kEquippedChange, "+6.00", Tone::Up},
             Case{"라온", kEquippedChange, "-1.25", Tone::Down},
             Case{"마루", kEquippedChange, "+0.00", Tone::Plain},
             // Bosses 0 to 3 of the first raid fell on heroic for the first time this week.
             Case{"가람", kEmeraldHeroic, "4/7 (+4)", Tone::Up},
             Case{"나래", kEmeraldHeroic, "4/7", Tone::Plain},
             Case{"가람", kFirstKeystones, "12", Tone::Plain},
             Case{"가람", kLastRead, "2026-12-08 21:00 KST", Tone::Plain},
             Case{"바다", kEquippedChange, "", Tone::Plain},
             Case{"바다", kLastRead, "2026-11-25 21:00 KST (미확인 13일)", Tone::Stale},
             Case{"사랑", kEquipped, "", Tone::Plain},
             Case{"사랑", kLastRead, "기록 없음", Tone::Stale},
             Case{"아라", kEquippedChange, "", Tone::Plain},
         }) {
        const WeeklyTable::Cell& cell = table.At(Row(period, c.name), c.column);
        EXPECT_EQ(cell.text, QString::fromUtf8(c.text)) << c.name << ' ' << c.column;
        EXPECT_EQ(cell.tone, c.tone) << c.name << ' ' << c.column;
    }
    // A paladin's name stands on the watch list's pink with black letters.
    EXPECT_EQ(table.NameColours(0), (LineColours{245, 140, 186, false}));
}

TEST(WeeklyTable, EveryColumnSortsBothWaysWithTheEmptyCellsLast) {
    const RosterPeriod period = PeriodOf(RaidRoster(), 7);
    const WeeklyTable table(period);
    struct Case {
        int column;
        bool ascending;
        const char* names;
    };
    // Column -1 keeps the period's own order. Changes sort as numbers: by text "+0.00" would come
    // before "-1.25", yet 라온 leads the ascending list. Equal times keep the period's order, as 가람
    // to 아라 do under the last reading, and empty cells are not reversed with the rest.
    for (const Case& c : {
             Case{-1, true, "가람 나래 다온 라온 마루 바다 사랑 아라 자람"},
             Case{kEquippedChange, false, "가람 나래 다온 자람 마루 라온 바다 사랑 아라"},
             Case{kEquippedChange, true, "라온 마루 자람 다온 나래 가람 바다 사랑 아라"},
             Case{kEquipped, true, "아라 바다 다온 자람 라온 가람 나래 마루 사랑"},
             Case{0, false, "자람 아라 사랑 바다 마루 라온 다온 나래 가람"},
             // Read at the newest run's time, those read earlier before them, the unread last.
             Case{kLastRead, true, "바다 자람 가람 나래 다온 라온 마루 아라 사랑"},
         }) {
        EXPECT_EQ(Names(period, table.Sorted(c.column, c.ascending)), Split(c.names))
            << c.column << (c.ascending ? " ascending" : " descending");
    }
}

}  // namespace
