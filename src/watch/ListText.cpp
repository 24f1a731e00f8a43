/*
 * Writes a list as TSV or CSV text. Document puts the header record first, then passes the cells
 * of each line through Record, which escapes them for the format and adds separators and line end.
 * Cells stay unescaped until then, so HeaderCells and LineCells serve both formats.
 */
#include "watch/ListText.h"

#include "lists/ListColumns.h"
#include "watch/ListLinks.h"

namespace ListText {

namespace {

QString TsvCell(QString cell) {
    for (const char16_t separator : {u'\t', u'\r', u'\n'}) {
        // Replaced one for one, so a CR LF pair leaves two blanks.
        cell.replace(separator, u' ');
    }
    return cell;
}

QString CsvCell(const QString& cell) {
    const bool quoted =
        cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n');
    if (!quoted) {
        return cell;
    }
    QString doubled = cell;
    // Quotes are doubled before the outer pair is added, or that pair would be doubled too: a"b
    // becomes "a""b".
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

}  // namespace

QStringList HeaderCells() {
    QStringList cells;
    for (const ListColumns::Column& column : ListColumns::kColumns) {
        cells.push_back(QString::fromUtf8(column.header));
    }
    return cells;
}

QStringList LineCells(const ListLineModel& lines, int line, Links links) {
    QStringList cells;
    for (int column = 0; column < ListColumns::kCount; ++column) {
        // Columns are walked in index order and each adds exactly one cell, even an empty address,
        // so later cells stay under their headers.
        if (column < ListColumns::kFirstLink || column > ListColumns::kLastLink) {
            cells.push_back(lines.Cell(line, column));
        } else if (links == Links::Search) {
            cells.push_back(ListLinks::SearchListLink(lines, line, column));
        } else {
            cells.push_back(ListLinks::WatchListLink(lines, line, column));
        }
    }
    return cells;
}

QString Record(const QStringList& cells, Format format) {
    QStringList written;
    for (const QString& cell : cells) {
        written.push_back(format == Format::Tsv ? TsvCell(cell) : CsvCell(cell));
    }
    return format == Format::Tsv ? written.join(u'\t') + u'\n'
                                 : written.join(u',') + QStringLiteral("\r\n");
}

QString Document(const ListLineModel& lines, Links links, Format format) {
    // A list without lines still gives the header record.
    QString text = Record(HeaderCells(), format);
    for (int line = 0; line < lines.LineCount(); ++line) {
        text += Record(LineCells(lines, line, links), format);
    }
    return text;
}

}  // namespace ListText
