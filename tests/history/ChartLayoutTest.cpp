/*
 * Checks the chart geometry that ChartLayout and ValueAxis compute: samples of time and value go
 * in, and ticks, plot coordinates, labels and hover answers come out. Many expected numbers are
 * worked out by hand from a small fixture of two characters over ten days, while other tests sweep
 * value ranges, zones, long periods and damaged input. Helpers turn points, numbers and labels
 * into text with two decimals, so one matcher compares a whole list and a failure prints it
 * readably. The fixtures are constants, and the tests build their own layouts from them, so their
 * order does not matter.
 */
#include "history/ChartLayout.h"
#include "support/QStringPrinter.h"

#include <QDateTime>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

const QTimeZone kSeoul("Asia/Seoul");
const QTimeZone kBerlin("Europe/Berlin");

int64_t Utc(const char* isoTime) {
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate).toSecsSinceEpoch();
}

// Seoul stays at +09:00 over the days used here, so a step of 86400 seconds lands on a local
// midnight: Day(4) is 2024-03-05 00:00 there. Negative days reach back before the fixture's
// period. The product is taken in 64 bits.
int64_t Day(int day) {
    return Utc("2024-03-01T00:00:00+09:00") + int64_t{day} * 86400;
}

// Two decimals hide the rounding noise of the layout's arithmetic, so coordinates can be compared
// as text: 64.74 and 64.7400001 read the same.
std::string Xy(double x, double y) {
    return QString::asprintf("%.2f,%.2f", x, y).toStdString();
}

std::vector<std::string> Points(const ChartLine& line) {
    std::vector<std::string> points;
    for (const ChartPoint& point : line.points) {
        points.push_back(Xy(point.x, point.y));
    }
    return points;
}

std::vector<std::string> Numbers(const std::vector<double>& values) {
    std::vector<std::string> numbers;
    for (const double value : values) {
        numbers.push_back(QString::asprintf("%.2f", value).toStdString());
    }
    return numbers;
}

std::vector<std::string> Labels(const ChartLayout& layout) {
    std::vector<std::string> labels;
    for (const ChartLabel& label : layout.labels) {
        const char* anchor = label.anchor == ChartLabel::Anchor::Start    ? "start"
                             : label.anchor == ChartLabel::Anchor::Middle ? "middle"
                                                                          : "end";
        labels.push_back(label.text.toStdString() + ' ' + Xy(label.x, label.y) + ' ' + anchor +
                         (label.bold ? "!" : ""));
    }
    return labels;
}

// Text alone, for tests that ask whether a label is there without fixing where it stands.
std::vector<std::string> LabelTexts(const ChartLayout& layout) {
    std::vector<std::string> texts;
    for (const ChartLabel& label : layout.labels) {
        texts.push_back(label.text.toStdString());
    }
    return texts;
}

// Every coordinate a painter gets is a number inside the chart.
void ExpectDrawable(const ChartLayout& layout) {
    // The chart's own edges count as inside. The finite checks come first so that NaN and infinity
    // are turned down outright, not through the way they happen to compare.
    const auto inside = [&](double x, double y) {
        return std::isfinite(x) && std::isfinite(y) && x >= 0 && x <= layout.width && y >= 0 &&
               y <= layout.height;
    };
    for (const ChartLine& line : layout.lines) {
        for (const ChartPoint& point : line.points) {
            EXPECT_TRUE(inside(point.x, point.y)) << line.name.toStdString();
        }
    }
    for (const ChartLabel& label : layout.labels) {
        EXPECT_TRUE(inside(label.x, label.y)) << label.text.toStdString();
    }
}

// The third number is the text size. Widths in the expectations follow from it: a narrow character
// is taken as 0.62 of the text size, so a three-digit label is 3 * 0.62 * 10 = 18.6 wide.
constexpr ChartSize kSmall{400, 200, 10};
const ChartPeriod kTenDays{Day(0), Day(10)};

