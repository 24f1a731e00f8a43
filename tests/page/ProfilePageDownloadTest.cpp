/*
 * Feeds DownloadProfilePage with scripted reads and compares the page text it builds, byte
 * boundaries included. Reads makes an answer out of chunks, and Fetch runs one download of it into
 * a page that already holds text, so a test can tell a replaced page from an untouched one. The
 * cases cover the address asked for, line ends, over-long lines, failures and cancelling. The last
 * test passes a downloaded page on to ReadProfilePage, which shows that the added line breaks do
 * not disturb the parser.
 */
#include "page/ProfilePage.h"
#include "search/FoundCounters.h"

#include "service/ServiceAddresses.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedHttpClient.h"

#include <gmock/gmock.h>

#include <QFile>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// One chunk is one read of the client. The false beside it marks a read that succeeds; tests
// append an entry with true for a connection that breaks.
ScriptedHttpClient::Answer Reads(std::vector<QByteArray> chunks, uint32_t status = 200) {
    ScriptedHttpClient::Answer answer;
    answer.status = status;
    for (QByteArray& chunk : chunks) {
        answer.reads.push_back({std::move(chunk), false});
    }
    return answer;
}

struct Download {
    bool ok = false;
    // Not empty on purpose: an empty body must turn this into "", a failed download must leave it.
    QString page = QStringLiteral("page before");
};

Download Fetch(const ScriptedHttpClient::Answer& answer) {
    ScriptedHttpClient client;
    client.Script({answer});
    Download result;
    result.ok = DownloadProfilePage(client, Text("아즈샤라"), Text("가로쉬"), result.page, nullptr);
    return result;
}

TEST(DownloadProfilePage, AsksForTheKoreanPageWithEncodedNames) {
    ScriptedHttpClient client;
    client.Script({ScriptedHttpClient::Body("x")});
    const QString base =
        ServiceAddresses::Current().ProfileSite(u"kr") + QStringLiteral("/wow/ko/character/");
    // Dot segments would be collapsed on the way and ask for another page.
    const std::vector<std::tuple<const char*, const char*, QString>> cases{
        {"아즈샤라", "a b/c?",
         base + QStringLiteral("%EC%95%84%EC%A6%88%EC%83%A4%EB%9D%BC/a%20b%2Fc%3F/advanced")},
        {"아즈샤라", "..",
         base + QStringLiteral("%EC%95%84%EC%A6%88%EC%83%A4%EB%9D%BC/%2E%2E/advanced")},
        {".", "a.b", base + QStringLiteral("%2E/a.b/advanced")},
    };
    // An unencoded slash would start a new path segment and a question mark a query, so both are
    // escaped in "a b/c?". A dot is escaped where the whole name is a dot segment, and "a.b" keeps
    // its own.
    for (const auto& [realm, name, address] : cases) {
        QString page;
        ASSERT_TRUE(DownloadProfilePage(client, Text(realm), Text(name), page, nullptr));
        EXPECT_EQ(client.Opened().last(), address);
    }
}

struct LinesCase {
    // Becomes part of the test's name, so it has to be unique in its list and, as googletest
    // demands, made of plain letters and digits.
    const char* what;
    std::vector<QByteArray> reads;
    const char* page;
};

class PageLines : public testing::TestWithParam<LinesCase> {};

// A line keeps its own feed and gets "\r\n" after it, so "a\n" becomes "a\n\r\n"; a last line
// without a feed gets just the "\r\n". Carriage returns of the body are gone before that.
TEST_P(PageLines, EveryBodyLineEndsWithAddedLineBreak) {
    const Download result = Fetch(Reads(GetParam().reads));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.page, Text(GetParam().page));
}

