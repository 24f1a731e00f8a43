#pragma once

#include <QDialog>

// "Lumenrook 정보": the program's name, version and maker.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent);
};