// Two characters over ten days; the second is read first, so at the start the average is
// the second alone.
const std::vector<ChartSeries> kPair{
    {QStringLiteral("가람"), {199, 156, 110}, {{Day(1), 850}, {Day(4), 852}}},
    {QStringLiteral("나래"), {105, 204, 240}, {{Day(0), 846}, {Day(4), 848}}},
};

// The cases agree with taking the smallest step of 1, 2, 5, 10, 20 and so on that needs at most
// seven ticks, with both ends moved out to multiples of it.
TEST(ValueAxisTest, TicksAreRoundStepsAroundTheValues) {
    struct Case {
        double lowest;
        double highest;
        double low;
        double high;
        double step;
    };
    // For 812.4..871.9 a step of 10 would run from 810 to 880 with eight ticks, so the step is 20
    // and the axis 800..880 has five. For 849.5..851 a step of 1 gives only 849, 850 and 851, so
    // the axis gains a level at either end and becomes 848..852.
    for (const Case& test : {
             Case{848.25, 848.25, 846, 850, 1},  // flat: five levels around it
             Case{850, 850, 848, 852, 1},
             Case{849.5, 851, 848, 852, 1},  // three ticks would be too few
             Case{845.5, 849.2, 845, 850, 1},
             Case{840, 852, 840, 852, 2},
             Case{840, 853, 840, 855, 5},  // step 2 would need eight ticks
             Case{812.4, 871.9, 800, 880, 20},
             Case{800, 900, 800, 900, 20},
             Case{0, 1000, 0, 1000, 200},
             Case{1, 999999, 0, 1000000, 200000},
         }) {
        const ValueAxis axis = ValueAxis::Around(test.lowest, test.highest);
        EXPECT_EQ(axis.low, test.low) << test.lowest << ".." << test.highest;
        EXPECT_EQ(axis.high, test.high) << test.lowest << ".." << test.highest;
        EXPECT_EQ(axis.step, test.step) << test.lowest << ".." << test.highest;
    }
}

// Sweeps 27 starts by 9 spans, 243 ranges in all, for the rules that hold whatever step is chosen.
// A span of 0 covers the flat case, where the lowest and the highest value are the same.
TEST(ValueAxisTest, AnyRangeGetsFourToSevenEvenTicksThatHoldIt) {
    for (double lowest = 0; lowest < 1000; lowest += 37.3) {
        for (double span : {0.0, 0.3, 1.0, 2.7, 6.1, 13.0, 49.9, 120.0, 777.0}) {
            const ValueAxis axis = ValueAxis::Around(lowest, lowest + span);
            // These two stop the test on failure, because front() and back() below may not be
            // called on an empty list.
            ASSERT_GE(axis.ticks.size(), 4U) << lowest << " + " << span;
            ASSERT_LE(axis.ticks.size(), 7U) << lowest << " + " << span;
            EXPECT_EQ(axis.ticks.front(), axis.low);
            EXPECT_EQ(axis.ticks.back(), axis.high);
            EXPECT_LE(axis.low, lowest);
            EXPECT_GE(axis.high, lowest + span);
            for (size_t tick = 1; tick < axis.ticks.size(); ++tick) {
                // The comparison is exact, with no tolerance. Whole-number steps of this size
                // satisfy it, while ticks built up from a fraction such as 0.1 would pick up
                // rounding errors and fail.
                EXPECT_EQ(axis.ticks[tick] - axis.ticks[tick - 1], axis.step);
            }
            // Ticks stand on multiples of the step and not merely a step apart: with a step of 5,
            // an axis from 841 to 856 would hold its values evenly and still fail here.
            EXPECT_EQ(std::fmod(axis.low, axis.step), 0);
        }
    }
}

