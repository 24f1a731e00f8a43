#include "history/RosterReport.h"

#include "history/RosterChanges.h"
#include "lists/ClassColours.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "raid/BossTable.h"

#include <QDateTime>

#include <algorithm>

namespace RosterReport {

namespace {

using RosterChanges::Measure;

// The plot area inside each chart, in SVG units.
constexpr double kChartWidth = 420;
constexpr double kChartHeight = 160;
constexpr double kPlotLeft = 56;
constexpr double kPlotRight = 410;
constexpr double kPlotTop = 12;
constexpr double kPlotBottom = 128;

const char* const kStyle = R"(
body { font-family: "NanumGothic", "Malgun Gothic", sans-serif; margin: 24px; color: #111; }
h1 { font-size: 20px; } h2 { font-size: 16px; margin-top: 28px; }
table { border-collapse: collapse; margin-bottom: 12px; }
th, td { border: 1px solid #999; padding: 3px 6px; font-size: 12px; text-align: center; }
td.text { text-align: left; }
.up, .down, .same { background: #fff; color: #333; padding: 0 3px; border-radius: 3px; }
.up { color: #0a7d20; font-weight: bold; } .down { color: #b00020; font-weight: bold; }
.charts { display: flex; flex-wrap: wrap; gap: 12px; }
figure { margin: 0; border: 1px solid #ccc; padding: 4px; break-inside: avoid; }
figcaption { font-size: 12px; font-weight: bold; }
svg text { font-size: 10px; fill: #333; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media print { body { margin: 0; } }
)";

// Characters XML 1.0 allows nowhere, not even escaped: a page holding one is no page at all.
bool XmlForbidden(char16_t unit) {
    return (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xFFFE ||
           unit == 0xFFFF;
}

// A text from outside (a server's, a list file's) as the page may hold it.
QString Escaped(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text[at];
        if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            kept += unit;
            kept += text[++at];
        } else if (!unit.isSurrogate() && !XmlForbidden(unit.unicode())) {
            kept += unit;
        }
    }
    return kept.toHtmlEscaped();
}

QString Header(int column) {
    return QString::fromUtf8(ListColumns::kColumns[static_cast<size_t>(column)].header);
}

// Dates and times are the user's, as the window shows them.
QString DateText(int64_t takenUtc) {
    return QDateTime::fromSecsSinceEpoch(takenUtc).toString(QStringLiteral("yyyy-MM-dd"));
}

QString TimeText(int64_t takenUtc) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(takenUtc);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString Number(double value) {
    return QString::asprintf("%.2f", value);
}

// A value with its change beside it, coloured by direction.
QString ValueCell(const RosterHistory::Line& line, const Measure& measure) {
    if (!line.change.newest) {
        return QStringLiteral("<td></td>");
    }
    const auto value = RosterChanges::ValueOf(line.change.newest->row, measure);
    QString cell = QStringLiteral("<td>");
    if (value) {
        cell += RosterChanges::HasDecimals(measure) ? Number(*value)
                                                    : QString::asprintf("%.0f", *value);
    }
    const auto difference = RosterChanges::Difference(line.change, measure);
    if (difference) {
        const char* direction = *difference > 0 ? "up" : (*difference < 0 ? "down" : "same");
        cell += QStringLiteral(" <span class=\"%1\">(%2)</span>")
                    .arg(QString::fromLatin1(direction),
                         RosterChanges::DifferenceText(*difference, measure));
    }
    return cell + QStringLiteral("</td>");
}

QString RowStyle(const CharacterRow& row) {
    const LineColours colours = ColoursForDescription(DescriptionCell(row));
    return QStringLiteral("background-color: rgb(%1, %2, %3); color: %4")
        .arg(colours.red)
        .arg(colours.green)
        .arg(colours.blue)
        .arg(colours.whiteText ? QStringLiteral("#fff") : QStringLiteral("#000"));
}

const CharacterRow& Shown(const RosterHistory::Line& line) {
    return line.change.newest ? line.change.newest->row : line.listed;
}

QString RosterTable(const std::vector<RosterHistory::Line>& lines) {
    QString html =
        QStringLiteral(
            "<table id=\"roster\"><tr><th>%1</th><th>%2</th><th>%3</th>"
            "<th>%4</th><th>%5</th><th>%6</th><th>newest</th>"
            "<th>compared with</th></tr>\n")
            .arg(Header(ListColumns::kRealm), Header(ListColumns::kCharacter),
                 Header(ListColumns::kDescription), Header(ListColumns::kBestItemLevel),
                 Header(ListColumns::kEquippedItemLevel), Header(ListColumns::kArtifactLevel));
    for (const RosterHistory::Line& line : lines) {
        const CharacterRow& row = Shown(line);
        html += QStringLiteral(
                    "<tr class=\"character\" style=\"%1\"><td>%2</td><td>%3</td>"
                    "<td class=\"text\">%4</td>")
                    .arg(RowStyle(row), Escaped(row.realmName), Escaped(line.listed.characterName),
                         line.change.newest ? Escaped(DescriptionCell(row)) : QString());
        html += ValueCell(line, RosterChanges::kBestItemLevel) +
                ValueCell(line, RosterChanges::kEquippedItemLevel) +
                ValueCell(line, RosterChanges::kArtifactLevel);
        html += QStringLiteral("<td>%1</td><td>%2</td></tr>\n")
                    .arg(line.change.newest ? TimeText(line.change.newest->takenUtc) : QString(),
                         line.change.older ? TimeText(line.change.older->takenUtc) : QString());
    }
    return html + QStringLiteral("</table>\n");
}

QString Chart(const RosterHistory::Line& line, int index) {
    const std::vector<ChartPoint> points = ChartPoints(line.snapshots);
    QString svg = QStringLiteral(
                      "<figure><figcaption>%1 - %2</figcaption>"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" id=\"chart-%3\" "
                      "width=\"%4\" height=\"%5\" viewBox=\"0 0 %4 %5\">")
                      .arg(Escaped(line.listed.characterName), Escaped(Shown(line).realmName))
                      .arg(index)
                      .arg(kChartWidth)
                      .arg(kChartHeight);
    // The axes.
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"#333\"/>")
               .arg(kPlotLeft)
               .arg(kPlotTop)
               .arg(kPlotBottom);
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#333\"/>")
               .arg(kPlotLeft)
               .arg(kPlotBottom)
               .arg(kPlotRight);
    if (points.empty()) {
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\">-</text>")
                   .arg((kPlotLeft + kPlotRight) / 2)
                   .arg((kPlotTop + kPlotBottom) / 2);
        return svg + QStringLiteral("</svg></figure>\n");
    }
    // Values at the top and bottom of the range, dates at both ends.
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(),
        [](const ChartPoint& a, const ChartPoint& b) { return a.value < b.value; });
    svg += QStringLiteral("<text class=\"value\" x=\"4\" y=\"%1\">%2</text>")
               .arg(highest->y + 4)
               .arg(Number(highest->value));
    svg += QStringLiteral("<text class=\"value\" x=\"4\" y=\"%1\">%2</text>")
               .arg(lowest->y + 4)
               .arg(Number(lowest->value));
    svg += QStringLiteral("<text class=\"date\" x=\"%1\" y=\"%2\">%3</text>")
               .arg(kPlotLeft)
               .arg(kPlotBottom + 16)
               .arg(DateText(points.front().takenUtc));
    svg += QStringLiteral("<text class=\"date\" x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>")
               .arg(kPlotRight)
               .arg(kPlotBottom + 16)
               .arg(DateText(points.back().takenUtc));
    QStringList polyline;
    for (const ChartPoint& point : points) {
        polyline.push_back(QStringLiteral("%1,%2").arg(point.x).arg(point.y));
    }
    svg += QStringLiteral(
               "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" "
               "points=\"%1\"/>")
               .arg(polyline.join(u' '));
    for (const ChartPoint& point : points) {
        svg += QStringLiteral(
                   "<circle cx=\"%1\" cy=\"%2\" r=\"3\" fill=\"#1f5fbf\">"
                   "<title>%3 %4</title></circle>")
                   .arg(point.x)
                   .arg(point.y)
                   .arg(DateText(point.takenUtc), Number(point.value));
    }
    return svg + QStringLiteral("</svg></figure>\n");
}

QString DefeatedCell(const CharacterRow& row, int raid, int difficulty) {
    const auto defeated =
        RosterChanges::ValueOf(row, {Measure::Kind::BossesDefeated, raid, difficulty});
    if (!defeated) {
        return {};
    }
    return QStringLiteral("%1/%2")
        .arg(static_cast<int>(*defeated))
        .arg(BossTable::kRaids[static_cast<size_t>(raid)].bossCount);
}

QString KillMatrix(const std::vector<RosterHistory::Line>& lines) {
    QString html = QStringLiteral("<table id=\"kills\"><tr><th rowspan=\"2\">%1</th>")
                       .arg(Header(ListColumns::kCharacter));
    for (const BossTable::Raid& raid : BossTable::kRaids) {
        html += QStringLiteral("<th colspan=\"4\">%1</th>").arg(QString::fromUtf8(raid.name));
    }
    html += QStringLiteral("</tr><tr>");
    for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
        html += QStringLiteral("<th>LFR</th><th>N</th><th>H</th><th>M</th>");
    }
    html += QStringLiteral("</tr>\n");
    for (const RosterHistory::Line& line : lines) {
        html += QStringLiteral("<tr><td>%1</td>").arg(Escaped(line.listed.characterName));
        for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
            for (int difficulty = 0; difficulty < BossTable::kDifficultyCount; ++difficulty) {
                html +=
                    QStringLiteral("<td>%1</td>")
                        .arg(line.change.newest ? DefeatedCell(line.change.newest->row,
                                                               static_cast<int>(raid), difficulty)
                                                : QString());
            }
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

QString KeystoneTable(const std::vector<RosterHistory::Line>& lines) {
    QString html = QStringLiteral(
                       "<table id=\"keystones\"><tr><th>%1</th><th>2+</th><th>5+</th>"
                       "<th>10+</th><th>15+</th></tr>\n")
                       .arg(Header(ListColumns::kCharacter));
    for (const RosterHistory::Line& line : lines) {
        html += QStringLiteral("<tr><td>%1</td>").arg(Escaped(line.listed.characterName));
        for (int keystone = 0; keystone < RosterChanges::kKeystoneLevels; ++keystone) {
            html += ValueCell(line, RosterChanges::Keystone(keystone));
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

}  // namespace

std::vector<ChartPoint> ChartPoints(const std::vector<Snapshot>& snapshots) {
    std::vector<ChartPoint> points;
    for (const Snapshot& snapshot : snapshots) {
        if (const auto value =
                RosterChanges::ValueOf(snapshot.row, RosterChanges::kEquippedItemLevel)) {
            points.push_back({snapshot.takenUtc, *value, 0, 0});
        }
    }
    if (points.empty()) {
        return points;
    }
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(),
        [](const ChartPoint& a, const ChartPoint& b) { return a.value < b.value; });
    // A flat line sits in the middle of a range one level either side.
    const double bottom = lowest->value == highest->value ? lowest->value - 1 : lowest->value;
    const double top = lowest->value == highest->value ? highest->value + 1 : highest->value;
    const int64_t first = points.front().takenUtc;
    const int64_t last = points.back().takenUtc;
    for (ChartPoint& point : points) {
        point.x = last == first ? (kPlotLeft + kPlotRight) / 2
                                : kPlotLeft + (kPlotRight - kPlotLeft) *
                                                  static_cast<double>(point.takenUtc - first) /
                                                  static_cast<double>(last - first);
        point.y = kPlotBottom - (kPlotBottom - kPlotTop) * (point.value - bottom) / (top - bottom);
    }
    return points;
}

QString Build(const std::vector<RosterHistory::Line>& lines, int days, int64_t madeUtc) {
    QString html = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ko\">\n<head>\n"
        "<meta charset=\"UTF-8\"/>\n<title>Lumenrook roster</title>\n<style>");
    html += QString::fromUtf8(kStyle);
    html += QStringLiteral("</style>\n</head>\n<body>\n<h1>Lumenrook roster</h1>\n");
    html += QStringLiteral("<p>%1; changes over at least %2 calendar days.</p>\n")
                .arg(TimeText(madeUtc))
                .arg(days);
    html += RosterTable(lines);
    html += QStringLiteral("<h2>%1</h2>\n<div class=\"charts\">\n")
                .arg(Header(ListColumns::kEquippedItemLevel));
    for (size_t index = 0; index < lines.size(); ++index) {
        html += Chart(lines[index], static_cast<int>(index));
    }
    html += QStringLiteral("</div>\n<h2>Raids</h2>\n");
    html += KillMatrix(lines);
    html += QStringLiteral("<h2>Keystones</h2>\n");
    html += KeystoneTable(lines);
    return html + QStringLiteral("</body>\n</html>\n");
}

}  // namespace RosterReport
