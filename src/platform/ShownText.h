#pragma once

#include <QString>

// An outside text (a name, a realm, a specialisation) as it may be drawn among the program's
// own words: without the controls that reorder what follows them (embeddings, overrides,
// isolates, their ends and the directional marks), so that a name cannot turn the words
// around it backwards. Letters of right-to-left scripts keep their own order.
QString ShownText(QString text);
