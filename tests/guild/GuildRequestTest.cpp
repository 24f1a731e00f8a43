/*
 * Checks the request for a guild's members, from the address it opens to the texts its window
 * shows. GuildMembersAddress is tested alone first. The fixture then runs RequestGuildMembers
 * against a scripted HTTP client and gathers labels and message boxes in two lists. A usable
 * answer is handed over unchanged; a failure leaves the caller's string alone and ends in a label
 * or, when the transfer itself breaks, in a message box. A cancelled request shows nothing.
 */
#include "guild/GuildRequest.h"

#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedHttpClient.h"

#include <QFile>

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Stands in for real time: the first function returns at once instead of waiting and the second
// gives zero milliseconds on every call. That is what lets a test match the finished label with
// its 0ms exactly. The object is static, so the returned reference stays valid.
const RequestPacing& NoPauses() {
    static const RequestPacing pacing{[](std::chrono::milliseconds) {},
                                      [] { return std::chrono::milliseconds(0); }};
    return pacing;
}

// Stays a QByteArray, so that a test can script it as a body or cut it short with left.
QByteArray RealAnswer(const char* file) {
    QFile answer(QStringLiteral(LUMENROOK_TEST_DATA "/realdata/guild/") + QString::fromUtf8(file));
    EXPECT_TRUE(answer.open(QIODevice::ReadOnly)) << file;
    return answer.readAll();
}

TEST(GuildRequestAddress, EachPartIsEncodedOnItsOwnAndKeepsItsCase) {
    struct Case {
        const char* realm;
        const char* guild;
        const char* path;
    };
    // Characters that would change the address's structure have to be escaped inside a part:
    // C/D?E#F becomes C%2FD%3FE%23F, so the slash opens no new path step and the question mark
    // starts no query. A part made only of dots is escaped too, as a plain .. would mean the
    // parent folder. Only the slash between realm and guild stays as it is.
    const Case cases[] = {
        {"Archimonde", "ZeratoR TV", "Archimonde/ZeratoR%20TV"},
        {"Nazjatar", "RL BL", "Nazjatar/RL%20BL"},
        {"defias-brotherhood", "Forgotten Legacy", "defias-brotherhood/Forgotten%20Legacy"},
        {"불타는 군단", "은빛 여명",
         "%EB%B6%88%ED%83%80%EB%8A%94%20%EA%B5%B0%EB%8B%A8/"
         "%EC%9D%80%EB%B9%9B%20%EC%97%AC%EB%AA%85"},
        {"Sanguino", "Hermandad del Ñandú", "Sanguino/Hermandad%20del%20%C3%91and%C3%BA"},
        {"Kil'jaeden", "A+B & C/D?E#F", "Kil%27jaeden/A%2BB%20%26%20C%2FD%3FE%23F"},
        {"..", ".", "%2E%2E/%2E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            GuildMembersAddress(
                {QStringLiteral("en_GB"), QString::fromUtf8(c.realm), QString::fromUtf8(c.guild)},
                QStringLiteral("k")),
            QStringLiteral("https://eu.api.battle.net/wow/guild/") + QString::fromUtf8(c.path) +
                QStringLiteral("?fields=members&locale=en_GB&apikey=k"))
            << c.guild;
    }
}