TEST(ChartLayoutTest, RosterChartMatchesTheHandDrawnOne) {
    // Positions can be checked by hand: x is 28.60 plus 36.14 per day, and y is 178 less 26 per
    // level above 846, since 156 units hold six levels. The value 850 on Day(1) therefore lands at
    // 64.74 and 178 - 4 * 26 = 74.
    const ChartLayout layout = ChartLayout::Roster(kPair, kTenDays, kSmall, kSeoul);

    // Value labels "846".."852" are three narrow digits: 18.6 wide, with 5 either side.
    const ChartRect& plot = layout.plot;
    EXPECT_THAT(Numbers({plot.left, plot.top, plot.right, plot.bottom}),
                ElementsAre("28.60", "22.00", "390.00", "178.00"));
    EXPECT_EQ(layout.axis.ticks, (std::vector<double>{846, 847, 848, 849, 850, 851, 852}));
    // The grid follows the order of the ticks, lowest value first. As y grows downwards, the
    // numbers fall from the plot's bottom to its top.
    EXPECT_THAT(Numbers(layout.valueGrid),
                ElementsAre("178.00", "152.00", "126.00", "100.00", "74.00", "48.00", "22.00"));
    // A day is 36.14 wide; a tick every other day (daily labels would not fit), on even
    // Julian days, which 2024-03-01 is not.
    EXPECT_THAT(Numbers(layout.timeGrid),
                ElementsAre("64.74", "137.02", "209.30", "281.58", "353.86"));

    ASSERT_EQ(layout.lines.size(), 3U);
    EXPECT_EQ(layout.lines[0].name, QStringLiteral("가람"));
    EXPECT_EQ(layout.lines[0].colour, (ChartColour{199, 156, 110}));
    EXPECT_THAT(Points(layout.lines[0]), ElementsAre("64.74,74.00", "173.16,22.00"));
    EXPECT_THAT(Points(layout.lines[1]), ElementsAre("28.60,178.00", "173.16,126.00"));
    // The average comes after the characters' lines, at the index equal to their count. Other
    // tests rely on this through lines.back(), and hovering relies on it to prefer the average.
    EXPECT_EQ(layout.lines[2].role, ChartLine::Role::Average);
    EXPECT_EQ(layout.lines[2].width, ChartStyle::kAverageWidth);
    EXPECT_GT(layout.lines[2].width, layout.lines[0].width);
    // 846 (나래 alone), then (850 + 846) / 2, then (852 + 848) / 2.
    EXPECT_THAT(Points(layout.lines[2]),
                ElementsAre("28.60,178.00", "64.74,126.00", "173.16,74.00"));

    // Value labels end 5 left of the plot and sit 3.5 below their grid line, which centres text of
    // size 10 on it. In the top row the zone caption ends at 395 and is 18.6 wide, so it starts at
    // 376.4, and the bold legend ends 10 before that, at 366.4.
    EXPECT_THAT(
        Labels(layout),
        ElementsAre("846 23.60,181.50 end", "847 23.60,155.50 end", "848 23.60,129.50 end",
                    "849 23.60,103.50 end", "850 23.60,77.50 end", "851 23.60,51.50 end",
                    "852 23.60,25.50 end", "03-02 64.74,192.00 middle",
                    "03-04 137.02,192.00 middle", "03-06 209.30,192.00 middle",
                    "03-08 281.58,192.00 middle", "03-10 353.86,192.00 middle",
                    "착용템렙 5.00,15.00 start", "KST 395.00,15.00 end", "평균 366.40,15.00 end!"));
    ExpectDrawable(layout);
}

