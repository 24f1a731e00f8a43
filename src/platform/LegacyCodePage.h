#pragma once

#include <QByteArray>
#include <QString>

// The Korean legacy code page (949) of the settings file and of watch lists that are not
// UTF-8, independent of the system's locale.
namespace LegacyCodePage {

QString Decode(const QByteArray& bytes);
// Characters the code page lacks become "?".
QByteArray Encode(const QString& text);

}  // namespace LegacyCodePage
