/*
 * Decides by two scans whether a text fits a line-based file; markers match case-sensitively and
 * anywhere, and an empty text passes.
 */
#include "service/LineSafeText.h"

#include <algorithm>

namespace LineSafeText {

bool FitsALine(QStringView text) {
    const auto lineEnd = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\0'; };
    return std::none_of(text.begin(), text.end(), lineEnd) &&
           std::none_of(kListMarkers.begin(), kListMarkers.end(),
                        [text](QStringView marker) { return text.contains(marker); });
}

}  // namespace LineSafeText
