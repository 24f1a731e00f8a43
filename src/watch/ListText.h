#pragma once

#include "lists/ListLineModel.h"

#include <QString>
#include <QStringList>

// The lines of a list as text for other programs: one record of column headers, then one
// record per line with the cells the list shows, the link columns as the addresses a click
// opens. UTF-8 is the caller's business.
namespace ListText {

// Tsv: cells split by a tab, records ended by "\n"; a tab, CR or LF inside a cell becomes a
// space so that every record stays one line. Csv: records ended by "\r\n"; a cell holding a
// comma, a quote, CR or LF is quoted and its quotes doubled, others are written as they are.
enum class Format { Tsv, Csv };

// Which list the lines belong to: the links of search lines are those of Korean realms found
// by display name, those of watch lines follow each line's locale.
enum class Links { Search, Watch };

QStringList HeaderCells();
// The cells of the line, the link columns replaced by their addresses.
QStringList LineCells(const ListLineModel& lines, int line, Links links);
// One record with its line end.
QString Record(const QStringList& cells, Format format);
// The header record followed by a record per line.
QString Document(const ListLineModel& lines, Links links, Format format);

}  // namespace ListText
