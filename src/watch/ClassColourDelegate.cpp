/*
 * Gives each cell the background and text colour that its line's description column stands for.
 */
#include "watch/ClassColourDelegate.h"

#include "lists/ClassColours.h"
#include "lists/ListColumns.h"

void ClassColourDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    // The base call fills the option from the model, so it comes first; afterwards it could
    // overwrite the colours set below.
    QStyledItemDelegate::initStyleOption(option, index);
    const QString description =
        index.sibling(index.row(), ListColumns::kDescription).data().toString();
    const LineColours colours = ColoursForDescription(description);
    option->backgroundBrush = QColor(colours.red, colours.green, colours.blue);
    const QColor text = colours.whiteText ? Qt::white : Qt::black;
    option->palette.setColor(QPalette::Text, text);
}
