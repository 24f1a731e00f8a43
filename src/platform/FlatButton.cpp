#include "platform/FlatButton.h"

#include "platform/ButtonColours.h"

#include <QPainter>

namespace {

QColor ToColor(const ButtonColours::Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

FlatButton::FlatButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void FlatButton::paintEvent(QPaintEvent*) {
    const ButtonColours::Colours colours =
        ButtonColours::For(ButtonColours::StateOf(isDown(), isEnabled(), hasFocus()));
    QPainter painter(this);
    const QRect face = rect();
    painter.fillRect(face, ToColor(colours.fill));
    painter.setPen(ToColor(colours.frame));
    painter.drawRect(face.adjusted(0, 0, -1, -1));
    painter.setPen(ToColor(colours.text));
    // The whole face is the caption's box, so a long caption runs over the edge before it is cut.
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, text());
}
