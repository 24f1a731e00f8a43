#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Korean legacy code page (949) of the settings file and of watch lists that are not
// UTF-8, independent of the system's locale. Empty results when this Qt has no converter for
// it: a file read or written in another code page would garble every Korean text.
namespace LegacyCodePage {

std::optional<QString> Decode(const QByteArray& bytes);
// Like Decode, but empty as well when the bytes are not all whole characters of the code page
// (a byte that begins none, a character cut short), instead of substituting for them.
std::optional<QString> DecodeWhole(const QByteArray& bytes);
// Characters the code page lacks become "?".
std::optional<QByteArray> Encode(const QString& text);

// The converter's name; tests name one that does not exist.
void SetConverterName(const char* name);

}  // namespace LegacyCodePage