TEST(ChartLayoutTest, CharacterChartsShareTheRosterAxis) {
    const ChartLayout roster = ChartLayout::Roster(kPair, kTenDays, kSmall, kSeoul);
    for (const ChartSeries& series : kPair) {
        // The axis is handed in and not worked out from the one series. With an axis of its own, a
        // character with values from 850 to 852 would be stretched differently from the roster's
        // 846 to 852, and heights could not be compared between charts.
        const ChartLayout character =
            ChartLayout::Character(series, roster.axis, kTenDays, kSmall, kSeoul);
        EXPECT_EQ(character.axis, roster.axis);
        EXPECT_EQ(character.plot, roster.plot);
        EXPECT_EQ(character.valueGrid, roster.valueGrid);
        EXPECT_EQ(character.timeGrid, roster.timeGrid);
        ASSERT_EQ(character.lines.size(), 1U);
        EXPECT_EQ(character.lines[0].name, series.name);
        EXPECT_EQ(character.lines[0].colour, series.colour);
        // The same point at the same place: a level up in one chart is a level up in all.
        const size_t index = static_cast<size_t>(&series - kPair.data());
        // Roster lines keep the order of the series passed in, which is what makes the same index
        // valid on both sides.
        EXPECT_EQ(Points(character.lines[0]), Points(roster.lines[index]));
        // The legend names the character in its colour.
        EXPECT_EQ(character.labels.back().text, series.name);
        EXPECT_EQ(character.labels.back().colour, series.colour);
    }

    // A smaller chart keeps the axis and its labels, only its units shrink.
    const ChartLayout small =
        ChartLayout::Character(kPair[0], roster.axis, kTenDays, {200, 100, 10}, kSeoul);
    // The axis has to survive a chart half as wide and half as high: the same number of grid lines
    // is expected, and the labels 846, 849 and 852 must still be among those shown.
    EXPECT_EQ(small.axis, roster.axis);
    EXPECT_EQ(small.valueGrid.size(), roster.valueGrid.size());
    EXPECT_THAT(LabelTexts(small), testing::IsSupersetOf({"846", "849", "852"}));
}

TEST(ChartLayoutTest, AFlatRosterSitsInsideFiveLevels) {
    const std::vector<ChartSeries> flat{
        {QStringLiteral("가람"), {}, {{Day(1), 848.25}, {Day(5), 848.25}, {Day(8), 848.25}}}};
    const ChartLayout layout = ChartLayout::Roster(flat, kTenDays, kSmall, kSeoul);
    EXPECT_EQ(layout.axis.ticks, (std::vector<double>{846, 847, 848, 849, 850}));
    // 848.25 is 2.25 of 4 levels up the 156-unit plot.
    for (const ChartLine& line : layout.lines) {
        ASSERT_EQ(line.points.size(), 3U);
        for (const ChartPoint& point : line.points) {
            // That is 178 - 87.75 = 90.25. It holds for both lines of the layout, because the
            // average of a lone character equals that character's own values.
            EXPECT_DOUBLE_EQ(point.y, 178 - 156 * 2.25 / 4);
        }
    }
    ExpectDrawable(layout);
}

TEST(ChartLayoutTest, ALoneRunSpansItsLocalDayAndIsMarked) {
    // 21:00 in Seoul is still the 5th there, though the 5th has ended in no zone west of it.
    const int64_t run = Utc("2024-03-05T12:00:00Z");
    // A single sample with a period of no length is the smallest input that still has something to
    // draw. Scaling by the period as given would divide by zero, so the layout has to widen it
    // first.
    const std::vector<ChartSeries> one{{QStringLiteral("가람"), {}, {{run, 850}}}};
    const ChartLayout layout = ChartLayout::Roster(one, {run, run}, kSmall, kSeoul);

    // The period grows to the whole local day around the run, from midnight to midnight in Seoul.
    // A day cut at UTC midnight would start nine hours later.
    EXPECT_EQ(layout.period,
              (ChartPeriod{Utc("2024-03-05T00:00:00+09:00"), Utc("2024-03-06T00:00:00+09:00")}));
    EXPECT_EQ(layout.axis.ticks, (std::vector<double>{848, 849, 850, 851, 852}));
    ASSERT_EQ(layout.lines[0].points.size(), 1U);
    // 21:00 is 21/24 of the way across the plot. The value 850 is the middle of the ticks 848 to
    // 852, so the height is halfway between top and bottom.
    EXPECT_EQ(Xy(layout.lines[0].points[0].x, layout.lines[0].points[0].y),
              Xy(layout.plot.left + layout.plot.Width() * 21 / 24,
                 (layout.plot.top + layout.plot.bottom) / 2));
    // A line needs two points to be seen, so a lone one must have a marker.
    EXPECT_GT(layout.lines[0].markerRadius, 0);
    EXPECT_THAT(LabelTexts(layout), testing::IsSupersetOf({"03-05", "03-06"}));
    ExpectDrawable(layout);
}

