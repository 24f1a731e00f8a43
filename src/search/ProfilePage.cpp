#include "search/ProfilePage.h"

#include "raid/BossTable.h"
#include "service/AddressEncoding.h"
#include "service/ServiceAddresses.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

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

const std::array<TextMarkers, 4> kTextMarkers{{
    {&CharacterRow::level, u"<span class=\"level\"><strong>", u"</strong>"},
    {&CharacterRow::raceName, u"class=\"race\">", u"</a>"},
    {&CharacterRow::specName, u"class=\"spec tip\">", u"</a>"},
    {&CharacterRow::className, u"class=\"class\">", u"</a>"},
}};

// Page lines are taken at most this many bytes at a time (a line buffer of 40960 two-byte
// characters less the terminator); a longer line becomes several.
constexpr qsizetype kLongestLine = 81918;
constexpr int64_t kReadSize = 16384;

// Bytes in a UTF-8 character that starts with lead; 1 for bytes that start none.
int Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

// Length of the piece cut off the front of an over-long line. A character that the cut would
// split moves whole into the next piece; decoded in halves it would be lost.
qsizetype PieceLength(const char* line) {
    for (qsizetype back = 1; back <= 3; ++back) {
        const auto byte = static_cast<unsigned char>(line[kLongestLine - back]);
        if ((byte & 0xC0) != 0x80) {
            return Utf8Length(byte) > back ? kLongestLine - back : kLongestLine;
        }
    }
    return kLongestLine;
}

// Builds the page text out of body bytes as they arrive. Bytes wait until their line is
// complete, so a character split between two reads is decoded whole.
class PageTextBuilder {
public:
    void Add(const char* bytes, qsizetype count) {
        const char* const end = bytes + count;
        while (bytes < end) {
            const auto* feed = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
            const char* const stop = feed != nullptr ? feed + 1 : end;
            const qsizetype kept = line_.size();
            line_.resize(kept + (stop - bytes));
            char* const last = std::remove_copy(bytes, stop, line_.data() + kept, '\r');
            line_.truncate(last - line_.constData());
            bytes = stop;

            qsizetype done = 0;
            while (line_.size() - done > kLongestLine ||
                   (line_.size() - done == kLongestLine && feed == nullptr)) {
                const qsizetype length = PieceLength(line_.constData() + done);
                EndLine(done, length);
                done += length;
            }
            if (feed != nullptr) {
                EndLine(done, line_.size() - done);
                done = line_.size();
            }
            line_.remove(0, done);
        }
    }

    QString Finish() {
        if (!line_.isEmpty()) {
            EndLine(0, line_.size());
            line_.clear();
        }
        return text_;
    }

private:
    void EndLine(qsizetype from, qsizetype length) {
        text_ += QString::fromUtf8(QByteArrayView(line_.constData() + from, length));
        text_ += u"\r\n";
    }

    QByteArray line_;
    QString text_;
};

// The first line feed at or after from that the body itself held. The download drops every
// carriage return of the body, so a line feed behind one is part of the "\r\n" that the
// download puts after each line; the date must not run into it.
qsizetype BodyLineFeed(const QString& page, qsizetype from) {
    qsizetype feed = page.indexOf(u'\n', from);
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
    std::vector<char> buffer(static_cast<size_t>(kReadSize));
    PageTextBuilder builder;
    int64_t total = 0;
    for (;;) {
        const int64_t count = response->Read(buffer.data(), kReadSize);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            break;
        }
        total += count;
        if (total > kLongestPageBytes) {
            return false;
        }
        builder.Add(buffer.data(), count);
    }
    page = builder.Finish();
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
    qsizetype start = position >= 0 && position < page.size() ? position : 0;
    for (;;) {
        const qsizetype end = page.indexOf(u"\r\n", start + 1);
        if (end < 0) {
            return QString();
        }
        // Every line after the first still begins with the "\r\n" of the line before it.
        const QStringView line = QStringView(page).sliced(start, end - start);
        const qsizetype keyAt = line.indexOf(key);
        if (keyAt >= 0) {
            position = end;
            const qsizetype comma = line.indexOf(u',', keyAt);
            if (comma < 0) {
                return QString();
            }
            const qsizetype blank = line.indexOf(u' ');
            if (blank < 0) {
                return RowText(line.first(comma + 1));
            }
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
    CopyRow(read, row);
    ReadLastUpdate(page, read);
    ReadPageTexts(page, read);
    BossTable::ReadKillCounts(page, read);
    qsizetype position = 0;
    read.equippedItemLevel = ReadPageValue(page, kEquippedKey, position);
    read.bestItemLevel = ReadPageValue(page, kBestKey, position);
    CopyRow(row, read);
    return true;
}

bool ReadProfilePage(const QString& page, CharacterRow& row, FoundCounters& counters) {
    if (!ReadPageFields(page, row)) {
        return false;
    }
    row.keystoneClears = KeystoneClears{0, 0, 0, 0};
    CountFound(counters, row);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}
