#include "HistoryRows.h"
#include "history/RosterReport.h"

#include <QXmlStreamReader>

#include <gmock/gmock.h>

#include <map>

namespace {

using testing::ElementsAre;

// What a test needs of the page: every roster row's cells, and every chart's point titles
// and coordinates.
struct Parsed {
    std::vector<QStringList> rosterRows;
    std::map<QString, QStringList> chartTitles;
    std::map<QString, std::vector<std::pair<double, double>>> chartPoints;
    QString polylineOf0;
    bool hasScript = false;
    QStringList outsideAddresses;
};

Parsed Parse(const QString& page) {
    Parsed parsed;
    QXmlStreamReader xml(page);
    QString chart;
    bool inRosterRow = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (attribute.value().contains(u"://") && attribute.name() != u"xmlns") {
                    parsed.outsideAddresses << attribute.value().toString();
                }
            }
            parsed.hasScript = parsed.hasScript || name == u"script" || name == u"link" ||
                               name == u"img" || name == u"iframe";
            if (name == u"tr" && attributes.value(QStringLiteral("class")) == u"character") {
                inRosterRow = true;
                parsed.rosterRows.emplace_back();
            } else if (name == u"td" && inRosterRow) {
                parsed.rosterRows.back()
                    << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == u"svg") {
                chart = attributes.value(QStringLiteral("id")).toString();
            } else if (name == u"polyline" && chart == u"chart-0") {
                parsed.polylineOf0 = attributes.value(QStringLiteral("points")).toString();
            } else if (name == u"circle") {
                parsed.chartPoints[chart].emplace_back(
                    attributes.value(QStringLiteral("cx")).toDouble(),
                    attributes.value(QStringLiteral("cy")).toDouble());
            } else if (name == u"title" && !chart.isEmpty()) {
                parsed.chartTitles[chart] << xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"tr") {
            inRosterRow = false;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    return parsed;
}

Snapshot At(const char* name, const char* isoTime, const char* equipped) {
    return {Utc(isoTime), HistoryRow(name, equipped)};
}

RosterHistory::Line LineOf(const char* name, std::vector<Snapshot> snapshots) {
    RosterHistory::Line line;
    line.listed = HistoryRow(name, "");
    line.change = RosterChanges::ChangeOver(snapshots, 7);
    line.snapshots = std::move(snapshots);
    return line;
}

TEST(RosterReportTest, IsWellFormedSelfContainedAndChartsEverySnapshot) {
    std::vector<RosterHistory::Line> lines{
        // Early mornings in Seoul, the evening before in UTC: dates are the user's.
        LineOf("서리불꽃", {At("서리불꽃", "2026-11-23T20:00:00Z", "895.00"),
                            At("서리불꽃", "2026-11-30T20:00:00Z", "899.50"),
                            At("서리불꽃", "2026-12-07T20:00:00Z", "898.25")}),
        LineOf("<달&그림자>", {At("<달&그림자>", "2026-12-08T10:00:00Z", "880.00")}),
        LineOf("기록없음", {}),
    };
    const Parsed parsed = Parse(RosterReport::Build(lines, 7, Utc("2026-12-08T12:00:00Z")));
    EXPECT_FALSE(parsed.hasScript);
    EXPECT_THAT(parsed.outsideAddresses, testing::IsEmpty());

    ASSERT_EQ(parsed.rosterRows.size(), 3u) << "every character of the list";
    EXPECT_EQ(parsed.rosterRows[0][1], QStringLiteral("서리불꽃"));
    EXPECT_EQ(parsed.rosterRows[1][1], QStringLiteral("<달&그림자>"));
    EXPECT_EQ(parsed.rosterRows[2][1], QStringLiteral("기록없음"));
    EXPECT_EQ(parsed.rosterRows[0][4], QStringLiteral("898.25 (-1.25)"));

    EXPECT_THAT(parsed.chartTitles.at(QStringLiteral("chart-0")),
                ElementsAre("2026-11-24 895.00", "2026-12-01 899.50", "2026-12-08 898.25"));
    EXPECT_THAT(parsed.chartTitles.at(QStringLiteral("chart-1")), ElementsAre("2026-12-08 880.00"));
    EXPECT_EQ(parsed.chartTitles.count(QStringLiteral("chart-2")), 0u) << "no points, no titles";

    // Time runs left to right at an even pace; a higher level sits higher.
    const auto& points = parsed.chartPoints.at(QStringLiteral("chart-0"));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_LT(points[0].first, points[1].first);
    EXPECT_DOUBLE_EQ(points[1].first - points[0].first, points[2].first - points[1].first);
    EXPECT_GT(points[0].second, points[2].second);
    EXPECT_GT(points[2].second, points[1].second);
    EXPECT_EQ(parsed.polylineOf0.split(u' ').size(), 3);
    EXPECT_EQ(parsed.polylineOf0.split(u' ')[1],
              QStringLiteral("%1,%2").arg(points[1].first).arg(points[1].second));
}

TEST(RosterReportTest, ChartPointsSpanThePlotAndSkipSnapshotsWithoutALevel) {
    std::vector<Snapshot> snapshots{At("a", "2026-12-01T00:00:00Z", "900.00"),
                                    At("a", "2026-12-02T00:00:00Z", ""),
                                    At("a", "2026-12-03T00:00:00Z", "910.00")};
    const auto points = RosterReport::ChartPoints(snapshots);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].value, 900.0);
    EXPECT_EQ(points[1].takenUtc, Utc("2026-12-03T00:00:00Z"));
    EXPECT_LT(points[0].x, points[1].x);
    EXPECT_GT(points[0].y, points[1].y);

    // A flat line sits across the middle of the plot, whose edges the rising line reaches.
    const double top = points[1].y;
    const double bottom = points[0].y;
    for (const auto& flat : {RosterReport::ChartPoints({snapshots[0]}),
                             RosterReport::ChartPoints({snapshots[0], snapshots[0]})}) {
        ASSERT_FALSE(flat.empty());
        for (const RosterReport::ChartPoint& point : flat) {
            EXPECT_DOUBLE_EQ(point.y, (top + bottom) / 2);
        }
    }
    EXPECT_DOUBLE_EQ(RosterReport::ChartPoints({snapshots[0]})[0].x,
                     (points[0].x + points[1].x) / 2);
}

