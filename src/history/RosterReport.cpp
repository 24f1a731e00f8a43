/*
 * Turns a computed RosterPeriod into the text of one XHTML page; the figures come ready from the
 * period, and here they are only formatted, coloured and placed. Build writes the head and the
 * style sheet, then appends the sections in page order. Each section builds its rows from the
 * small cell and span helpers and wraps them with Table and Section. The helpers pass finished
 * markup upwards, so character names, realms, descriptions and summary sentences are escaped where
 * they first enter a string, not later. The charts share one ChartSvg, which Build hands to the
 * roster's chart first and then to the characters' charts.
 */
#include "history/RosterReport.h"

#include "history/ChartSvg.h"
#include "history/HistoryTexts.h"
#include "history/XmlText.h"
#include "lists/ClassColours.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "raid/BossTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace RosterReport {

namespace {

using RosterChanges::Measure;

// Phones first: nothing wider than the screen but the tables, which scroll in their own box
// with the names kept in sight;
// Korean words and names are never broken inside; charts take the width they are given. On
// paper no row or chart is cut between pages.
const char* const kStyle = R"(
body { font-family: "NanumGothic", "Malgun Gothic", "Apple SD Gothic Neo", sans-serif;
  margin: 16px auto; padding: 0 12px; max-width: 1200px; color: #111; line-height: 1.45;
  word-break: keep-all; overflow-wrap: break-word; }
h1 { font-size: 22px; margin: 8px 0; } h2 { font-size: 17px; margin: 26px 0 8px; }
.meta { color: #444; font-size: 13px; } .meta > span { margin-right: 12px; display: inline-block; }
#summary ul { margin: 0; padding-left: 20px; font-size: 15px; }
.scroll { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; margin-bottom: 8px; }
th, td { border: 1px solid #aaa; padding: 3px 6px; font-size: 13px; text-align: center;
  white-space: nowrap; }
th { background: #eee; }
td.text { text-align: left; }
/* A table scrolled sideways keeps its names in sight. */
td.name { position: sticky; left: 0; background-color: inherit; }
.up, .down, .same, .stale { background: #fff; padding: 0 3px; border-radius: 3px; }
.up { color: #0a7d20; font-weight: bold; } .down { color: #b00020; font-weight: bold; }
.same { color: #333; } .stale { color: #777; }
.new { color: #0a7d20; font-weight: bold; }
.mark { color: #b00020; font-weight: bold; font-size: 0.9em; }
.bar { display: inline-block; height: 9px; margin-left: 6px; vertical-align: middle; }
.bar.up { background: #0a7d20; padding: 0; } .bar.down { background: #b00020; padding: 0; }
figure { margin: 0 0 12px; break-inside: avoid; page-break-inside: avoid; }
figure.roster { max-width: 720px; }
@media (min-width: 1000px) {
  .overview { display: grid; grid-template-columns: auto minmax(0, 1fr); gap: 0 32px;
    align-items: start; }
}
.time { white-space: nowrap; }
figcaption { font-size: 13px; font-weight: bold; margin-bottom: 2px; }
#charts { margin-top: 16px; }
.charts { display: grid; gap: 12px; grid-template-columns: repeat(auto-fill, minmax(min(100%, 340px), 1fr)); }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@page { size: A4; margin: 12mm; }
@media print {
  body { margin: 0; padding: 0; max-width: none; }
  .scroll { overflow: visible; }
  th, td { font-size: 10px; padding: 2px 3px; white-space: normal; }
  tr { break-inside: avoid; page-break-inside: avoid; }
  thead { display: table-header-group; }
  h2 { break-after: avoid; page-break-after: avoid; }
  .charts { grid-template-columns: repeat(3, 1fr); }
}
)";

// The position is the index given to RosterChanges::Keystone(), so the labels must keep that
// order. The array's size follows kKeystoneLevels: a further level without a label here would
// still compile and leave a null entry.
constexpr std::array<const char*, RosterChanges::kKeystoneLevels> kKeystoneHeaders{"2+", "5+",
                                                                                   "10+", "15+"};
// The ranking's bar of the largest change, in pixels.
constexpr double kLongestBar = 60;

// The page's words are Korean, so the bytes must be read as UTF-8; a Latin-1 conversion would
// garble them.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Takes the heading from the list's own column table, so that report and list name a column alike.
// The index is not checked and must be one of the ListColumns constants.
QString Header(int column) {
    return Text(ListColumns::kColumns[static_cast<size_t>(column)].header);
}

// The text goes in as it is, because Meta passes spans in it; whoever calls this escapes plain
// text first.
QString Labelled(const char* label, const QString& text) {
    return QStringLiteral("%1: %2").arg(Text(label), text);
}

// Two decimals or none, by the measure: 930.5 becomes "930.50" where it has decimals, and 12
// becomes "12" where it has none.
QString ValueText(double value, const Measure& measure) {
    return RosterChanges::HasDecimals(measure) ? QString::asprintf("%.2f", value)
                                               : QString::asprintf("%.0f", value);
}

// Up green, down red; a character read on an earlier date than the roster's newest run shows
// its change in grey, its mark beside it, so that it never passes for current.
const char* Direction(double change, const Measure& measure, bool stale) {
    // Half of the last digit that ValueText prints, so that a change too small to be seen at that
    // precision is not coloured. With two decimals 0.004 is "same" and 0.005 is "up"; in whole
    // numbers the limit is 0.5.
    const double same = RosterChanges::HasDecimals(measure) ? 0.005 : 0.5;
    // Staleness is tested before the size of the change. As the result is then neither "up" nor
    // "down", Ranking also draws no bar for such a character.
    if (stale) {
        return "stale";
    }
    return change >= same ? "up" : (change <= -same ? "down" : "same");
}

// Empty when the measure has no change, which is not the same as a change of zero: that one is
// written out, in the "same" class.
QString ChangeSpan(const PeriodCharacter& character, const Measure& measure) {
    const auto change = character.Change(measure);
    if (!change) {
        return {};
    }
    // The word from Direction is used directly as the CSS class, so its four results must keep
    // matching rules in kStyle.
    return QStringLiteral("<span class=\"%1\">(%2)</span>")
        .arg(QLatin1StringView(Direction(*change, measure, character.Stale())),
             RosterChanges::DifferenceText(*change, measure));
}

// A cell is written even when there is no value, since leaving it out would shift the rest of the
// row under the wrong headings. A change appears only beside a value.
QString ValueCell(const PeriodCharacter& character, const Measure& measure) {
    const auto value = character.Value(measure);
    QString cell = QStringLiteral("<td>");
    if (value) {
        cell += ValueText(*value, measure);
        const QString change = ChangeSpan(character, measure);
        if (!change.isEmpty()) {
            cell += u' ' + change;
        }
    }
    return cell + QStringLiteral("</td>");
}

// The background is the character's chart colour, while black or white text is chosen from the
// description of the newest reading, or of the listed row when it was never read.
QString ClassStyle(const PeriodCharacter& character) {
    const ChartColour colour = character.colour;
    const LineColours text = ColoursForDescription(DescriptionCell(character.Shown()));
    return QStringLiteral("background-color: rgb(%1, %2, %3); color: %4")
        .arg(colour.red)
        .arg(colour.green)
        .arg(colour.blue)
        .arg(text.whiteText ? QStringLiteral("#fff") : QStringLiteral("#000"));
}

// Starts with a space because it follows a name directly in the chart captions; empty when the
// character is not stale.
QString MarkSpan(const PeriodCharacter& character) {
    const QString mark = character.StaleMark();
    return mark.isEmpty()
               ? QString()
               : QStringLiteral(" <span class=\"mark\">%1</span>").arg(XmlText::Escaped(mark));
}

// The character's name in its class colours, its stale mark beside it.
QString NameCell(const PeriodCharacter& character) {
    // The colours sit on the cell itself here, as the rows of these tables have none. The inline
    // background overrides the "inherit" of td.name, which keeps the cell opaque while other
    // columns scroll beneath it.
    return QStringLiteral("<td class=\"text name\" style=\"%1\">%2</td>")
        .arg(ClassStyle(character), XmlText::Escaped(character.listed.characterName));
}

QString LastReadCell(const RosterPeriod& period, const PeriodCharacter& character) {
    return QStringLiteral("<td>%1</td>")
        .arg(character.newest ? period.TimeText(character.newest->takenUtc) : QString());
}

// Trimming removes the space that MarkSpan puts before its mark, which has no name to stand apart
// from here.
QString StateCell(const PeriodCharacter& character) {
    return QStringLiteral("<td class=\"state\">%1</td>").arg(MarkSpan(character).trimmed());
}

// The headers are inserted unescaped, so they must be ready as markup. Being in a thead, the row
// is repeated on each printed page by the style sheet's print rules.
QString HeaderRow(const QStringList& headers) {
    QString row = QStringLiteral("<thead><tr>");
    for (const QString& header : headers) {
        row += QStringLiteral("<th>%1</th>").arg(header);
    }
    return row + QStringLiteral("</tr></thead>");
}

// Expects finished rows in body. The three texts are filled in by a single arg() call, so a "%1"
// inside a character's name is not taken for a place marker. The id must be unique on the page.
QString Table(const char* id, const QString& head, const QString& body) {
    return QStringLiteral(
               "<div class=\"scroll\"><table id=\"%1\">%2<tbody>\n%3</tbody></table></div>\n")
        .arg(QLatin1StringView(id), head, body);
}

// The heading and the content are both taken as markup; the id must differ from those of the
// tables inside.
QString Section(const char* id, const QString& heading, const QString& content) {
    return QStringLiteral("<section id=\"%1\"><h2>%2</h2>\n%3</section>\n")
        .arg(QLatin1StringView(id), heading, content);
}

// A moment kept on one line.
QString TimeSpan(const RosterPeriod& period, int64_t utc) {
    return QStringLiteral("<span class=\"time\">%1</span>")
        .arg(XmlText::Escaped(period.TimeText(utc)));
}

// The range is escaped piece by piece, because it already holds the spans of TimeSpan when it
// reaches Labelled.
QString Meta(const RosterPeriod& period) {
    QString range = XmlText::Escaped(period.Name());
    // Neither moment exists while no character was ever read; then the period's name stands alone.
    // Otherwise, with 7 days and a newest run on 2026-12-08 at 21:00 KST, the range reads
    // "2026-12-01 00:00 KST ~ 2026-12-08 21:00 KST".
    if (period.firstUtc && period.newestRunUtc) {
        range +=
            QStringLiteral(" (%1 ~ %2)")
                .arg(TimeSpan(period, *period.firstUtc), TimeSpan(period, *period.newestRunUtc));
    }
    return QStringLiteral("<p class=\"meta\"><span>%1</span> <span>%2</span> <span>%3</span></p>\n")
        .arg(Labelled(HistoryTexts::kPeriod, range),
             Labelled(HistoryTexts::kMade, TimeSpan(period, period.madeUtc)),
             Labelled(HistoryTexts::kZone, XmlText::Escaped(QString::fromUtf8(period.zone.id()))));
}

QString Summary(const RosterPeriod& period) {
    QString list = QStringLiteral("<ul>\n");
    for (const QString& sentence : period.summary) {
        list += QStringLiteral("<li>%1</li>\n").arg(XmlText::Escaped(sentence));
    }
    return Section("summary", Text(HistoryTexts::kSummary), list + QStringLiteral("</ul>\n"));
}

// Who moved and who is behind: the change of equipped item level, highest first, with a bar
// to its scale.
QString Ranking(const RosterPeriod& period) {
    // The scale is the largest change in either direction, a missing one counting as zero. Stale
    // characters count too although they get no bar, so the longest bar drawn may be shorter than
    // kLongestBar.
    double largest = 0;
    for (const PeriodCharacter& character : period.characters) {
        largest = std::max(
            largest, std::abs(character.Change(RosterChanges::kEquippedItemLevel).value_or(0)));
    }
    QString body;
    int rank = 0;
    for (const size_t index : period.ranked) {
        const PeriodCharacter& character = period.characters[index];
        const auto change = character.Change(RosterChanges::kEquippedItemLevel);
        const auto value = character.Value(RosterChanges::kEquippedItemLevel);
        // Only characters with a change get a number. Since period.ranked puts the others last,
        // the numbers run on without gaps; equal changes still get successive numbers.
        body += QStringLiteral("<tr class=\"character\"><td>%1</td>")
                    .arg(change ? QString::number(++rank) : QString());
        body += NameCell(character);
        body += QStringLiteral("<td>%1</td><td class=\"text\">")
                    .arg(value ? ValueText(*value, RosterChanges::kEquippedItemLevel) : QString());
        if (change) {
            body += ChangeSpan(character, RosterChanges::kEquippedItemLevel);
            const QLatin1StringView direction(
                Direction(*change, RosterChanges::kEquippedItemLevel, character.Stale()));
            // Past this test the change is at least Direction's limit in size, so largest is above
            // zero and can be divided by.
            if (direction == QLatin1StringView("up") || direction == QLatin1StringView("down")) {
                // The width is in proportion to the largest change, with at least one pixel so
                // that a small move stays visible. With a largest change of 12, a change of 3
                // gives 60 * 3 / 12 = 15 pixels; 0.5 against 100 gives 0.3, which rounds to 0 and
                // is raised to 1.
                body +=
                    QStringLiteral("<span class=\"bar %1\" style=\"width: %2px\"></span>")
                        .arg(direction)
                        .arg(std::max(1.0, std::round(kLongestBar * std::abs(*change) / largest)));
            }
        }
        body += QStringLiteral("</td>") + StateCell(character) + QStringLiteral("</tr>\n");
    }
    const QString head = HeaderRow({Text(HistoryTexts::kRank), Header(ListColumns::kCharacter),
                                    Header(ListColumns::kEquippedItemLevel),
                                    Text(HistoryTexts::kChange), Text(HistoryTexts::kState)});
    return Section("ranking", Text(HistoryTexts::kRanking), Table("ranked", head, body));
}

// The roster's chart, and below everything at a glance each character's on the same axis; one
// writer for both, so that each run's time is written out once.
QString RosterChart(const RosterPeriod& period, ChartSvg& writer) {
    // The trend heading has a place for the name of the measure drawn, filled with the same column
    // heading as the tables use.
    return Section("trend", Text(HistoryTexts::kTrend).arg(Header(ListColumns::kEquippedItemLevel)),
                   QStringLiteral("<figure class=\"roster\" id=\"chart-roster\">%1</figure>\n")
                       .arg(writer.Write(period.rosterChart)));
}

QString CharacterCharts(const RosterPeriod& period, ChartSvg& writer) {
    QString charts = QStringLiteral("<section id=\"charts\" class=\"charts\">\n");
    // Charts and characters are matched by index alone, so characterCharts must hold one chart per
    // character in the same order.
    for (size_t index = 0; index < period.characters.size(); ++index) {
        const PeriodCharacter& character = period.characters[index];
        // The figure's id is built from the index, which stays unique when two realms have a
        // character of the same name. Name, mark and chart go into the last arg() together, so
        // that percent signs in a name are not replaced by a later step.
        charts += QStringLiteral(
                      "<figure class=\"character\" id=\"chart-%1\"><figcaption>%2%3</figcaption>%4"
                      "</figure>\n")
                      .arg(index)
                      .arg(XmlText::Escaped(character.listed.characterName), MarkSpan(character),
                           writer.Write(period.characterCharts[index]));
    }
    return charts + QStringLiteral("</section>\n");
}

// The name comes from the list, but realm and description from the newest reading where there is
// one. Here the class colours are set on the whole row, and the name cell inherits its background
// from it.
QString Characters(const RosterPeriod& period) {
    QString body;
    for (const PeriodCharacter& character : period.characters) {
        const CharacterRow& row = character.Shown();
        body += QStringLiteral(
                    "<tr class=\"character\" style=\"%1\"><td class=\"text name\">%2</td><td>%3"
                    "</td><td class=\"text\">%4</td>")
                    .arg(ClassStyle(character), XmlText::Escaped(character.listed.characterName),
                         XmlText::Escaped(row.realmName),
                         character.newest ? XmlText::Escaped(DescriptionCell(row)) : QString());
        // The order of these cells must follow the headings below; nothing else ties a value to
        // its column.
        body += ValueCell(character, RosterChanges::kBestItemLevel) +
                ValueCell(character, RosterChanges::kEquippedItemLevel) +
                ValueCell(character, RosterChanges::kArtifactLevel);
        body += LastReadCell(period, character) + StateCell(character) + QStringLiteral("</tr>\n");
    }
    const QString head =
        HeaderRow({Header(ListColumns::kCharacter), Header(ListColumns::kRealm),
                   Header(ListColumns::kDescription), Header(ListColumns::kBestItemLevel),
                   Header(ListColumns::kEquippedItemLevel), Header(ListColumns::kArtifactLevel),
                   Text(HistoryTexts::kLastRead), Text(HistoryTexts::kState)});
    return Section("characters", Text(HistoryTexts::kCharacters), Table("roster", head, body));
}

// Bosses defeated of each raid and difficulty, this period's new ones beside: "4/10 (+2)".
QString Kills(const RosterPeriod& period) {
    // The header has two rows: the character's heading spans both, and each raid's name spans one
    // column per difficulty. Below it every character's row has one cell for the name and
    // kDifficultyCount cells for each raid.
    QString head =
        QStringLiteral("<thead><tr><th rowspan=\"2\">%1</th>").arg(Header(ListColumns::kCharacter));
    for (const BossTable::Raid& raid : BossTable::kRaids) {
        head += QStringLiteral("<th colspan=\"%1\">%2</th>")
                    .arg(BossTable::kDifficultyCount)
                    .arg(Text(raid.name));
    }
    head += QStringLiteral("</tr><tr>");
    for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
        // kDifficultyNames must have kDifficultyCount entries in the order of RaidGrid's second
        // index, or the headings drift away from the cells.
        for (const char* difficulty : BossTable::kDifficultyNames) {
            head += QStringLiteral("<th>%1</th>").arg(Text(difficulty));
        }
    }
    head += QStringLiteral("</tr></thead>");
    QString body;
    for (const PeriodCharacter& character : period.characters) {
        body += QStringLiteral("<tr class=\"character\">") + NameCell(character);
        for (size_t raid = 0; raid < BossTable::kRaids.size(); ++raid) {
            for (size_t difficulty = 0; difficulty < BossTable::kDifficultyCount; ++difficulty) {
                body += QStringLiteral("<td>");
                // No value means that the newest reading has no kills to tell, and the cell stays
                // empty; a known zero is written, as "0/10" for a raid of ten bosses.
                if (const auto defeated = character.defeated[raid][difficulty]) {
                    body += QStringLiteral("%1/%2").arg(*defeated).arg(
                        BossTable::kRaids[raid].bossCount);
                    if (const int kills = character.newKills[raid][difficulty]; kills > 0) {
                        body += QStringLiteral(" <span class=\"new\">(+%1)</span>").arg(kills);
                    }
                }
                body += QStringLiteral("</td>");
            }
        }
        body += QStringLiteral("</tr>\n");
    }
    return Section("raids", Text(HistoryTexts::kRaids), Table("kills", head, body));
}

QString Keystones(const RosterPeriod& period) {
    QStringList headers{Header(ListColumns::kCharacter)};
    for (const char* keystone : kKeystoneHeaders) {
        headers << QLatin1StringView(keystone);
    }
    QString body;
    for (const PeriodCharacter& character : period.characters) {
        body += QStringLiteral("<tr class=\"character\">") + NameCell(character);
        // Runs over the same indexes as kKeystoneHeaders, so each count lands under its own label.
        for (int keystone = 0; keystone < RosterChanges::kKeystoneLevels; ++keystone) {
            body += ValueCell(character, RosterChanges::Keystone(keystone));
        }
        body += QStringLiteral("</tr>\n");
    }
    return Section("keystones", Text(HistoryTexts::kKeystones),
                   Table("keystone-clears", HeaderRow(headers), body));
}

}  // namespace

// The result declares itself UTF-8 XML, so it has to be saved in that encoding. A browser that
// reads it as XML stops at the first markup error, which is why empty elements are closed and text
// is escaped.
QString Build(const RosterPeriod& period) {
    const QString title = Text(HistoryTexts::kReportTitle).arg(Text(HistoryTexts::kTitle));
    QString html = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ko\">\n<head>\n"
                       "<meta charset=\"UTF-8\"/>\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
                       "<title>%1 - %2</title>\n<style>")
                       .arg(title, period.Name());
    // Read as XML, the style element's content is parsed like other text, so the sheet must not
    // contain "<" or "&"; the ">" in its selectors is allowed.
    html += QString::fromUtf8(kStyle);
    html += QStringLiteral("</style>\n</head>\n<body>\n<h1>%1</h1>\n").arg(title);
    html += Meta(period);
    html += Summary(period);
    // One writer must last through both chart calls. They stand in separate statements, which
    // fixes their order: the roster's chart is written before the characters' charts.
    ChartSvg writer;
    // The ranking and the trend have to be the two direct children of this div, since the
    // wide-screen rule lays them out as the two columns of its grid.
    html += QStringLiteral("<div class=\"overview\">\n") + Ranking(period) +
            RosterChart(period, writer) + QStringLiteral("</div>\n");
    html += CharacterCharts(period, writer);
    html += Characters(period);
    html += Kills(period);
    html += Keystones(period);
    return html + QStringLiteral("</body>\n</html>\n");
}

}  // namespace RosterReport
