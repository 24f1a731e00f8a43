#pragma once

#include "model/CharacterRow.h"
#include "service/HttpClient.h"

#include <QString>

// The Korean profile web page of a character, with the realm and character name
// percent-encoded.
QString KoreanProfilePageAddress(const QString& realmName, const QString& characterName);

// Real pages are about 300 KB; a body longer than this is not a page and fails the download.
inline constexpr int64_t kLongestPageBytes = 2 * 1024 * 1024;

// Downloads the character's Korean profile page into page as text: each body line is decoded
// from UTF-8 on its own and followed by "\r\n". The HTTP status is not looked at: an error page
// is told apart by its text. On false (no answer, the body broke off or ran beyond
// kLongestPageBytes, or cancel was set) page is left as it was. cancel may be null.
bool DownloadProfilePage(HttpClient& client, const QString& realmName, const QString& characterName,
                         QString& page, const CancelFlag* cancel);

// Reads everything the page gives into row: last update, level, race, specialisation, class,
// the kills of every boss and both item levels. False for the site's error page, row unchanged.
// Leaves keystoneClears alone and counts nothing, so the watch list refresh reads pages with it
// too; callers pause 10 ms after a successful reading.
bool ReadPageFields(const QString& page, CharacterRow& row);

void ReadLastUpdate(const QString& page, CharacterRow& row);

// Level, race, specialisation and class, "???" for each the page lacks. Like every text read
// between two markers, each holds at most kLongestRowText characters.
void ReadPageTexts(const QString& page, CharacterRow& row);

// The value behind key on the first page line at or after position that holds it: from the
// line's first blank up to the comma after the key. On a hit position moves to the end of that
// line, so that the next value is looked for on later lines only.
QString ReadPageValue(const QString& page, const QString& key, qsizetype& position);
