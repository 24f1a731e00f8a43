#pragma once

#include "model/CharacterRow.h"

#include <QTableView>

#include <vector>

class CharacterList;
class ListLineModel;
struct WorkState;

// A list view in report style over a line model and the rows behind its lines: the thirteen
// columns with their widths, grid lines, whole-line selection, several lines selectable. What
// both lists do alike happens here: the keys, the row for the raid panel, the right click.
class CharacterListView : public QTableView {
    Q_OBJECT

public:
    CharacterListView(ListLineModel& lines, CharacterList& rows, const WorkState& work,
                      QWidget* parent);

    // The selected lines, in the order they were selected.
    std::vector<int> SelectedLines() const;

signals:
    // The row of a line clicked, or of any line whose state changes while the list has a
    // selection: the raid panel shows it.
    void RowShown(const CharacterRow& row);
    // A right click on a line asks for the row's detail window; the row is a copy.
    void DetailAsked(const CharacterRow& row);

protected:
    // Delete, Ctrl+C, Ctrl+Shift+C and Ctrl+A act on this list before the view's own handling,
    // which would copy one cell or select all while the workers fill the list.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowRow(int line);

    ListLineModel& lines_;
    CharacterList& rows_;
    const WorkState& work_;
};