TEST(ChartLayoutTest, NoValueLeavesAnEmptyChartWithItsDates) {
    // Both ways of having no value: a character without samples, and one whose samples hold no
    // usable number. 1e300 is finite, yet it counts as unusable too, so a check for NaN and
    // infinity alone would not pass.
    const std::vector<ChartSeries> unread{
        {QStringLiteral("가람"), {}, {}},
        {QStringLiteral("나래"),
         {},
         {{Day(1), std::numeric_limits<double>::quiet_NaN()},
          {Day(2), std::numeric_limits<double>::infinity()},
          {Day(3), 1e300}}},
    };
    for (const std::vector<ChartSeries>& series : {std::vector<ChartSeries>{}, unread}) {
        const ChartLayout layout = ChartLayout::Roster(series, kTenDays, kSmall, kSeoul);
        EXPECT_TRUE(layout.axis.ticks.empty());
        EXPECT_TRUE(layout.valueGrid.empty());
        // The average's line is present even when it has no points, and even for a roster of
        // nobody, so code that takes the last line as the average still finds one.
        EXPECT_EQ(layout.lines.size(), series.size() + 1);
        for (const ChartLine& line : layout.lines) {
            EXPECT_TRUE(line.points.empty());
        }
        EXPECT_EQ(layout.timeGrid.size(), 5U);
        // The reach of 1000 is larger than the chart, so only the absence of points can explain an
        // empty answer.
        EXPECT_FALSE(layout.HoverAt(layout.plot.left, layout.plot.bottom, 1000));
        ExpectDrawable(layout);
    }
    // With an axis handed in, the grid does not depend on the character having values: 846 to 852
    // in steps of 1 still gives seven lines.
    const ChartLayout character =
        ChartLayout::Character(unread[1], ValueAxis::Around(846, 852), kTenDays, kSmall, kSeoul);
    EXPECT_TRUE(character.lines[0].points.empty());
    EXPECT_EQ(character.valueGrid.size(), 7U);
}

TEST(ChartLayoutTest, AGarbagePeriodStillGivesADrawableChart) {
    // The ends are swapped and as far apart as 64 bits allow, so a plain subtraction of one from
    // the other would overflow. Both of 가람's points must still be in the chart, which means the
    // period finally used covers them.
    const ChartLayout layout = ChartLayout::Roster(
        kPair, {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}, kSmall,
        kSeoul);
    EXPECT_EQ(layout.lines[0].points.size(), 2U);
    ExpectDrawable(layout);
}

TEST(ChartLayoutTest, SamplesOutsideThePeriodOrNotNumbersAreLeftOut) {
    // 700 and 999 are ordinary values lying outside the period, three days before it and one day
    // after it. The two in between lie inside the period but are not finite.
    const std::vector<ChartSeries> series{
        {QStringLiteral("가람"),
         {},
         {{Day(-3), 700},
          {Day(1), 850},
          {Day(2), std::numeric_limits<double>::quiet_NaN()},
          {Day(3), -std::numeric_limits<double>::infinity()},
          {Day(11), 999}}},
    };
    const ChartLayout layout = ChartLayout::Roster(series, kTenDays, kSmall, kSeoul);
    ASSERT_EQ(layout.lines[0].points.size(), 1U);
    EXPECT_EQ(layout.lines[0].points[0].value, 850);
    // The axis is built from what is drawn. Around 850 alone it runs from 848 to 852, whereas
    // counting 700 or 999 would have stretched it far beyond that.
    EXPECT_EQ(layout.axis.ticks.front(), 848);
    EXPECT_EQ(layout.axis.ticks.back(), 852);
}

