#pragma once

#include <QStyledItemDelegate>

// Paints every cell of a line in the colours of the class its description names.
class ClassColourDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
