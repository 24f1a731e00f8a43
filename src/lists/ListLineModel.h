#pragma once

#include "lists/ListColumns.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

using LineCells = std::array<QString, ListColumns::kCount>;

// The lines of one list view: thirteen texts per line. Lives on the user interface thread;
// workers reach it only through the line operations, which marshal to that thread.
class ListLineModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListLineModel(QObject* parent = nullptr);

    int LineCount() const { return static_cast<int>(lines_.size()); }
    bool HasLine(int line) const { return line >= 0 && line < LineCount(); }
    QString Cell(int line, int column) const;

    // Changes each time the lines are cleared, so that a worker still holding a line number
    // of the lines before cannot write into the lines after. Readable from any thread.
    uint64_t Epoch() const { return epoch_.load(); }

    void InsertLine(int line, const LineCells& cells);
    // Adds the lines after the last one, as one change of the model.
    void AppendLines(std::vector<LineCells> lines);
    // Removes the lines given in ascending order without repeats, as one change of the model:
    // a view's work then grows with the lines, never with their square. Lines outside the
    // model are ignored.
    void RemoveLines(const std::vector<int>& lines);
    void ClearLines();
    // Writes the given columns of an existing line; other lines are left alone.
    void SetCells(int line, int firstColumn, const LineCells& cells);
    void SetCell(int line, int column, const QString& text);
    // Writes textOf(line) into the column of every line, as one change.
    void SetColumn(int column, const std::function<QString(int)>& textOf);
    // Asks the views to bring the line into sight.
    void RevealLine(int line);

    // The tooltip of a cell, empty for none; asked on the user interface thread when a view
    // wants it, so the tip is always that of the line as it stands.
    using TipProvider = std::function<QString(int line, int column)>;
    void SetTipProvider(TipProvider provider) { tipFor_ = std::move(provider); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void LineRevealed(int line);

private:
    std::vector<LineCells> lines_;
    std::atomic<uint64_t> epoch_{0};
    TipProvider tipFor_;
};
