#pragma once

#include <QStringView>

#include <array>

// Texts from answers end up in the program's own line-based files: realm names and slugs in
// the settings file and in watch list lines. A text that could break a line there is refused
// where it enters.
namespace LineSafeText {

// The markers a watch list line is read by; a text holding one would be read back, in part,
// as another field.
inline constexpr std::array<QStringView, 4> kListMarkers{u"Locale:", u"Slug:", u"Server:",
                                                         u"Character:"};

// Whether the text may go into either file as it is: no line end, no zero character and no
// watch list marker.
bool FitsALine(QStringView text);

}  // namespace LineSafeText