TEST(ChartLayoutTest, TheAverageKeepsEachCharactersNewestValue) {
    // Three runs, each reading its characters some seconds apart.
    const std::vector<ChartSeries> series{
        // Read every run.
        {QStringLiteral("가람"), {}, {{1000, 850}, {5000, 852}, {9000, 854}}},
        // Missed the second run: counts with 840 there.
        {QStringLiteral("나래"), {}, {{1030, 840}, {9010, 846}}},
        // Joined at the second run; its unreadable value in the third keeps its 860.
        {QStringLiteral("다온"),
         {},
         {{5020, 860}, {9020, std::numeric_limits<double>::quiet_NaN()}}},
    };
    // A run gives one average, stamped with its last usable reading: 1000 and 1030 become 1030.
    // The third run is stamped 9010 and not 9020, because the reading at 9020 is NaN. Its value is
    // (854 + 846 + 860) / 3, about 853.33, with the 860 carried over from the second run.
    EXPECT_THAT(ChartLayout::RosterAverage(series),
                ElementsAre(ChartSample{1030, 845}, ChartSample{5020, (852 + 840 + 860) / 3.0},
                            ChartSample{9010, (854 + 846 + 860) / 3.0}));
    EXPECT_TRUE(ChartLayout::RosterAverage({}).empty());
}

TEST(ChartLayoutTest, TheAverageOfAStaleCharacterWidensTheAxis) {
    // The stale character's last value lies before the period, but still pulls the
    // average down inside it, and the axis must hold the average.
    const std::vector<ChartSeries> series{
        {QStringLiteral("가람"), {}, {{Day(-20), 800}}},
        {QStringLiteral("나래"), {}, {{Day(2), 850}, {Day(5), 851}}},
    };
    // The average at Day(2) is (800 + 850) / 2 = 825, and at Day(5) it is 825.5. An axis built
    // only from the points drawn for the characters, 850 and 851, would leave both below its
    // lowest tick.
    const ChartLayout layout = ChartLayout::Roster(series, kTenDays, kSmall, kSeoul);
    // Two points and not three: the average at Day(-20) feeds the later ones but lies outside the
    // period itself.
    ASSERT_EQ(layout.lines.back().points.size(), 2U);
    EXPECT_EQ(layout.lines.back().points[0].value, 825);
    EXPECT_LE(layout.axis.low, 825);
    ExpectDrawable(layout);
}

TEST(ChartLayoutTest, DatesAndTimesAreLocalWithTheZoneNamed) {
    struct Case {
        // A reference is enough here, because the zones are constants that outlive the table.
        const QTimeZone& zone;
        const char* zoneCaption;
        const char* moment;
        const char* timeText;
        std::vector<std::string> dateLabels;
    };
    // The week around Europe's change to summer time on 2024-03-31, from Berlin's midnight
    // to Berlin's midnight: Seoul's first midnight is already behind the start.
    const ChartPeriod week{Utc("2024-03-28T00:00:00+01:00"), Utc("2024-04-04T00:00:00+02:00")};
    // The last two cases lie on either side of the change at 01:00 UTC on the 31st. 23:30 UTC on
    // the 30th is 00:30 CET, while 01:30 UTC on the 31st is already 03:30 CEST. The caption names
    // both abbreviations, since both are in force within the week. For Berlin the closing
    // midnight, 04-04, gets a label too, so the period's end is included.
    for (const Case& test : {
             Case{kSeoul,
                  "KST",
                  "2024-03-31T01:30:00Z",
                  "2024-03-31 10:30 KST",
                  {"03-29", "03-30", "03-31", "04-01", "04-02", "04-03", "04-04"}},
             Case{kBerlin,
                  "CET/CEST",
                  "2024-03-31T01:30:00Z",
                  "2024-03-31 03:30 CEST",
                  {"03-28", "03-29", "03-30", "03-31", "04-01", "04-02", "04-03", "04-04"}},
             Case{kBerlin,
                  "CET/CEST",
                  "2024-03-30T23:30:00Z",
                  "2024-03-31 00:30 CET",
                  {"03-28", "03-29", "03-30", "03-31", "04-01", "04-02", "04-03", "04-04"}},
         }) {
        const ChartLayout layout = ChartLayout::Roster(
            {{QStringLiteral("가람"), {}, {{Utc(test.moment), 850}}}}, week, {900, 360}, test.zone);
        std::vector<std::string> dates;
        for (const ChartLabel& label : layout.labels) {
            // Dates are the labels centred under their ticks. Value labels and the top row are
            // anchored at their start or end, so the anchor is enough to tell them apart.
            if (label.anchor == ChartLabel::Anchor::Middle) {
                dates.push_back(label.text.toStdString());
            }
        }
        EXPECT_EQ(dates, test.dateLabels) << test.zoneCaption;
        EXPECT_THAT(LabelTexts(layout), testing::Contains(test.zoneCaption));
        EXPECT_EQ(layout.TimeText(Utc(test.moment)), QString::fromLatin1(test.timeText));

        // Every date tick stands at a local midnight: the short day is a shorter step.
        const double perSecond =
            layout.plot.Width() / static_cast<double>(week.toUtc - week.fromUtc);
        for (const double x : layout.timeGrid) {
            // Turns x back into seconds and rounds, because the division leaves fractions. The
            // week is 7 * 86400 - 3600 = 601200 seconds long, so ticks spaced by an even seventh
            // of the width would miss midnight in Berlin.
            const auto utc = static_cast<int64_t>(
                std::llround(week.fromUtc + (x - layout.plot.left) / perSecond));
            EXPECT_EQ(QDateTime::fromSecsSinceEpoch(utc, test.zone).time(), QTime(0, 0))
                << test.zoneCaption << ' ' << x;
        }
    }
}