// Characters XML 1.0 forbids, in every text from a server or a list file: the page stays
// well-formed and each text keeps the rest of its characters.
TEST(RosterReportTest, DropsTheCharactersXmlForbidsFromEveryTextFromOutside) {
    // Lone surrogates on either side of a kept character, and a pair that stays.
    const QString forbidden = QString::fromUtf16(u"\x01\x08\x0B\x0C\x0E\x1F\xFFFE\xFFFF") +
                              QChar(0xD800) + u'|' + QChar(0xDC00) + QString::fromUtf8("😀");
    const auto dirty = [&forbidden](const char* text) {
        return QString::fromUtf8(text) + forbidden;
    };
    const auto clean = [](const char* text) {
        return QString::fromUtf8(text) + QString::fromUtf8("|😀");
    };
    Snapshot snapshot = At("서리불꽃", "2026-12-08T10:00:00Z", "898.25");
    CharacterRow& row = snapshot.row;
    row.realmName = dirty("아즈샤라");
    row.raceName = dirty("인간");
    row.className = dirty("성기사");
    row.specName = dirty("신성");
    row.level = QStringLiteral("110");
    RosterHistory::Line withHistory = LineOf("서리불꽃", {snapshot});
    withHistory.listed.characterName = dirty("서리불꽃");
    RosterHistory::Line listedOnly = LineOf("없음", {});
    listedOnly.listed.characterName = dirty("목록");
    listedOnly.listed.realmName = dirty("하이잘");

    const QString page =
        RosterReport::Build({withHistory, listedOnly}, 7, Utc("2026-12-08T12:00:00Z"));
    const Parsed parsed = Parse(page);
    ASSERT_EQ(parsed.rosterRows.size(), 2u);
    EXPECT_EQ(parsed.rosterRows[0][0], clean("아즈샤라"));
    EXPECT_EQ(parsed.rosterRows[0][1], clean("서리불꽃"));
    EXPECT_EQ(parsed.rosterRows[0][2],
              QStringLiteral("110 %1 %2 %3").arg(clean("신성"), clean("성기사"), clean("인간")));
    EXPECT_EQ(parsed.rosterRows[1][0], clean("하이잘"));
    EXPECT_EQ(parsed.rosterRows[1][1], clean("목록"));
}
}  // namespace
