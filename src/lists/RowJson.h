#pragma once

#include "model/CharacterRow.h"

#include <json/value.h>

// A row for other programs as JSON: its texts as strings, and as numbers what the program
// reads as numbers (level, item levels, artifact level, kill counts, keystone clears). A
// number cell holding something else, such as an error mark, keeps its text; an empty one is
// null, as is a kill count the source did not give.
namespace RowJson {

Json::Value Row(const CharacterRow& row);
// The text as a JSON number when it reads as one, else as the text (null when empty).
Json::Value Number(const QString& text);

}  // namespace RowJson
