/*
 * Checks the SVG text that ChartSvg writes by reading it back with an XML parser and comparing
 * what is found with the layout it came from. Roster builds that layout, Write turns it into text,
 * and Parse gathers the root's attributes, circles, titles and texts in document order. Elements
 * outside a small known set are gathered as well, so markup that slipped in through a name would
 * show up.
 */
#include "history/ChartSvg.h"
#include "support/QStringPrinter.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

const QTimeZone kSeoul("Asia/Seoul");

int64_t Utc(const char* isoTime) {
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate).toSecsSinceEpoch();
}

// Lists keep the order of the document, which lets the tests match circles and titles with the
// layout's points one by one. An empty error means the whole text was well formed.
struct Parsed {
    QString error;
    QString rootName;
    QString rootNamespace;
    QString viewBox;
    QString width;
    int polylines = 0;
    std::vector<std::pair<double, double>> circles;
    QStringList titles;
    QStringList texts;
    QStringList otherElements;
};

// The first start element is taken as the root, and later ones are sorted by name. The loop also
// ends at the first error, because atEnd() is true then, so what was gathered up to there is kept
// together with the error text.
Parsed Parse(const QString& svg) {
    Parsed parsed;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString name = xml.name().toString();
        if (parsed.rootName.isEmpty()) {
            parsed.rootName = name;
            parsed.rootNamespace = xml.namespaceUri().toString();
            parsed.viewBox = attributes.value(QStringLiteral("viewBox")).toString();
            parsed.width = attributes.value(QStringLiteral("width")).toString();
        } else if (name == u"polyline") {
            ++parsed.polylines;
        } else if (name == u"circle") {
            parsed.circles.emplace_back(attributes.value(QStringLiteral("cx")).toDouble(),
                                        attributes.value(QStringLiteral("cy")).toDouble());
        } else if (name == u"title") {
            // Reads on to the closing tag and undoes the escaping. A child element inside would
            // raise an error, so a title that parses holds nothing but text.
            parsed.titles << xml.readElementText();
        } else if (name == u"text") {
            parsed.texts << xml.readElementText();
        } else if (name != u"g" && name != u"line" && name != u"rect") {
            // Groups, lines and rectangles may appear and are not counted. Anything else is kept
            // by name for the tests to turn down.
            parsed.otherElements << name;
        }
    }
    if (xml.hasError()) {
        parsed.error = xml.errorString();
    }
    return parsed;
}

// 나래 has a single sample, so its 846 is carried into the later averages: 846 alone, then (850 +
// 846) / 2 = 848, then (852.5 + 846) / 2 = 849.25.
ChartLayout Roster(const QString& name, const QTimeZone& zone = kSeoul) {
    const int64_t day = Utc("2024-03-01T00:00:00+09:00");
    return ChartLayout::Roster(
        {{name, {163, 48, 201}, {{day + 86400, 850}, {day + 4 * 86400, 852.5}}},
         {QStringLiteral("나래"), {0, 112, 222}, {{day, 846}}}},
        {day, day + 10 * 86400}, {400, 200, 10}, zone);
}

TEST(ChartSvgTest, IsOneSvgElementThatScalesToItsBox) {
    const ChartLayout layout = Roster(QStringLiteral("가람"));
    const QString svg = ChartSvg().Write(layout);
    const Parsed parsed = Parse(svg);

    ASSERT_EQ(parsed.error, QString()) << svg.toStdString();
    EXPECT_EQ(parsed.rootName, QStringLiteral("svg"));
    EXPECT_EQ(parsed.rootNamespace, QStringLiteral("http://www.w3.org/2000/svg"));
    EXPECT_EQ(parsed.viewBox, QStringLiteral("0 0 400.0 200.0"));
    EXPECT_EQ(parsed.width, QStringLiteral("100%"));
    EXPECT_THAT(parsed.otherElements, ElementsAre());
    // The namespace holds the one "://" allowed, so a link to a font, image or style sheet would
    // raise the count.
    EXPECT_EQ(svg.count(u"://"), 1) << "an outside address beside the namespace";

    // A line per character and the average, which has its rim beneath it.
    EXPECT_EQ(parsed.polylines, 4);
    // Every point is there, where the layout put it, with its value and local time.
    std::vector<std::pair<double, double>> points;
    for (const ChartLine& line : layout.lines) {
        for (const ChartPoint& point : line.points) {
            points.emplace_back(point.x, point.y);
        }
    }
    // Six circles: two for 가람, one for 나래 and three for the average. Stopping on a different count
    // keeps the index below in range.
    ASSERT_EQ(parsed.circles.size(), points.size());
    for (size_t index = 0; index < points.size(); ++index) {
        // 0.05 is the largest error that rounding to one decimal can make, the precision also seen
        // in the viewBox.
        EXPECT_NEAR(parsed.circles[index].first, points[index].first, 0.05);
        EXPECT_NEAR(parsed.circles[index].second, points[index].second, 0.05);
    }
    EXPECT_THAT(
        parsed.titles,
        ElementsAre("가람: 850.00 (2024-03-02 00:00 KST)", "가람: 852.50 (2024-03-05 00:00 KST)",
                    "나래: 846.00 (2024-03-01 00:00 KST)", "평균: 846.00 (2024-03-01 00:00 KST)",
                    "평균: 848.00 (2024-03-02 00:00 KST)", "평균: 849.25 (2024-03-05 00:00 KST)"));
    QStringList labels;
    for (const ChartLabel& label : layout.labels) {
        labels << label.text;
    }
    EXPECT_EQ(parsed.texts, labels);
}

TEST(ChartSvgTest, OneWriterKeepsEachChartsOwnZone) {
    // One writer is used twice on purpose: a zone remembered from the first chart would put
    // Seoul's times into the second. Midnight in Seoul on the 2nd is 16:00 on the 1st in Berlin.
    ChartSvg writer;
    const Parsed seoul = Parse(writer.Write(Roster(QStringLiteral("가람"))));
    const Parsed berlin =
        Parse(writer.Write(Roster(QStringLiteral("가람"), QTimeZone("Europe/Berlin"))));
    ASSERT_FALSE(seoul.titles.isEmpty());
    ASSERT_FALSE(berlin.titles.isEmpty());
    EXPECT_EQ(seoul.titles.front(), QStringLiteral("가람: 850.00 (2024-03-02 00:00 KST)"));
    EXPECT_EQ(berlin.titles.front(), QStringLiteral("가람: 850.00 (2024-03-01 16:00 CET)"));
}

TEST(ChartSvgTest, NamesAreEscapedAndFreeOfWhatXmlForbids) {
    // Mixes characters that must be escaped with three that XML 1.0 cannot hold even when escaped:
    // U+0001, half of a surrogate pair and U+FFFF. The first group has to come back unchanged and
    // the second has to vanish.
    const QString hostile = QStringLiteral("<b>&\"가'") + QChar(0x01) + QChar(0xD800) +
                            QStringLiteral("]]>") + QChar(0xFFFF);
    const ChartLayout layout = Roster(hostile);
    const Parsed parsed = Parse(ChartSvg().Write(layout));
    ASSERT_EQ(parsed.error, QString());
    ASSERT_FALSE(parsed.titles.isEmpty());
    EXPECT_EQ(parsed.titles.front(), QStringLiteral("<b>&\"가']]>: 850.00 (2024-03-02 00:00 KST)"));
    // Written without escaping, the <b> of the name would turn up here as an element.
    EXPECT_THAT(parsed.otherElements, ElementsAre());
}

}  // namespace