TEST(ChartLayoutTest, LongPeriodsGetMonthOrYearTicksThatFit) {
    struct Case {
        int days;
        double width;
        const char* firstLabel;
    };
    const int64_t end = Utc("2024-12-31T12:00:00+09:00");
    // Days every second day (on even Julian days, so the 1st of December, before the
    // period's start at noon, is left out), Mondays every other week, months, half years and
    // two-month steps on odd months, years.
    for (const Case& test : {Case{30, 900, "12-03"}, Case{30, 200, "12-09"},
                             Case{400, 900, "2023-12"}, Case{5 * 365, 900, "2020-07"},
                             Case{5 * 365, 2000, "2020-03"}, Case{5 * 365, 400, "2021"}}) {
        const ChartPeriod period{end - int64_t{test.days} * 86400, end};
        const ChartLayout layout = ChartLayout::Roster({{QStringLiteral("가람"), {}, {{end, 850}}}},
                                                       period, {test.width, 300}, kSeoul);
        // Pointers into layout.labels, valid as long as the layout is neither changed nor
        // destroyed.
        std::vector<const ChartLabel*> dates;
        for (const ChartLabel& label : layout.labels) {
            if (label.anchor == ChartLabel::Anchor::Middle) {
                dates.push_back(&label);
            }
        }
        ASSERT_GE(dates.size(), 2U) << test.days;
        EXPECT_EQ(dates.front()->text, QString::fromLatin1(test.firstLabel)) << test.days;
        // Neighbouring labels never overlap, by their estimated widths.
        for (size_t index = 1; index < dates.size(); ++index) {
            const double gap = dates[index]->x - dates[index - 1]->x;
            // Labels are centred on x, so two of equal width stay apart when their centres are
            // further apart than that width. For "12-03" this is 5 * 0.62 = 3.1 times the text
            // size.
            EXPECT_GT(gap, dates[index]->text.size() * 0.62 * layout.fontSize) << test.days;
        }
        ExpectDrawable(layout);
    }
}

TEST(ChartLayoutTest, HoverFindsTheNearestPointAndTellsValueAndLocalTime) {
    const ChartLayout layout = ChartLayout::Roster(kPair, kTenDays, kSmall, kSeoul);
    // The pointer is 1.26 right of and 2 below the point at 64.74,74.00, about 2.4 away and so
    // within the default reach.
    const std::optional<ChartHover> first = layout.HoverAt(66, 76);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->line, 0U);
    EXPECT_EQ(first->point, 0U);
    EXPECT_EQ(first->text, QStringLiteral("가람: 850.00 (2024-03-02 00:00 KST)"));

    // 나래's first point and the average's lie on each other: the average, drawn on top,
    // is the one shown.
    const std::optional<ChartHover> shared = layout.HoverAt(28.6, 178);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->line, 2U);
    EXPECT_EQ(shared->text, QStringLiteral("평균: 846.00 (2024-03-01 00:00 KST)"));

    // The nearest point is the average's last, at 173.16,74.00, about 129 away. That is beyond the
    // default reach but within 200.
    EXPECT_FALSE(layout.HoverAt(300, 100));
    EXPECT_TRUE(layout.HoverAt(300, 100, 200));
}

