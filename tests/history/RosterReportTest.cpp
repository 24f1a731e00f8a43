/*
 * Checks the HTML page that RosterReport::Build writes for a roster's period by reading it back as
 * XML. Parse walks the page once and sorts what it finds into a Parsed: tables by id, chart ticks
 * by figure and loose words, so the page must be well-formed XML as well as HTML. The tests
 * compare those parts with known values of RaidRoster or with a small roster of their own, and
 * RowOf picks a row by the start of a name. Colour classes are lost in parsing, so the test about
 * them searches the raw page text.
 */
#include "RaidRoster.h"
#include "history/RosterReport.h"
#include "support/QStringPrinter.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gmock/gmock.h>

#include <map>

namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Eq;

// What a test needs of the page: the headings, every table's rows of cells, the value ticks
// of every chart, and the words it shows outside its charts.
struct Parsed {
    QString title;
    QStringList headings;
    QStringList summary;
    std::map<QString, std::vector<QStringList>> tables;
    std::map<QString, QStringList> chartTicks;  // by the chart's figure id
    QStringList viewBoxes;
    QString words;
    bool hasViewport = false;
    bool hasScript = false;
    QStringList outsideAddresses;
};

// readElementText moves the reader past the element's end tag, so the text it takes causes no
// later character event. That is why cells are added to words by hand, while the title, headings
// and list items stay out of it. Malformed XML ends the loop early: the check at the end fails,
// and what was read so far is returned.
Parsed Parse(const QString& page) {
    Parsed parsed;
    QXmlStreamReader xml(page);
    QString table;
    QString figure;
    int inSvg = 0;
    bool inStyle = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            // Copied before the branches read on: the tick check needs text-anchor after
            // readElementText has already moved the reader to the end tag.
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute& attribute : attributes) {
                // A value with a scheme counts as an outside address. A namespace name looks like
                // one too, but it is a mere identifier that nothing loads.
                if (attribute.value().contains(u"://") && attribute.name() != u"xmlns") {
                    parsed.outsideAddresses << attribute.value().toString();
                }
            }
            parsed.hasScript = parsed.hasScript || name == u"script" || name == u"link" ||
                               name == u"img" || name == u"iframe" || name == u"object";
            parsed.hasViewport =
                parsed.hasViewport ||
                (name == u"meta" && attributes.value(QStringLiteral("name")) == u"viewport");
            // Set at each start tag and cleared at each end tag, so it holds for text directly
            // inside a style element, whose CSS is not part of the words shown.
            inStyle = name == u"style";
            if (name == u"svg") {
                ++inSvg;
                parsed.viewBoxes << attributes.value(QStringLiteral("viewBox")).toString();
            } else if (name == u"table") {
                table = attributes.value(QStringLiteral("id")).toString();
            } else if (name == u"figure") {
                figure = attributes.value(QStringLiteral("id")).toString();
            } else if (name == u"tr" && !table.isEmpty()) {
                // A heading row counts like any other, which is why the first ranked character
                // stands at index 1.
                parsed.tables[table].emplace_back();
            } else if ((name == u"td" || name == u"th") && !table.isEmpty()) {
                // A cell may wrap its change in a span, and without this flag readElementText
                // raises an error at a child element. With it, "896.00 (+6.00)" comes out as one
                // string.
                const QString cell = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                parsed.tables[table].back() << cell;
                parsed.words += cell + u' ';
            } else if (name == u"text" && inSvg > 0) {
                const QString text = xml.readElementText();
                // Value ticks are told by their form, end-anchored and digits only: "890" is
                // taken, while a date such as "12-08" or a name is not.
                if (attributes.value(QStringLiteral("text-anchor")) == u"end" &&
                    QRegularExpression(QStringLiteral("^[0-9]+$")).match(text).hasMatch()) {
                    parsed.chartTicks[figure] << text;
                }
            } else if (name == u"title" && inSvg == 0) {
                parsed.title = xml.readElementText();
            } else if (name == u"h1" || name == u"h2") {
                parsed.headings << xml.readElementText();
            } else if (name == u"li") {
                parsed.summary << xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"svg") {
                --inSvg;
            } else if (xml.name() == u"table") {
                table.clear();
            }
            inStyle = false;
        } else if (xml.isCharacters() && inSvg == 0 && !inStyle) {
            parsed.words += xml.text().toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    return parsed;
}