// The end of a read ends neither a line nor a character: "ab", "c\nd", "e\n" gives the lines "abc"
// and "de". Decoding read by read would turn the split Korean characters into replacement
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageLines,
    testing::Values(
        LinesCase{"EmptyBody", {}, ""},
        LinesCase{"LinesKeepTheirFeed", {"a\nb\n"}, "a\n\r\nb\n\r\n"},
        LinesCase{"LastLineWithoutFeed", {"a\nrest"}, "a\n\r\nrest\r\n"},
        LinesCase{"BodyWithoutAnyFeedIsOneLine", {"one line"}, "one line\r\n"},
        LinesCase{"EmptyLinesStay", {"\n\n"}, "\n\r\n\n\r\n"},
        LinesCase{"CarriageReturnsDropped", {"a\r\nb\rc\r\n"}, "a\n\r\nbc\n\r\n"},
        LinesCase{"LineAcrossReads", {"ab", "c\nd", "e\n"}, "abc\n\r\nde\n\r\n"},
        // "굴" is EA B5 B4; the reads cut it in two and in three.
        LinesCase{
            "CharacterSplitAcrossTwoReads", {"\xEA\xB5", "\xB4\xEB\x8B", "\xA8\n"}, "굴단\n\r\n"},
        LinesCase{"CharacterSplitAcrossThreeReads", {"\xEA", "\xB5", "\xB4\n"}, "굴\n\r\n"},
        LinesCase{"InvalidBytesStayInTheirLine", {"x\xFFy\n굴\n"}, "x\uFFFDy\n\r\n굴\n\r\n"}),
    [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.what); });

// Over-long lines are cut into pieces of 81918 bytes, each a line of its own.
constexpr qsizetype kLongest = 81918;

struct LongLineCase {
    const char* what;
    QByteArray body;
    QString page;
};

// One byte per letter, so counts of bytes and of characters agree and the cut can be placed
// exactly.
QByteArray Letters(qsizetype count) {
    return QByteArray(count, 'a');
}

QString LettersText(qsizetype count) {
    return QString(count, u'a');
}

// The feed counts toward the length. 81917 letters and a feed make 81918 bytes and stay whole;
// with one letter more the feed becomes a piece of its own, hence "\r\n\n\r\n". For SeveralPieces,
// 163838 letters give two full pieces and leave "aa\n". With 81916 letters before it, a three-byte
// character would end at byte 81919, so the cut moves back to 81916.
std::vector<LongLineCase> LongLineCases() {
    return {
        {"FeedIsTheLastByteOfTheLongestLine", Letters(kLongest - 1) + "\n",
         LettersText(kLongest - 1) + "\n\r\n"},
        {"FeedOneByteBeyond", Letters(kLongest) + "\n", LettersText(kLongest) + "\r\n\n\r\n"},
        {"LongestLineAtTheBodyEnd", Letters(kLongest), LettersText(kLongest) + "\r\n"},
        {"OneByteBeyondAtTheBodyEnd", Letters(kLongest + 1), LettersText(kLongest) + "\r\na\r\n"},
        {"SeveralPieces", Letters(2 * kLongest + 2) + "\n",
         LettersText(kLongest) + "\r\n" + LettersText(kLongest) + "\r\naa\n\r\n"},
        {"CarriageReturnsDoNotCount", Letters(kLongest - 1) + "\r\n",
         LettersText(kLongest - 1) + "\n\r\n"},
        // "굴" would be cut after its first two bytes: it starts the next piece whole.
        {"CharacterAcrossTheCutMovesWhole", Letters(kLongest - 2) + "\xEA\xB5\xB4\n",
         LettersText(kLongest - 2) + "\r\n" + Text("굴\n\r\n")},
        {"CharacterEndingAtTheCutStays", Letters(kLongest - 3) + "\xEA\xB5\xB4" + "b\n",
         LettersText(kLongest - 3) + Text("굴") + "\r\nb\n\r\n"},
    };
}

class LongLines : public testing::TestWithParam<LongLineCase> {};

TEST_P(LongLines, AreCutIntoPieces) {
    // Reads of odd sizes, so that cuts and reads never line up.
    std::vector<QByteArray> reads;
    const QByteArray& body = GetParam().body;
    // The first cut, at byte 81918, falls 4907 bytes into the twelfth read, so the length has to
    // be carried from read to read. The last read is shorter, as mid() stops at the end.
    for (qsizetype at = 0; at < body.size(); at += 7001) {
        reads.push_back(body.mid(at, 7001));
    }
    const Download result = Fetch(Reads(std::move(reads)));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.page, GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongLines, testing::ValuesIn(LongLineCases()),
                         [](const testing::TestParamInfo<LongLineCase>& info) {
                             return std::string(info.param.what);
                         });

