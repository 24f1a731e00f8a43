#include "HistoryRows.h"
#include "history/RosterPeriod.h"
#include "support/QStringPrinter.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

const QTimeZone kSeoul("Asia/Seoul");

Snapshot At(const char* name, const char* isoTime, const char* equipped, int heroicKills = 1) {
    return {Utc(isoTime), HistoryRow(name, equipped, heroicKills)};
}

// Tuesday runs at 21:00 in Seoul.
constexpr char kTwoWeeksAgo[] = "2026-11-24T12:00:00Z";
constexpr char kLastWeek[] = "2026-12-01T12:00:00Z";
constexpr char kThisWeek[] = "2026-12-08T12:00:00Z";

struct Roster {
    std::vector<CharacterRow> rows;
    std::vector<std::vector<Snapshot>> snapshots;

    void Add(const char* name, std::vector<Snapshot> taken) {
        rows.push_back(HistoryRow(name, ""));
        snapshots.push_back(std::move(taken));
    }
};

// A raid leader's roster of nine: three gained, one went down, one stayed, one was last read
// two weeks ago, one never, one joined this week, and one was read the day of the run but not
// by it.
Roster RaidRoster() {
    Roster roster;
    roster.Add("가람", {At("가람", kLastWeek, "890.00", 0), At("가람", kThisWeek, "896.00")});
    roster.Add("나래", {At("나래", kLastWeek, "900.00"), At("나래", kThisWeek, "904.50")});
    roster.Add("다온", {At("다온", kTwoWeeksAgo, "870.00"), At("다온", kLastWeek, "880.00"),
                        At("다온", kThisWeek, "883.00")});
    roster.Add("라온", {At("라온", kLastWeek, "895.00"), At("라온", kThisWeek, "893.75")});
    roster.Add("마루", {At("마루", kLastWeek, "905.00"), At("마루", kThisWeek, "905.00")});
    roster.Add("바다", {At("바다", "2026-11-18T12:00:00Z", "876.00"),
                        At("바다", "2026-11-25T12:00:00Z", "878.00")});
    roster.Add("사랑", {});
    roster.Add("아라", {At("아라", kThisWeek, "870.00")});
    roster.Add("자람",
               {At("자람", kLastWeek, "890.00"), At("자람", "2026-12-08T03:00:00Z", "891.00")});
    return roster;
}

RosterPeriod PeriodOf(const Roster& roster, std::optional<int> days,
                      std::optional<double> minimum = std::nullopt) {
    PeriodRequest request;
    request.roster = roster.rows;
    request.days = days;
    request.nowUtc = Utc("2026-12-08T13:00:00Z");
    request.zone = kSeoul;
    request.minimumItemLevel = minimum;
    return RosterPeriod::Compute(request, roster.snapshots);
}

TEST(RosterPeriodTest, TheSummaryNamesGainersLosersTheUnreadNewKillsAndWhoIsBelowTheMinimum) {
    const RosterPeriod period = PeriodOf(RaidRoster(), 7, 885);
    EXPECT_THAT(period.summary,
                ElementsAre("평균 착용템렙: 890.16 (+2.21).",
                            "가장 많이 오름: 가람 +6.00, 나래 +4.50, 다온 +3.00.",
                            "내려감: 라온 -1.25.", "그대로: 마루.",
                            "최근 갱신에 없음: 바다 (미확인 13일), 사랑 (기록 없음), 자람.",
                            "새 보스 처치: 에메랄드의 악몽 영웅 +4 (가람).",
                            "착용템렙 885 미만: 아라 870.00, 바다 878.00, 다온 883.00."));
    EXPECT_THAT(period.ranked, ElementsAre(0, 1, 2, 8, 4, 3, 5, 6, 7));
    EXPECT_THAT(period.stale, ElementsAre(5, 6));

    // The one last read two weeks ago gained in its last week, but not in this period.
    const PeriodCharacter& stale = period.characters[5];
    EXPECT_EQ(stale.StaleMark(), QStringLiteral("미확인 13일"));
    EXPECT_FALSE(stale.start.has_value());
    EXPECT_FALSE(stale.Change(RosterChanges::kEquippedItemLevel).has_value());
    EXPECT_EQ(stale.Value(RosterChanges::kEquippedItemLevel), 878.0);
    EXPECT_EQ(period.characters[8].StaleMark(), QString()) << "read on the run's date";
    EXPECT_FALSE(period.characters[8].readInNewestRun);

    const PeriodCharacter& gainer = period.characters[0];
    EXPECT_EQ(gainer.defeated[0][2], 4);
    EXPECT_EQ(gainer.newKills[0][2], 4);
    EXPECT_EQ(period.newKills[0][2], 4);
    EXPECT_FALSE(period.characters[6].defeated[0][2].has_value()) << "never read";
}

