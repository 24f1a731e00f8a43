/*
 * Downloads a Korean profile page and cuts a character's values out of its text by searching for
 * fixed markers, without parsing the HTML. ReadPageFields turns away an error page, then runs the
 * readers on a copy of the row and writes the copy back at the end. A missing value is no failure:
 * the field gets a placeholder or an empty text and the reading goes on. The page must keep its
 * "\r\n" line ends, because both the date and the item levels are found by them.
 */
#include "page/ProfilePage.h"

#include "raid/BossTable.h"
#include "service/PageText.h"
#include "service/ServiceAddresses.h"

#include <QByteArray>
#include <QStringView>

#include <array>
#include <memory>

namespace {

const QString kErrorMarker = QStringLiteral("server-error");
const QString kLastUpdateMarker = QStringLiteral("마지막 업데이트: ");
const QString kUnknownLastUpdate = QStringLiteral("알수 없음");
const QString kUnknownText = QStringLiteral("???");
const QString kEquippedKey = QStringLiteral("\"averageItemLevelEquipped\"");
const QString kBestKey = QStringLiteral("\"averageItemLevelBest\"");

struct TextMarkers {
    QString CharacterRow::*field;
    QStringView start;
    QStringView end;
};

// Each field takes the text between the first start marker on the page and the next end marker
// behind it. The views point at string literals, which live as long as the program.
const std::array<TextMarkers, 4> kTextMarkers{{
    {&CharacterRow::level, u"<span class=\"level\"><strong>", u"</strong>"},
    {&CharacterRow::raceName, u"class=\"race\">", u"</a>"},
    {&CharacterRow::specName, u"class=\"spec tip\">", u"</a>"},
    {&CharacterRow::className, u"class=\"class\">", u"</a>"},
}};

// The first line feed at or after from that the body itself held. The download drops every
// carriage return of the body, so a line feed behind one is part of the "\r\n" that the
// download puts after each line; the date must not run into it.
qsizetype BodyLineFeed(const QString& page, qsizetype from) {
    qsizetype feed = page.indexOf(u'\n', from);
    // In "a\r\nb\nc" the feed at 2 is passed over and the one at 4 returned. The test for feed > 0
    // keeps the look back inside the page and also ends the loop at -1, when no feed is left.
    while (feed > 0 && page[feed - 1] == u'\r') {
        feed = page.indexOf(u'\n', feed + 1);
    }
    return feed;
}

}  // namespace

QString KoreanProfilePageAddress(const QString& realmName, const QString& characterName) {
    return ServiceAddresses::Current().CharacterPage(u"kr", QStringLiteral("ko"), realmName,
                                                     characterName);
}

bool DownloadProfilePage(HttpClient& client, const QString& realmName, const QString& characterName,
                         QString& page, const CancelFlag* cancel) {
    const std::unique_ptr<HttpResponse> response =
        client.Open(KoreanProfilePageAddress(realmName, characterName), cancel);
    if (!response) {
        return false;
    }
    std::optional<QString> text = ReadPageText(*response, kLongestPageBytes);
    if (!text) {
        return false;
    }
    // Assigned only once the whole text has been read, so a failed download leaves the caller's
    // page as it was.
    page = std::move(*text);
    return true;
}

void ReadLastUpdate(const QString& page, CharacterRow& row) {
    const qsizetype marker = page.indexOf(kLastUpdateMarker);
    if (marker < 0) {
        row.lastUpdated = kUnknownLastUpdate;
        return;
    }
    const qsizetype start = marker + kLastUpdateMarker.size();
    const qsizetype feed = BodyLineFeed(page, start);
    // A marker without a line feed behind it gives an empty text, unlike a missing marker, which
    // gives the unknown text.
    row.lastUpdated = feed < 0 ? QString() : RowText(QStringView(page).sliced(start, feed - start));
}

void ReadPageTexts(const QString& page, CharacterRow& row) {
    for (const TextMarkers& markers : kTextMarkers) {
        QString& field = row.*markers.field;
        const qsizetype marker = page.indexOf(markers.start);
        if (marker < 0) {
            field = kUnknownText;
            continue;
        }
        const qsizetype start = marker + markers.start.size();
        const qsizetype end = page.indexOf(markers.end, start);
        field = end < 0 ? QString() : RowText(QStringView(page).sliced(start, end - start));
    }
}

QString ReadPageValue(const QString& page, const QString& key, qsizetype& position) {
    // The position is both input and output: where to begin, and after a hit the end of the line
    // found. A value outside the page starts from the top.
    qsizetype start = position >= 0 && position < page.size() ? position : 0;
    for (;;) {
        // The extra 1 steps past the "\r\n" that start points at; without it the search would find
        // the same pair again and never advance. In "ab\r\ncd\r\n" the ends found are 2 and then
        // 6. Text after the last "\r\n" is not searched.
        const qsizetype end = page.indexOf(u"\r\n", start + 1);
        if (end < 0) {
            return QString();
        }
        // Every line after the first still begins with the "\r\n" of the line before it.
        const QStringView line = QStringView(page).sliced(start, end - start);
        const qsizetype keyAt = line.indexOf(key);
        if (keyAt >= 0) {
            // Moved on before the value is cut out, so the next call begins behind this line even
            // when the result is empty.
            position = end;
            const qsizetype comma = line.indexOf(u',', keyAt);
            if (comma < 0) {
                return QString();
            }
            const qsizetype blank = line.indexOf(u' ');
            if (blank < 0) {
                return RowText(line.first(comma + 1));
            }
            // The text runs from the line's first blank up to the comma, blank included: a line
            // starting with the key, a colon and " 865," gives " 865". FiniteNumber trims that
            // blank later.
            return blank < comma ? RowText(line.sliced(blank, comma - blank)) : QString();
        }
        start = end;
    }
}

bool ReadPageFields(const QString& page, CharacterRow& row) {
    // Only a marker after the very first character makes the page an error page.
    if (page.indexOf(kErrorMarker, 1) > 0) {
        return false;
    }
    CharacterRow read;
    // Starting from the caller's row lets fields that no reader sets keep their values.
    CopyRow(read, row);
    ReadLastUpdate(page, read);
    ReadPageTexts(page, read);
    BossTable::ReadKillCounts(page, read);
    qsizetype position = 0;
    // The order matters: the second search begins behind the line of the first, so the equipped
    // level must come before the best one on the page. If the first key is missing, the position
    // stays 0 and the second search covers the whole page.
    read.equippedItemLevel = ReadPageValue(page, kEquippedKey, position);
    read.bestItemLevel = ReadPageValue(page, kBestKey, position);
    CopyRow(row, read);
    return true;
}
