#include "watch/CharacterListView.h"

#include "lists/ListLineModel.h"
#include "watch/ClassColourDelegate.h"

#include <QHeaderView>

CharacterListView::CharacterListView(ListLineModel* lines, QWidget* parent) : QTableView(parent) {
    setModel(lines);
    setItemDelegate(new ClassColourDelegate(this));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    // A header click sorts (the watch list) or does nothing; it never selects a column.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, &QTableView::selectColumn);
    for (int column = 0; column < ListColumns::kCount; ++column) {
        const int width = ListColumns::kColumns[static_cast<size_t>(column)].width;
        setColumnWidth(column, width);
        setColumnHidden(column, width == 0);
    }
    connect(lines, &ListLineModel::LineRevealed, this,
            [this, lines](int line) { scrollTo(lines->index(line, 0)); });
}