TEST(GuildRequestAddress, UnderTheServiceRootWithLocaleAndKeyAsValues) {
    // This setting is shared by the whole process, so it has to be put back before the test ends.
    ServiceAddresses::Configure(QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(GuildMembersAddress({QStringLiteral("ko_KR"), QStringLiteral("아즈샤라"),
                                   QStringLiteral("Raid Team")},
                                  QStringLiteral("K&Y =1")),
              QStringLiteral("http://127.0.0.1:9/api/kr/wow/guild/%EC%95%84%EC%A6%88%EC%83%A4%EB%"
                             "9D%BC/Raid%20Team?fields=members&locale=ko_KR&apikey=K%26Y%20%3D1"));
    // The locale is escaped as a value: unescaped, the & in x&y would begin another query
    // parameter.
    EXPECT_EQ(GuildMembersAddress({QStringLiteral("x&y"), QStringLiteral("r"), QStringLiteral("g")},
                                  QStringLiteral("k")),
              QStringLiteral("http://127.0.0.1:9/api/kr/wow/guild/r/g?fields=members&locale=x%26y"
                             "&apikey=k"))
        << "an unknown locale asks the Korean service";
    // Back to the public address, which the other tests expect. The checks above use EXPECT, so a
    // mismatch does not skip this line.
    ServiceAddresses::Configure({});
}

// gtest builds a new fixture for each test, so the texts gathered by one test never reach another.
class GuildRequestTest : public testing::Test {
protected:
    void SetUp() override {
        // Without a key the request ends before anything is opened.
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
    }

    // Runs one request for a fixed guild. Both callbacks write into the fixture's lists, so texts
    // add up over several calls until a test clears them. A null cancel means that the request
    // cannot be called off.
    bool Request(std::string& answer, const CancelFlag* cancel = nullptr) {
        RequestWindowTexts texts;
        texts.showLabel = [this](const QString& text) { labels_ << text; };
        texts.showMessageBox = [this](const QString& text) { boxes_ << text; };
        return RequestGuildMembers(
            client_, settings_,
            {QStringLiteral("en_GB"), QStringLiteral("Archimonde"), QStringLiteral("ZeratoR TV")},
            texts, answer, NoPauses(), cancel);
    }

    SettingsStore settings_;
    ScriptedHttpClient client_;
    QStringList labels_;
    QStringList boxes_;
};

TEST_F(GuildRequestTest, EveryFailureEndsInItsOwnText) {
    struct Case {
        const char* name;
        ScriptedHttpClient::Answer answer;
        const char* text;  // the last label
    };
    using Scripted = ScriptedHttpClient;
    // Complete and valid JSON, so only its length can make it fail.
    const QByteArray tooLong = "{\"members\":[],\"pad\":\"" + QByteArray(819200, 'x') + "\"}";
    // The order of the checks shows in the texts. An inactive account wins over the nok that comes
    // with it; a nok wins over the HTTP status, even with status 200; a bad status wins over a
    // body that would otherwise do, as with 503. Blanks and line breaks in a reason shrink to
    // single spaces, so "  Guild\r\n not\tfound. " shows as "Guild not found."
    const Case cases[] = {
        {"guild not found",
         Scripted::Body(RealAnswer("error-guild-not-found-literal-in-code-2018.json"), 404),
         "Guild not found."},
        {"another reason",
         Scripted::Body(RealAnswer("error-404-page-not-found-us-arena-2016.json"), 404),
         "When in doubt, blow it up. (page not found)"},
        {"an old reason", Scripted::Body(RealAnswer("error-404-item-not-found-us-2012.json"), 404),
         "unable to get item information."},
        {"nok with status 200 and no reason", Scripted::Body(R"({"status":"nok"})"),
         "서버로 부터 NOT OK 응답을 수신했습니다."},
        {"a reason of another type", Scripted::Body(R"({"status":"nok","reason":7})", 404),
         "서버로 부터 NOT OK 응답을 수신했습니다."},
        {"a reason over lines, one line",
         Scripted::Body("{\"status\":\"nok\",\"reason\":\"  Guild\\r\\n not\\tfound. \"}", 404),
         "Guild not found."},
        {"inactive account, nok too",
         Scripted::Body(R"({"status":"nok","detail":"Account Inactive","reason":"x"})", 403),
         "Account Inactivate"},
        {"a page for a missing address", Scripted::Body("<html>Not found</html>", 404),
         "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다."},
        {"a server error without a body", Scripted::Body({}, 500),
         "응답 : 500, 서버 오류, 알 수 없는 서버 오류."},
        {"a service that is down, with JSON", Scripted::Body(R"({"members":[]})", 503),
         "응답 : 503, 서버 오류, 서버 용량에 도달."},
        {"not JSON", Scripted::Body("<html>members</html>"), "json 분석 실패"},
        {"cut short",
         Scripted::Body(RealAnswer("guild-members-eu-sargeras-2019-bfa.json").left(20000)),
         "json 분석 실패"},
        {"beyond the answer buffer", Scripted::Body(tooLong), "json 분석 실패"},
        {"nested too deep", Scripted::Body(QByteArray(5000, '[') + QByteArray(5000, ']')),
         "json 분석 실패"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Labels are cleared for each case, but boxes are not: none of these failures may open
        // one.
        labels_.clear();
        client_.Script({c.answer});
        // A marker that must survive, as a failed request may not touch the caller's string.
        std::string answer = "before";
        EXPECT_FALSE(Request(answer));
        EXPECT_EQ(answer, "before");
        // Calling last on an empty list is not allowed, so this has to stop the test.
        ASSERT_FALSE(labels_.isEmpty());
        EXPECT_EQ(labels_.last(), QString::fromUtf8(c.text));
        EXPECT_THAT(boxes_, IsEmpty());
    }
}

TEST_F(GuildRequestTest, AMemberListIsHandedOverAfterTheProgressTexts) {
    const QByteArray body = RealAnswer("guild-members-eu-archimonde-2016-legion.json");
    client_.Script({ScriptedHttpClient::Body(body)});
    std::string answer;
    ASSERT_TRUE(Request(answer));
    EXPECT_EQ(answer, body.toStdString());
    EXPECT_THAT(client_.Opened(),
                ElementsAre(QStringLiteral("https://eu.api.battle.net/wow/guild/Archimonde/"
                                           "ZeratoR%20TV?fields=members&locale=en_GB&apikey=key")));
    // At least one label comes between the starting text and the finished one.
    ASSERT_GE(labels_.size(), 3);
    EXPECT_EQ(labels_.first(), QStringLiteral("길드 정보 다운로드중 : 0 Bytes"));
    // The cast matches %d, whatever integer type size returns.
    EXPECT_EQ(labels_.last(),
              QString::asprintf("다운로드 완료 (응답: 0ms): %d Bytes", int(body.size())));
}

TEST_F(GuildRequestTest, NoKeySendsNothingAndABrokenTransferSaysSo) {
    settings_.Update([](Settings& s) { s.apiKey.clear(); });
    std::string answer;
    EXPECT_FALSE(Request(answer));
    EXPECT_THAT(labels_, ElementsAre(QStringLiteral("유효한 API KEY가 필요합니다.")));
    EXPECT_THAT(client_.Opened(), IsEmpty());

    settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
    ScriptedHttpClient::Answer dropped = ScriptedHttpClient::Body("{\"members\":[");
    // Adds a failing read after the partial body, so the connection opens and then breaks.
    dropped.reads.push_back({{}, true});
    ScriptedHttpClient::Answer unopened;
    unopened.opens = false;
    // Answers are used in order, one for each of the two requests below.
    client_.Script({dropped, unopened});
    EXPECT_FALSE(Request(answer));
    EXPECT_FALSE(Request(answer));
    EXPECT_THAT(boxes_, ElementsAre(QStringLiteral("OpenURL Exception Error!"),
                                    QStringLiteral("OpenURL Exception Error!")));

    // The window that asked has gone: not a word.
    boxes_.clear();
    labels_.clear();
    // Set before the request starts. An answer is scripted all the same, so silence cannot come
    // from having none.
    const CancelFlag cancel{1};
    client_.Script({ScriptedHttpClient::Body("{}")});
    EXPECT_FALSE(Request(answer, &cancel));
    EXPECT_THAT(boxes_, IsEmpty());
    EXPECT_THAT(labels_, IsEmpty());
}

}  // namespace
