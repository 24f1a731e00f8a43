/*
 * Runs the real request functions with a CurlHttpClient against a local Sandbox server. SetUp
 * starts the server and points the process-wide ServiceAddresses at it, so the functions build
 * their addresses as usual and reach the sandbox; TearDown undoes this. Tests add faults to choose
 * how the server misbehaves, then check the return value, the row or window texts, and the
 * requests the sandbox recorded. Faults and recorded requests accumulate within a test until they
 * are cleared.
 */
#include "Sandbox.h"
#include "page/ProfilePage.h"
#include "search/FoundCounters.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceRequest.h"
#include "settings/Settings.h"

#include <QStringList>

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;

// The program's requests over loopback against the sandbox and its faults.
class RequestSandboxTest : public testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port. If the start fails, gtest skips the test body,
        // so no request goes out with the addresses still unset.
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
        // The blank, ampersand and equals sign would break the query if the key were appended
        // unencoded.
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox key&x=1"); });
    }
    // A root left in place would point later tests in this process at a server that is gone.
    void TearDown() override { ServiceAddresses::Configure({}); }

    static CharacterRow Korean(const char* realm, const char* name) {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmName = QString::fromUtf8(realm);
        row.realmSlug = row.realmName;
        row.characterName = QString::fromUtf8(name);
        return row;
    }

    // Declared first and so destroyed last, after the client that talks to it.
    Sandbox sandbox_;
    // A short stall limit, so that the stalled case fails after about a second.
    CurlHttpClient http_{{.stall = 1s}};
    SettingsStore settings_;
    std::atomic<int32_t> stop_{0};
};

TEST_F(RequestSandboxTest, ListRowVerdictsFollowTheAnswerNotTheStatus) {
    struct Case {
        const char* name;
        SandboxFault fault;
        bool succeeds;
        const char* marker;  // the row's artifactLevel afterwards
    };
    using Kind = SandboxFaultKind;
    // Three outcomes are told apart. A usable document succeeds even under status 500; an answer
    // that arrives but cannot be used leaves a marker in the row; a transfer that breaks off,
    // dropped or stalled, fails without one. Endless and oversized answers count as unusable, not
    // as broken transfers.
    const Case cases[] = {
        {"no fault", {Kind::Latency, 0, 0}, true, ""},
        {"status 500 with the document", {Kind::Status, 500, 0}, true, ""},
        {"nok", {Kind::Nok, 0, 0}, false, "! NOK"},
        {"inactive", {Kind::AccountInactive, 0, 0}, false, "! ERR2"},
        {"malformed", {Kind::MalformedJson, 0, 0}, false, "! ERR1"},
        {"html", {Kind::HtmlPage, 200, 0}, false, "! ERR1"},
        {"empty", {Kind::EmptyBody, 0, 0}, false, "! ERR1"},
        {"oversized", {Kind::Oversized, 0, 0}, false, "! ERR1"},
        {"dropped", {Kind::Drop, 0, 0}, false, ""},
        {"stalled", {Kind::Stall, 0, 3000}, false, ""},
        {"nested beyond the reader's limit", {Kind::Deep, 0, 0}, false, "! ERR1"},
        {"endless", {Kind::Endless, 0, 0}, false, "! ERR1"},
    };
    for (const Case& c : cases) {
        // Without this the fault of the previous case would still match the same character.
        sandbox_.ClearFaults();
        sandbox_.AddFault({SandboxFaultMatch::CharacterName, "검은방패", c.fault});
        CharacterRow row = Korean("아즈샤라", "검은방패");
        std::string answer;
        EXPECT_EQ(RequestListRowProfile(http_, settings_, stop_, row, {}, answer), c.succeeds)
            << c.name;
        EXPECT_EQ(row.artifactLevel, QString::fromUtf8(c.marker)) << c.name;
        // A failed request must leave no partial answer behind.
        EXPECT_EQ(!answer.empty(), c.succeeds) << c.name;
    }
}

TEST_F(RequestSandboxTest, DetailRequestJudgesTheStatus) {
    QStringList labels;
    // Only the first callback, which receives the label texts, is set; the request has to work
    // with the other two empty.
    const RequestWindowTexts texts{[&labels](const QString& text) { labels << text; }, {}, {}};
    std::string answer;
    EXPECT_FALSE(RequestDetailProfile(http_, settings_, QStringLiteral("ko_KR"),
                                      QStringLiteral("아즈샤라"), QStringLiteral("없는캐릭터"),
                                      texts, answer));
    // Unlike the list row request, which accepts a document under status 500, this one fails on
    // the status and shows it.
    EXPECT_EQ(labels.back(),
              QStringLiteral("응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다."));

    EXPECT_TRUE(RequestDetailProfile(http_, settings_, QStringLiteral("ko_KR"),
                                     QStringLiteral("아즈샤라"), QStringLiteral("검은방패"), texts,
                                     answer));
    EXPECT_TRUE(labels.back().startsWith(QStringLiteral("다운로드 완료 (응답: ")));
}

