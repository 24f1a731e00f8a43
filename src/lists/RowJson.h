#pragma once

#include "model/CharacterRow.h"

#include <json/value.h>

#include <cstdint>

// A row for other programs as JSON. Texts are strings; what the program reads as numbers
// (level, item levels, artifact level, keystone clears, kill counts) is a number, or null where
// the row holds none: an empty cell, a value that is not a finite number, a count the run did
// not read. An error mark in the artifact level cell goes in "mark" of its own. Times are ISO
// 8601 with their offset. The words are those of every document lumenrook-cli writes.
namespace RowJson {

Json::Value Row(const CharacterRow& row);
// The row's text as a JSON number, or null when it holds none.
Json::Value Number(const QString& text);
// The moment in the user's time zone, such as "2026-12-08T19:00:00+09:00".
Json::Value Time(int64_t utc);
// A last-update text as a time: the profile document's (local "yyyy-MM-dd hh:mm:ss"), or the
// Korean profile page's (Korean time, to the minute); null for any other text.
Json::Value LastUpdated(const QString& text);
// "keystone_plus2" and so on: the clears read, or null.
void AddKeystones(const KeystoneClears& clears, bool read, Json::Value& json);
// One raid's bosses: {"name", "lfr", "normal", "heroic", "mythic"}, a count not read null.
Json::Value Boss(const QString& name, const BossKills& kills, bool read);

}  // namespace RowJson
