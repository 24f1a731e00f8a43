#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// Positions in the dialog templates are dialog units of the template font (6 x 12 pixel
// base units at 96 dpi): 1.5 pixels across and down. Edges are rounded as the platform's
// dialog manager rounds them.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
QRect DialogUnitsToPixels(int x, int y, int width, int height);

// The object name a template's control goes by, so that tests and tools find it by its id.
inline QString ControlName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}

// The templates' fixed-width Korean face, then a free one for systems without it.
inline QStringList TemplateFontFamilies() {
    return {QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding")};
}