TEST(RosterPeriodTest, WithoutHistoryTheSummarySaysSoAndEveryoneIsUnread) {
    Roster roster;
    roster.Add("가람", {});
    const RosterPeriod period = PeriodOf(roster, 7, 900);
    EXPECT_THAT(period.summary, ElementsAre("기록된 갱신이 없습니다."));
    EXPECT_FALSE(period.newestRunUtc.has_value());
    EXPECT_EQ(period.characters[0].StaleMark(), QStringLiteral("기록 없음"));
    ASSERT_EQ(period.characterCharts.size(), 1u);
}

// Refreshes in Seoul late on Tuesdays, once early on a Wednesday morning, and this Tuesday
// twice, the last a few hours earlier in the day than last week's.
TEST(RosterPeriodTest, AChangeStartsFromTheNewestReadingOfTheLocalDateTheDaysBefore) {
    const auto at = [](const char* isoTime, const char* equipped) {
        return At("서리불꽃", isoTime, equipped);
    };
    Roster roster;
    roster.Add("서리불꽃", {
                               at("2026-12-08T14:00:00Z", "899.00"),  // 12-08 23:00
                               at("2026-12-15T14:00:00Z", "900.00"),  // 12-15 23:00
                               at("2026-12-15T23:30:00Z", "900.50"),  // 12-16 08:30
                               at("2026-12-22T00:30:00Z", "900.75"),  // 12-22 09:30
                               at("2026-12-22T10:00:00Z", "901.00"),  // 12-22 19:00
                           });
    struct Case {
        std::optional<int> days;
        QTimeZone zone;
        const char* start;  // nullptr: none old enough
        double change;
    };
    for (const Case& test : {
             Case{7, kSeoul, "2026-12-15T14:00:00Z", 1.00},
             Case{0, kSeoul, "2026-12-22T00:30:00Z", 0.25},
             Case{1, kSeoul, "2026-12-15T23:30:00Z", 0.50},
             Case{6, kSeoul, "2026-12-15T23:30:00Z", 0.50},
             Case{14, kSeoul, "2026-12-08T14:00:00Z", 2.00},
             Case{15, kSeoul, nullptr, 0},
             Case{std::nullopt, kSeoul, "2026-12-08T14:00:00Z", 2.00},
             // In UTC the Wednesday morning run is still Tuesday's.
             Case{7, QTimeZone::utc(), "2026-12-15T23:30:00Z", 0.50},
         }) {
        PeriodRequest request;
        request.roster = roster.rows;
        request.days = test.days;
        request.zone = test.zone;
        const RosterPeriod period = RosterPeriod::Compute(request, roster.snapshots);
        const PeriodCharacter& character = period.characters[0];
        const std::string what = test.days ? std::to_string(*test.days) : "all";
        if (test.start == nullptr) {
            EXPECT_FALSE(character.start.has_value()) << what;
            continue;
        }
        ASSERT_TRUE(character.start.has_value()) << what;
        EXPECT_EQ(character.start->takenUtc, Utc(test.start)) << what;
        EXPECT_DOUBLE_EQ(*character.Change(RosterChanges::kEquippedItemLevel), test.change) << what;
    }
}

}  // namespace
