#include "platform/LegacyCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>

#include <atomic>

namespace {

// ICU's name for the full code page 949 table; "CP949" and "EUC-KR" map to a smaller one.
std::atomic<const char*> converterName{"windows-949"};

template <typename Converter>
std::optional<Converter> MakeConverter() {
    const char* name = converterName.load();
    Converter converter(name);
    if (!converter.isValid()) {
        qCritical(
            "Lumenrook: this Qt has no \"%s\" converter; files in the Korean code page "
            "are neither read nor written.",
            name);
        return std::nullopt;
    }
    return converter;
}

}  // namespace

namespace LegacyCodePage {

std::optional<QString> Decode(const QByteArray& bytes) {
    std::optional<QStringDecoder> decoder = MakeConverter<QStringDecoder>();
    if (!decoder) {
        return std::nullopt;
    }
    return decoder->decode(bytes);
}

std::optional<QByteArray> Encode(const QString& text) {
    std::optional<QStringEncoder> encoder = MakeConverter<QStringEncoder>();
    if (!encoder) {
        return std::nullopt;
    }
    return encoder->encode(text);
}

void SetConverterName(const char* name) {
    converterName = name;
}

}  // namespace LegacyCodePage
