#pragma once

#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "model/CharacterRow.h"

#include <QString>

#include <vector>

// Progress message of a line while its row is fetched again.
inline constexpr const char* kDownloadAttemptText = "다운로드 시도";

// One line of a list as a worker knows it: the line number it was given while the lines had
// the epoch noted. Writes through it are dropped once the lines have been cleared since, and,
// given its list, once that list's rows may have moved to other indexes (its generation).
struct LineRef {
    ListLineModel* lines = nullptr;
    int index = -1;
    uint64_t epoch = 0;
    const CharacterList* list = nullptr;
    uint64_t generation = 0;
};

// The cells a line shows for a row; column 0 (the line number) is left empty.
LineCells LineCellsFor(const CharacterRow& row);
// Column 8: level, specialisation, class and race.
QString DescriptionCell(const CharacterRow& row);
// Column 8 while a request for the row runs.
QString ProgressCell(const CharacterRow& row, const QString& message);

// User interface thread. Adds a watch list line for the row at the end and returns its
// index; with append the row is also appended to the watch list. Column 0 stays empty
// until the caller renumbers.
int AddWatchLine(ListLineModel& watchLines, CharacterList& watchList, const CharacterRow& row,
                 bool append);

// User interface thread. Adds numbered watch list lines for the rows at the end, as one
// change of the lines, and brings the last into sight; with append the rows are also appended
// to the watch list.
void AddWatchLines(ListLineModel& watchLines, CharacterList& watchList,
                   const std::vector<CharacterRow>& rows, bool append);

// Any thread. Rewrites the line (number, realm, name, levels, description, links) from the
// row; locale and slug stay as they are. Nothing happens when the line does not exist.
void UpdateListLine(const LineRef& line, const CharacterRow& row);
void UpdateListLine(ListLineModel& lines, int index, const CharacterRow& row);

// Any thread. Shows a progress message in column 8 of the line.
void ShowLineProgress(const LineRef& line, const CharacterRow& row, const QString& message);
void ShowLineProgress(ListLineModel& lines, int index, const CharacterRow& row,
                      const QString& message);

// User interface thread. Writes every line's index into column 0.
void RenumberList(ListLineModel& lines);
