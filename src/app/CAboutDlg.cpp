#include "app/CAboutDlg.h"

#include "platform/DialogTexts.h"
#include "platform/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Lumenrook 정보"));
    // A window of its own does not inherit its parent's font, and the layout below is measured
    // in the units of the main window's template font.
    if (parent != nullptr) {
        setFont(parent->font());
    }
    setFixedSize(DialogUnitsToPixels(0, 0, 170, 62).size());

    auto* icon = new QLabel(this);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    icon->setGeometry(DialogUnitsToPixels(14, 14, 21, 21));

    // Both lines reach as far right as the button does.
    constexpr int kLineWidth = 163 - 42;
    auto* name = new QLabel(QStringLiteral("Lumenrook, 버전 1.0"), this);
    name->setGeometry(DialogUnitsToPixels(42, 14, kLineWidth, 8));
    auto* maker = new QLabel(QStringLiteral("Copyright (C) 2026 Lumenrook"), this);
    maker->setGeometry(DialogUnitsToPixels(42, 26, kLineWidth, 8));

    auto* ok = new QPushButton(QString::fromUtf8(DialogTexts::kOk), this);
    ok->setObjectName(QStringLiteral("ctl1"));
    ok->setDefault(true);
    ok->setGeometry(DialogUnitsToPixels(113, 41, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
