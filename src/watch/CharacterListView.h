#pragma once

#include <QTableView>

class ListLineModel;

// A list view in report style over a line model: the thirteen columns with their widths,
// grid lines, whole-line selection, several lines selectable.
class CharacterListView : public QTableView {
    Q_OBJECT

public:
    CharacterListView(ListLineModel* lines, QWidget* parent);
};
