#include "platform/LegacyCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>

#include <atomic>

namespace {

// ICU's name for the full code page 949 table; "CP949" and "EUC-KR" map to a smaller one.
std::atomic<const char*> converterName{"windows-949"};

// Converters are made where they are used and never moved: a moved decoder of this Qt no
// longer counts the bytes it could not decode.
bool Usable(const QStringConverter& converter, const char* name) {
    if (!converter.isValid()) {
        qCritical(
            "Lumenrook: this Qt has no \"%s\" converter; files in the Korean code page "
            "are neither read nor written.",
            name);
        return false;
    }
    return true;
}

}  // namespace

namespace LegacyCodePage {

std::optional<QString> Decode(const QByteArray& bytes) {
    const char* name = converterName.load();
    QStringDecoder decoder(name);
    if (!Usable(decoder, name)) {
        return std::nullopt;
    }
    return decoder.decode(bytes);
}

std::optional<QString> DecodeWhole(const QByteArray& bytes) {
    const char* name = converterName.load();
    // Stateless: a character cut short at the end counts as an error instead of waiting for
    // more bytes.
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    if (!Usable(decoder, name)) {
        return std::nullopt;
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::optional<QByteArray> Encode(const QString& text) {
    const char* name = converterName.load();
    QStringEncoder encoder(name);
    if (!Usable(encoder, name)) {
        return std::nullopt;
    }
    return encoder.encode(text);
}

void SetConverterName(const char* name) {
    converterName = name;
}

}  // namespace LegacyCodePage
