#include "service/AddressEncoding.h"

#include <QByteArray>

QString PercentEncoded(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}
