/*
 * Sets up the table both lists use and turns clicks, selection changes and keys into signals or
 * list actions. Lines come from the model and rows from the list behind it, matched by index: a
 * line number is looked up in the list, and the row found goes out in RowShown or DetailAsked.
 * Delete and the copy keys go through ListActions, and not while the workers are busy.
 */
#include "watch/CharacterListView.h"

#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "model/WorkState.h"
#include "platform/Clipboard.h"
#include "watch/ClassColourDelegate.h"
#include "watch/ListActions.h"

#include <QHeaderView>
#include <QKeyEvent>

CharacterListView::CharacterListView(ListLineModel& lines, CharacterList& rows,
                                     const WorkState& work, QWidget* parent)
    : QTableView(parent), lines_(lines), rows_(rows), work_(work) {
    // Comes first: the column settings need the model's columns, and the selection model connected
    // below is the one made here.
    setModel(&lines);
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
    // A width of 0 marks a column that is hidden from the user; its cells stay in the model.
    for (int column = 0; column < ListColumns::kCount; ++column) {
        const int width = ListColumns::kColumns[static_cast<size_t>(column)].width;
        setColumnWidth(column, width);
        setColumnHidden(column, width == 0);
    }
    // Lets code that knows only the model bring a line into view.
    connect(&lines, &ListLineModel::LineRevealed, this,
            [this](int line) { scrollTo(lines_.index(line, 0)); });

    // A click on the line already selected changes neither the current row nor the selection, so
    // it needs a connection of its own. Other clicks may emit RowShown more than once.
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ShowRow(index.row()); });
    // Any change of an item's state in a list with a selection shows that item's row.
    const auto changed = [this](const QModelIndex& index) {
        if (index.isValid() && selectionModel()->hasSelection()) {
            ShowRow(index.row());
        }
    };
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [changed](const QModelIndex& current, const QModelIndex&) { changed(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [changed](const QItemSelection& selected, const QItemSelection&) {
                // A change that only deselects lines brings no new indexes and shows nothing.
                if (!selected.indexes().isEmpty()) {
                    changed(selected.indexes().constFirst());
                }
            });

    // A right click on a list is the list's own, never the window's menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        // The position is already in the viewport's coordinates, which indexAt expects.
        const QModelIndex index = indexAt(at);
        if (!index.isValid()) {
            return;
        }
        // Posted, as the list's own notification would be.
        QMetaObject::invokeMethod(
            this,
            [this, line = index.row()] {
                // The row is looked up when the posted call runs, so a line that has gone by then
                // asks for nothing.
                if (const auto row = rows_.RowAt(line)) {
                    emit DetailAsked(*row);
                }
            },
            Qt::QueuedConnection);
    });
}

std::vector<int> CharacterListView::SelectedLines() const {
    std::vector<int> lines;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        lines.push_back(index.row());
    }
    return lines;
}

void CharacterListView::ShowRow(int line) {
    if (const auto row = rows_.RowAt(line)) {
        emit RowShown(*row);
    }
}

void CharacterListView::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const int key = event->key();
    if (key != Qt::Key_Delete && !(control && (key == Qt::Key_C || key == Qt::Key_A))) {
        QTableView::keyPressEvent(event);
        return;
    }
    // The workers add and rewrite rows meanwhile.
    if (work_.busy != 0) {
        // Returns without the view's own handling, which would still copy or select on these keys.
        return;
    }
    if (key == Qt::Key_Delete) {
        ListActions::DeleteLines(SelectedLines(), lines_, rows_);
    } else if (key == Qt::Key_A) {
        selectAll();
    } else if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        SetClipboardText(ListActions::CellText(lines_, SelectedLines()));
    } else {
        SetClipboardText(ListActions::SummaryText(rows_, SelectedLines()));
    }
}
