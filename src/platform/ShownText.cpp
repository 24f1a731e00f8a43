#include "platform/ShownText.h"

namespace {

bool ReordersText(QChar c) {
    const char16_t code = c.unicode();
    return code == u'\u061C' || code == u'\u200E' || code == u'\u200F' ||
           (code >= u'\u202A' && code <= u'\u202E') || (code >= u'\u2066' && code <= u'\u2069');
}

}  // namespace

QString ShownText(QString text) {
    // Wrapping the text in an isolate instead would not hold: a closing mark of its own ends
    // the isolate early and lets an override run on over the words after it.
    text.removeIf(ReordersText);
    return text;
}