// The row of the table whose cell in the column holds the name.
QStringList RowOf(const Parsed& parsed, const char* table, int column, const char* name) {
    // The first fitting row wins, and matching by prefix finds a name that has more characters
    // after it. No match fails the test but still returns an empty list, so check the size before
    // indexing where that may happen. A table id the page lacks throws from at().
    for (const QStringList& row : parsed.tables.at(QString::fromLatin1(table))) {
        if (row.size() > column && row[column].startsWith(QString::fromUtf8(name))) {
            return row;
        }
    }
    ADD_FAILURE() << "no row of " << name << " in " << table;
    return {};
}

TEST(RosterReportTest, IsAKoreanSelfContainedPageWithTheWindowsSummary) {
    const RosterPeriod period = PeriodOf(RaidRoster(), 7, 885);
    const Parsed parsed = Parse(RosterReport::Build(period));
    EXPECT_FALSE(parsed.hasScript);
    EXPECT_TRUE(parsed.hasViewport);
    EXPECT_THAT(parsed.outsideAddresses, testing::IsEmpty());

    EXPECT_EQ(parsed.title, QStringLiteral("주간 변화 보고서 - 최근 7일"));
    EXPECT_THAT(parsed.headings,
                ElementsAre("주간 변화 보고서", "요약", "변화 순위", "착용템렙 추이", "캐릭터 목록",
                            "레이드 진행", "쐐기돌 클리어"));
    EXPECT_EQ(parsed.summary, period.summary);
    // The period starts at midnight in Seoul and ends at 21:00, an hour before the page is
    // written.
    EXPECT_TRUE(parsed.words.contains(
        QStringLiteral("기간: 최근 7일 (2026-12-01 00:00 KST ~ 2026-12-08 21:00 KST)")));
    EXPECT_TRUE(parsed.words.contains(QStringLiteral("작성: 2026-12-08 22:00 KST")));
    // Every word is Korean but the zone's names.
    QString words = parsed.words;
    words.remove(QStringLiteral("Asia/Seoul")).remove(QStringLiteral("KST"));
    EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << words.toStdString();
}

TEST(RosterReportTest, EveryChartSharesTheRostersAxisAndScalesByItsViewBox) {
    const Parsed parsed = Parse(RosterReport::Build(PeriodOf(RaidRoster(), 7)));
    // A chart gets an entry here once it has a value tick, so the count also shows that 사랑, who
    // has no readings, still gets a chart with an axis.
    ASSERT_EQ(parsed.chartTicks.size(), 9u + 1u) << "the roster's chart, then one per character";
    const QStringList& axis = parsed.chartTicks.at(QStringLiteral("chart-roster"));
    EXPECT_GE(axis.size(), 4);
    for (const auto& [chart, ticks] : parsed.chartTicks) {
        EXPECT_EQ(ticks, axis) << chart.toStdString();
    }
    ASSERT_EQ(parsed.viewBoxes.size(), 10);
    for (const QString& viewBox : parsed.viewBoxes) {
        EXPECT_TRUE(viewBox.startsWith(QStringLiteral("0 0 "))) << viewBox.toStdString();
    }
}

TEST(RosterReportTest, MarksUnreadCharactersAndThePeriodsNewKills) {
    const Parsed parsed = Parse(RosterReport::Build(PeriodOf(RaidRoster(), 7)));
    // In the roster: name, server, description, three values, last read, state.
    EXPECT_THAT(RowOf(parsed, "roster", 0, "바다"),
                ElementsAre("바다", "아즈샤라", "110 신성 성기사 인간", "905.00", "878.00", "54",
                            "2026-11-25 21:00 KST", "미확인 13일"));
    EXPECT_THAT(RowOf(parsed, "roster", 0, "사랑"),
                ElementsAre("사랑", "아즈샤라", "", "", "", "", "", "기록 없음"));
    EXPECT_EQ(RowOf(parsed, "roster", 0, "가람")[4], QStringLiteral("896.00 (+6.00)"));

    // Ranked by the change; the unread come last, unranked, with their marks.
    const std::vector<QStringList>& ranked = parsed.tables.at(QStringLiteral("ranked"));
    // One heading row and nine characters. Rows 1 to 6 are ranked, down to 라온, who fell from
    // 895.00 to 893.75; from row 7 on the rank is empty.
    ASSERT_EQ(ranked.size(), 10u);
    EXPECT_THAT(ranked[1], ElementsAre("1", "가람", "896.00", "(+6.00)", ""));
    EXPECT_THAT(ranked[6], ElementsAre("6", "라온", "893.75", "(-1.25)", ""));
    EXPECT_THAT(ranked[7], ElementsAre("", "바다", "878.00", "", "미확인 13일"));

    // Four bosses of the Emerald Nightmare newly defeated on heroic, and none elsewhere.
    const QStringList kills = RowOf(parsed, "kills", 0, "가람");
    // Cell 0 is the name and cell 3 the first raid's heroic count. 나래 has the same 4/7 as 가람 but
    // no mark, because the mark counts kills new in the period.
    ASSERT_EQ(kills.size(), 13);
    EXPECT_EQ(kills[3], QStringLiteral("4/7 (+4)"));
    EXPECT_EQ(kills[11], QStringLiteral("0/10"));
    EXPECT_EQ(RowOf(parsed, "kills", 0, "나래")[3], QStringLiteral("4/7"));
}

