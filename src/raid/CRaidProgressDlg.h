#pragma once

#include "model/CharacterRow.h"

#include <QWidget>

// The panel beside the lists: one character's kills per raid boss and difficulty, its
// keystone clears and when it was last seen. It has no input of its own.
class CRaidProgressDlg : public QWidget {
    Q_OBJECT

public:
    explicit CRaidProgressDlg(QWidget* parent);

    void ShowRow(const CharacterRow& row);
    QString CellText(int id) const;

private:
    void AddLabel(int id, const QString& text, int x, int y, int width, Qt::Alignment alignment);
};