TEST(ChartLayoutTest, NamesAreShownWithoutDirectionControls) {
    // U+202E reverses the direction of the text after it. Left in a name, it could turn round the
    // value and date that follow the name in a hover text, so both kinds of chart must drop it.
    const std::vector<ChartSeries> series{{QStringLiteral("가\u202E람"), {}, {{Day(1), 850}}}};
    const ChartLayout roster = ChartLayout::Roster(series, kTenDays, kSmall, kSeoul);
    EXPECT_EQ(roster.lines[0].name, QStringLiteral("가람"));
    const ChartLayout character =
        ChartLayout::Character(series[0], roster.axis, kTenDays, kSmall, kSeoul);
    EXPECT_EQ(character.labels.back().text, QStringLiteral("가람"));
}

TEST(ChartLayoutTest, FiveYearsOfFortyCharactersKeepTheirShape) {
    constexpr int kCharacters = 40;
    constexpr int kWeeks = 5 * 52;
    const int64_t start = Utc("2020-01-06T20:00:00+09:00");
    std::vector<ChartSeries> roster;
    for (int character = 0; character < kCharacters; ++character) {
        ChartSeries series{QStringLiteral("캐릭터%1").arg(character), {}, {}};
        for (int week = 0; week < kWeeks; ++week) {
            // Values rise from 800 to 800 + 39 * 0.5 + 259 * 0.4 = 923.1. All characters share the
            // same second in a week, so the average gets one point per week, like every other
            // line.
            series.samples.push_back(
                {start + int64_t{week} * 7 * 86400, 800 + character * 0.5 + week * 0.4});
        }
        roster.push_back(std::move(series));
    }
    // The period ends exactly on the last sample, kWeeks - 1 weeks after the first. The count of
    // points below thus also shows that samples on either end belong to the period.
    const ChartPeriod period{start, start + int64_t{kWeeks - 1} * 7 * 86400};
    const ChartLayout layout = ChartLayout::Roster(roster, period, {900, 360}, kSeoul);

    ASSERT_EQ(layout.lines.size(), kCharacters + 1U);
    for (const ChartLine& line : layout.lines) {
        EXPECT_EQ(line.points.size(), static_cast<size_t>(kWeeks));
        // Weekly points 3 units apart would only blur with marks.
        EXPECT_EQ(line.markerRadius, 0);
    }
    // A step of 20 would need eight ticks to reach 940, so the step is 50, with the four ticks
    // 800, 850, 900 and 950.
    EXPECT_EQ(layout.axis.low, 800);
    EXPECT_EQ(layout.axis.high, 950);
    EXPECT_GE(layout.axis.ticks.size(), 4U);
    EXPECT_LE(layout.axis.ticks.size(), 7U);
    EXPECT_GE(layout.timeGrid.size(), 5U);
    EXPECT_LE(layout.timeGrid.size(), 20U);
    // The newest points lie at the plot's right edge, the oldest at its left.
    EXPECT_DOUBLE_EQ(layout.lines[0].points.front().x, layout.plot.left);
    EXPECT_DOUBLE_EQ(layout.lines[0].points.back().x, layout.plot.right);
    ExpectDrawable(layout);

    const ChartLayout one =
        ChartLayout::Character(roster[39], layout.axis, period, {420, 160}, kSeoul);
    EXPECT_EQ(one.lines[0].points.size(), static_cast<size_t>(kWeeks));
    ExpectDrawable(one);
}

}  // namespace