// A request that never reaches a server (closed port, or an address too long for the client,
// as a key of millions of characters makes it) fails like any broken transfer.
TEST_F(RequestSandboxTest, AnAddressThatCannotBeOpenedShowsTheTransferFailure) {
    QStringList boxes;
    const RequestWindowTexts texts{{}, [&boxes](const QString& text) { boxes << text; }, {}};
    // libcurl refuses strings longer than 8,000,000 bytes, so nine million characters fail before
    // any connection is made.
    settings_.Update([](Settings& s) { s.apiKey = QString(9000000, u'k'); });
    std::string answer;
    EXPECT_FALSE(RequestDetailProfile(http_, settings_, QStringLiteral("ko_KR"),
                                      QStringLiteral("아즈샤라"), QStringLiteral("검은방패"), texts,
                                      answer));
    // Back to a short key, so that the second failure comes from the closed port and not from the
    // length.
    settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
    sandbox_.Stop();
    EXPECT_FALSE(RequestDetailProfile(http_, settings_, QStringLiteral("ko_KR"),
                                      QStringLiteral("아즈샤라"), QStringLiteral("검은방패"), texts,
                                      answer));
    // One box for each of the two failures, with the same text.
    EXPECT_EQ(boxes, QStringList(2, QStringLiteral("OpenURL Exception Error!")));
}

TEST_F(RequestSandboxTest, NamesWithBlanksAndSlashesArriveWhole) {
    // Left unencoded, the slash would split the name into two path segments.
    for (const char* name : {"달 그림자", "창/방패"}) {
        CharacterRow row = Korean("달라란", name);
        std::string answer;
        EXPECT_TRUE(RequestListRowProfile(http_, settings_, stop_, row, {}, answer)) << name;

        QString page;
        ASSERT_TRUE(DownloadProfilePage(http_, row.realmName, row.characterName, page, nullptr))
            << name;
        FoundCounters found;
        EXPECT_TRUE(ReadProfilePage(page, row, found)) << name;
        EXPECT_EQ(row.level, QStringLiteral("110")) << name;
    }
    // The key, with its blank and ampersand, stays one query value.
    const std::vector<SandboxRequest> requests = sandbox_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_THAT(requests.front().query, testing::EndsWith("&apikey=sandbox%20key%26x%3D1"));
}

TEST_F(RequestSandboxTest, APageThatNeverEndsFailsTheDownload) {
    sandbox_.AddFault({SandboxFaultMatch::CharacterName, "검은방패", {SandboxFaultKind::Endless}});
    // A marker value: a failed download must not touch the caller's page.
    QString page = QStringLiteral("before");
    EXPECT_FALSE(DownloadProfilePage(http_, QStringLiteral("아즈샤라"), QStringLiteral("검은방패"),
                                     page, nullptr));
    EXPECT_EQ(page, QStringLiteral("before"));
}

TEST_F(RequestSandboxTest, AnUnknownCharactersPageIsTheErrorPage) {
    QString page;
    // The download itself succeeds; it is ReadProfilePage that recognises the error page and
    // leaves the counter at 0.
    ASSERT_TRUE(DownloadProfilePage(http_, QStringLiteral("가로나"), QStringLiteral("없는캐릭터"),
                                    page, nullptr));
    CharacterRow row;
    FoundCounters found;
    EXPECT_FALSE(ReadProfilePage(page, row, found));
    EXPECT_EQ(found.characters, 0);
}

// "." and ".." stay names: collapsed as dot segments they would ask for another page (found
// on every realm) or send the key to another path.
TEST_F(RequestSandboxTest, DotNamesStayInTheirSegment) {
    for (const char* name : {".", ".."}) {
        SCOPED_TRACE(name);
        // Each name starts with an empty record, so the indexes below mean the page request first
        // and the API request second.
        sandbox_.ClearRequests();
        QString page;
        ASSERT_TRUE(DownloadProfilePage(http_, QStringLiteral("가로나"), QString::fromUtf8(name),
                                        page, nullptr));
        CharacterRow row;
        FoundCounters found;
        EXPECT_FALSE(ReadProfilePage(page, row, found));

        CharacterRow realm = Korean(name, "서리불꽃");
        std::string answer;
        EXPECT_FALSE(RequestListRowProfile(http_, settings_, stop_, realm, {}, answer));
        EXPECT_EQ(realm.artifactLevel, QStringLiteral("! NOK"));

        const std::vector<SandboxRequest> requests = sandbox_.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].path,
                  "/site/kr/wow/ko/character/가로나/" + std::string(name) + "/advanced");
        EXPECT_EQ(requests[1].path, "/api/kr/wow/character/" + std::string(name) + "/서리불꽃");
    }
}

}  // namespace