TEST(DownloadProfilePage, FailuresLeaveThePageAsItWas) {
    ScriptedHttpClient::Answer unreachable;
    unreachable.opens = false;
    ScriptedHttpClient::Answer broken = Reads({"<html>\n"});
    // A good line comes before the break, so the test also shows that a partly read page is not
    // handed out.
    broken.reads.push_back({QByteArray(), true});
    // A body longer than any page: it fails once past the bound, whatever follows.
    const QByteArray line = QByteArray(99, 'x') + '\n';
    // The lines of 100 bytes fill the bound to within 99 bytes, or exactly, and the 100 bytes of
    // the second read then go past it in either case.
    ScriptedHttpClient::Answer endless =
        Reads({line.repeated(kLongestPageBytes / line.size()), QByteArray(line.size(), 'y')});
    endless.reads.push_back({QByteArray(), true});  // never reached

    for (const ScriptedHttpClient::Answer& answer : {unreachable, broken, endless}) {
        const Download result = Fetch(answer);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.page, QStringLiteral("page before"));
    }
    // Exactly the bound is still accepted. It counts bytes of the body: the line breaks added to
    // the page make its text longer than that.
    const Download justFits = Fetch(Reads({QByteArray(kLongestPageBytes, 'z')}));
    EXPECT_TRUE(justFits.ok);
}

TEST(DownloadProfilePage, ACancelledDownloadFails) {
    ScriptedHttpClient client;
    client.Script({Reads({"<html>\n", "<body>\n"})});
    CancelFlag cancel{0};
    // The flag is 0 when the download begins and is set from within a read, so a look at it before
    // the request alone would miss it.
    client.OnRead([&cancel](int read) { cancel = read == 1 ? 1 : 0; });
    QString page = QStringLiteral("page before");
    EXPECT_FALSE(DownloadProfilePage(client, Text("아즈샤라"), Text("가로쉬"), page, &cancel));
    EXPECT_EQ(page, QStringLiteral("page before"));
}

// Success means that the body arrived, whatever the status. That it is an error page has to be
// seen from its text.
TEST(DownloadProfilePage, ErrorStatusIsReadLikeAnyPage) {
    const Download result = Fetch(Reads({"<div class=\"server-error\">\n"}, 404));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.page, QStringLiteral("<div class=\"server-error\">\n\r\n"));
}

TEST(DownloadProfilePage, PageReadInSmallPiecesGivesTheCharacter) {
    QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/pages/character.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll();
    std::vector<QByteArray> reads;
    // Five bytes hold less than two Korean characters of three bytes each, so cuts inside
    // characters, tags and lines come up throughout the page.
    for (qsizetype at = 0; at < body.size(); at += 5) {
        reads.push_back(body.mid(at, 5));
    }
    const Download result = Fetch(Reads(std::move(reads)));
    ASSERT_TRUE(result.ok);

    CharacterRow row;
    FoundCounters counters;
    ASSERT_TRUE(ReadProfilePage(result.page, row, counters));
    EXPECT_EQ(row.level, QStringLiteral("110"));
    EXPECT_EQ(row.raceName, Text("오크"));
    EXPECT_EQ(row.specName, Text("무기"));
    EXPECT_EQ(row.className, Text("전사"));
    EXPECT_EQ(row.lastUpdated, QStringLiteral("2017/03/14 21:07"));
    // The item levels keep a leading space, so code that compares or converts them has to allow
    // for it.
    EXPECT_EQ(row.equippedItemLevel, QStringLiteral(" 871"));
    EXPECT_EQ(row.bestItemLevel, QStringLiteral(" 875"));
    EXPECT_EQ(KillsAt(row, 19), (BossKills{3, 2, 1, 0}));
    // -1 is kept apart from 0: boss 19 has a real count of 0 in its last place, while boss 7 has
    // no count at all.
    EXPECT_EQ(KillsAt(row, 7), (BossKills{-1, -1, -1, -1}));
    // The counters started at zero, so one page adds one character, and one to level110 as its
    // level is 110.
    EXPECT_EQ(counters.characters, 1);
    EXPECT_EQ(counters.level110, 1);
}

}  // namespace
