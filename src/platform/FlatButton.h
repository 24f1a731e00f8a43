#pragma once

#include <QPushButton>

// A push button drawn in the program's flat style: a plain face, a one-pixel edge and its
// caption centred on one line, cut off where the button ends.
class FlatButton : public QPushButton {
    Q_OBJECT

public:
    explicit FlatButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
