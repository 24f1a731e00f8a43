#include "platform/LegacyCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// ICU's name for the full code page 949 table; "CP949" and "EUC-KR" map to a smaller one.
const char* const kCodePageName = "windows-949";

template <typename Converter>
Converter MakeConverter() {
    Converter converter(kCodePageName);
    if (!converter.isValid()) {
        // A Qt without ICU: the system code page, which is 949 on the Korean systems we serve.
        converter = Converter(QStringConverter::System);
    }
    return converter;
}

}  // namespace

namespace LegacyCodePage {

QString Decode(const QByteArray& bytes) {
    return MakeConverter<QStringDecoder>().decode(bytes);
}

QByteArray Encode(const QString& text) {
    return MakeConverter<QStringEncoder>().encode(text);
}

}  // namespace LegacyCodePage