TEST(RosterReportTest, AStaleChangeIsNeverGreen) {
    // Read within the period, but not on the newest run's date: its gain is grey, and marked.
    Roster roster;
    roster.Add("가람", {At("가람", kLastWeek, "890.00"), At("가람", kThisWeek, "892.00")});
    roster.Add("나래",
               {At("나래", kLastWeek, "890.00"), At("나래", "2026-12-05T12:00:00Z", "893.00")});
    const QString page = RosterReport::Build(PeriodOf(roster, 7));
    EXPECT_TRUE(page.contains(QStringLiteral("<span class=\"up\">(+2.00)</span>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span class=\"stale\">(+3.00)</span>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<span class=\"up\">(+3.00)</span>")));
    // 12:00 UTC on 12-05 is 21:00 in Seoul, three days before the newest run on 12-08, hence 미확인
    // 3일. The stale +3.00 still ranks ahead of +2.00; staleness changes its colour, not its place.
    EXPECT_THAT(RowOf(Parse(page), "ranked", 1, "나래"),
                ElementsAre("1", "나래", "893.00", "(+3.00)", "미확인 3일"));
}

// Characters XML 1.0 forbids, in every text from a server or a list file: the page stays
// well-formed and each text keeps the rest of its characters.
TEST(RosterReportTest, DropsTheCharactersXmlForbidsFromEveryTextFromOutside) {
    // Lone surrogates on either side of a kept character, and a pair that stays.
    const QString forbidden = QString::fromUtf16(u"\x01\x08\x0B\x0C\x0E\x1F\xFFFE\xFFFF") +
                              QChar(0xD800) + u'|' + QChar(0xDC00) + QString::fromUtf8("😀");
    // Below U+0020 XML 1.0 allows just tab, line feed and carriage return, so the literal takes
    // edges of the gaps around them: 01 and 08, 0B and 0C, 0E and 1F. The bar keeps D800 and DC00
    // from joining into a valid pair, which the page would have to keep.
    const auto dirty = [&forbidden](const char* text) {
        return QString::fromUtf8(text) + forbidden;
    };
    const auto clean = [](const char* text) {
        return QString::fromUtf8(text) + QString::fromUtf8("|😀");
    };
    Roster roster;
    Snapshot snapshot = At("서리불꽃", kThisWeek, "898.25");
    snapshot.row.realmName = dirty("아즈샤라");
    snapshot.row.raceName = dirty("인간");
    snapshot.row.className = dirty("성기사");
    snapshot.row.specName = dirty("신성");
    roster.Add("서리불꽃", {snapshot});
    roster.rows.back().characterName = dirty("서리불꽃");
    // With no snapshots, this character's name and server can come from the list row alone, so it
    // covers the other source of text. The < and & also have to be escaped on the page for the
    // parser to give them back.
    roster.Add("목록", {});
    roster.rows.back().characterName = dirty("<목록&>");
    roster.rows.back().realmName = dirty("하이잘");

    const Parsed parsed = Parse(RosterReport::Build(PeriodOf(roster, 7)));
    EXPECT_THAT(
        RowOf(parsed, "roster", 0, "서리불꽃"),
        testing::ElementsAreArray(
            {clean("서리불꽃"), clean("아즈샤라"),
             QStringLiteral("110 %1 %2 %3").arg(clean("신성"), clean("성기사"), clean("인간")),
             QStringLiteral("905.00"), QStringLiteral("898.25"), QStringLiteral("54"),
             QStringLiteral("2026-12-08 21:00 KST"), QString()}));
    const QStringList listed = RowOf(parsed, "roster", 0, "<목록&>");
    ASSERT_EQ(listed.size(), 8);
    EXPECT_EQ(listed[0], clean("<목록&>"));
    EXPECT_EQ(listed[1], clean("하이잘"));
}

}  // namespace
