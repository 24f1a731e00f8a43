/*
 * Runs guild downloads over HTTP against a local sandbox server and checks the rows, status texts
 * and transfer failures that come back. The fixture starts the sandbox, points the service
 * addresses at it and stores a key. The tests then start a download and, except where the window
 * closes early, spin an event loop until the view hears the end. Faults added to the sandbox
 * change its answers, so the same download code is taken through success, refusals, broken bodies
 * and lost connections. Each view is declared before the download that is handed it, and so
 * outlives it.
 */
#include "guild/GuildDownload.h"

#include "Sandbox.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/QStringPrinter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Keeps what the download tells its window.
class RecordingView : public GuildDownloadView {
public:
    QStringList texts;
    QStringList boxes;
    // Empty until the end is told, then its outcome, so a failed download can be told apart from
    // one that never ended.
    std::optional<bool> ended;
    GuildDownloaded guild;

    void ShowGuildStatus(const QString& text) override { texts << text; }
    void ShowTransferFailure(const QString& text) override { boxes << text; }
    void DownloadEnded(bool succeeded, const GuildDownloaded& read) override {
        ended = succeeded;
        // Kept on failure too, which lets the tests check that a failed download hands over no
        // rows.
        guild = read;
        loop_.quit();
    }

    // Runs the event loop until the download has told its end; one that never ends fails the
    // test instead of hanging it.
    bool WaitForEnd() {
        // An end told before this call has to be noticed here: quitting a loop that is not yet
        // running has no effect, so exec would then wait for the timer.
        if (!ended) {
            QTimer::singleShot(60s, &loop_, &QEventLoop::quit);
            loop_.exec();
        }
        return ended.has_value();
    }

private:
    QEventLoop loop_;
};

const char* const kDemoGuild = "은빛 여명";

class GuildDownloadTest : public testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test goes on without its
    // sandbox.
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox key"); });
    }
    // The addresses are set through a static call and would outlast the fixture, still naming a
    // sandbox that is gone.
    void TearDown() override { ServiceAddresses::Configure({}); }

    static GuildQuery Demo() {
        return {QStringLiteral("ko_KR"), QStringLiteral("아즈샤라"), QString::fromUtf8(kDemoGuild)};
    }

    Sandbox sandbox_;
    // The short stall limit lets the stalled case end well within the 60 seconds that WaitForEnd
    // allows.
    CurlHttpClient http_{{.stall = 2s}};
    SettingsStore settings_;
};

TEST_F(GuildDownloadTest, TheDemoGuildArrivesAsRowsOnEachMembersOwnRealm) {
    RecordingView view;
    GuildDownload download(http_, settings_, view);
    ASSERT_TRUE(download.Start(Demo(), {}));
    EXPECT_FALSE(download.Start(Demo(), {})) << "one download at a time";
    ASSERT_TRUE(view.WaitForEnd());
    ASSERT_TRUE(*view.ended) << view.texts.join(u'\n').toStdString();
    EXPECT_FALSE(download.Running());

    EXPECT_EQ(view.texts.first(), QStringLiteral("길드 정보 다운로드 시도"));
    EXPECT_TRUE(view.texts.last().startsWith(QStringLiteral("다운로드 완료 (응답: ")));
    EXPECT_TRUE(view.texts.last().contains(QStringLiteral(", 분석완료 : ")));
    const GuildDownloaded& guild = view.guild;
    EXPECT_EQ(guild.roster.name, QString::fromUtf8(kDemoGuild));
    EXPECT_EQ(guild.roster.realm, QStringLiteral("아즈샤라"));
    ASSERT_EQ(guild.roster.members.size(), 32u);
    ASSERT_EQ(guild.rows.size(), 32u);
    // Rows keep the order of the roster, so the same index must name the same member in both.
    for (size_t index = 0; index < guild.rows.size(); ++index) {
        EXPECT_EQ(guild.rows[index].characterName, guild.roster.members[index].name);
    }
    const auto row = [&guild](const char* name) {
        return *std::find_if(guild.rows.begin(), guild.rows.end(), [name](const CharacterRow& r) {
            return r.characterName == QString::fromUtf8(name);
        });
    };
    // A member of the connected realm with a blank in its name, as the search writes it.
    EXPECT_EQ(row("천둥소리").realmSlug, QStringLiteral("불타는-군단"));
    EXPECT_EQ(row("천둥소리").realmName, QStringLiteral("불타는-군단"));
    EXPECT_EQ(row("밤그늘").realmSlug, QStringLiteral("헬스크림"));
    EXPECT_EQ(row("아기곰").specName, QStringLiteral("???")) << "too young for one";
    EXPECT_EQ(row("강철방벽").specName, QStringLiteral("방어"));

    const std::vector<SandboxRequest> requests = sandbox_.Requests();
    // A single request also shows that the refused second Start sent nothing.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/kr/wow/guild/아즈샤라/은빛 여명");
    // The blank in the stored key "sandbox key" arrives as %20, while the recorded path above
    // shows the guild's blank unescaped.
    EXPECT_EQ(requests[0].query, "fields=members&locale=ko_KR&apikey=sandbox%20key");
}

TEST_F(GuildDownloadTest, TheFaultsOfTheCharacterRequestEndInTheirTexts) {
    using Kind = SandboxFaultKind;
    struct Case {
        const char* name;
        // Empty where the sandbox's ordinary answer is already the failure, such as for a realm it
        // does not know.
        std::optional<SandboxFault> fault;
        const char* realm;
        const char* guild;
        const char* text;  // the status line's last, or the transfer failure
        bool box;
    };
    // The HTTP status decides between two texts for the same kind of body: an HTML page with 404
    // ends in the text for that status, while one with 200 gets as far as the JSON parser and ends
    // in its failure text.
    const Case cases[] = {
        {"an unknown guild", {}, "아즈샤라", "없는 길드", "Guild not found.", false},
        {"an unknown realm", {}, "없는서버", kDemoGuild, "Realm not found.", false},
        {"the guild of another realm", {}, "헬스크림", kDemoGuild, "Guild not found.", false},
        {"nok", SandboxFault{Kind::Nok}, "아즈샤라", kDemoGuild, "Unable to process the request.",
         false},
        {"inactive", SandboxFault{Kind::AccountInactive}, "아즈샤라", kDemoGuild,
         "Account Inactivate", false},
        {"malformed", SandboxFault{Kind::MalformedJson}, "아즈샤라", kDemoGuild, "json 분석 실패",
         false},
        {"html with 404", SandboxFault{Kind::HtmlPage, 404}, "아즈샤라", kDemoGuild,
         "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다.", false},
        {"html with 200", SandboxFault{Kind::HtmlPage}, "아즈샤라", kDemoGuild, "json 분석 실패",
         false},
        {"empty with 500", SandboxFault{Kind::EmptyBody, 500}, "아즈샤라", kDemoGuild,
         "응답 : 500, 서버 오류, 알 수 없는 서버 오류.", false},
        {"oversized", SandboxFault{Kind::Oversized}, "아즈샤라", kDemoGuild, "json 분석 실패",
         false},
        {"deep", SandboxFault{Kind::Deep}, "아즈샤라", kDemoGuild, "json 분석 실패", false},
        {"not an object", SandboxFault{Kind::NotObject}, "아즈샤라", kDemoGuild, "json 분석 실패",
         false},
        {"members of other types", SandboxFault{Kind::WrongTypes}, "아즈샤라", kDemoGuild,
         "json 분석 실패", false},
        {"endless", SandboxFault{Kind::Endless}, "아즈샤라", kDemoGuild, "json 분석 실패", false},
        {"dropped", SandboxFault{Kind::Drop}, "아즈샤라", kDemoGuild, "OpenURL Exception Error!",
         true},
        {"stalled", SandboxFault{Kind::Stall, 0, 5000}, "아즈샤라", kDemoGuild,
         "OpenURL Exception Error!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One sandbox serves the whole loop, so the rule of the previous case would otherwise
        // still be in force.
        sandbox_.ClearFaults();
        if (c.fault) {
            // The rule matches on the demo guild's name, so each case that carries a fault must
            // also ask for that guild.
            sandbox_.AddFault({SandboxFaultMatch::CharacterName, kDemoGuild, *c.fault});
        }
        RecordingView view;
        GuildDownload download(http_, settings_, view);
        ASSERT_TRUE(download.Start(
            {QStringLiteral("ko_KR"), QString::fromUtf8(c.realm), QString::fromUtf8(c.guild)}, {}));
        ASSERT_TRUE(view.WaitForEnd());
        EXPECT_FALSE(*view.ended);
        // A lost connection is told once, through the transfer failure; the other failures leave
        // that silent and end in the status line.
        if (c.box) {
            EXPECT_THAT(view.boxes, ElementsAre(QString::fromUtf8(c.text)));
        } else {
            EXPECT_THAT(view.boxes, IsEmpty());
            EXPECT_EQ(view.texts.last(), QString::fromUtf8(c.text));
        }
        EXPECT_THAT(view.guild.rows, IsEmpty());
    }
}

// The user's own stop: the request the sandbox holds is abandoned, the end is told as a
// failure without a word, and the next download starts.
TEST_F(GuildDownloadTest, ACancelledDownloadEndsAsAFailureAndTheNextOneRuns) {
    sandbox_.AddFault({SandboxFaultMatch::CharacterName, kDemoGuild, {SandboxFaultKind::Silent}});
    RecordingView view;
    GuildDownload download(http_, settings_, view);
    ASSERT_TRUE(download.Start(Demo(), {}));
    // Waits until the sandbox has the request, so that Cancel hits one in flight and not one still
    // to be sent. Sleeping turns no event loop, so no queued event is handled here. The bound of
    // 10000 looks, at least ten seconds, keeps a lost request from hanging the test.
    for (int looks = 0; looks < 10000 && sandbox_.Requests().empty(); ++looks) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(sandbox_.Requests().size(), 1u) << "held by the sandbox";
    download.Cancel();
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_FALSE(*view.ended);
    // Tells the user's stop apart from the dropped and stalled cases, which do report a transfer
    // failure.
    EXPECT_THAT(view.boxes, IsEmpty());
    EXPECT_THAT(view.guild.rows, IsEmpty());

    sandbox_.ClearFaults();
    // Without the reset WaitForEnd would return at once on the cancelled download's outcome. The
    // same download object is started again, so this also shows that a cancel leaves it usable.
    view.ended.reset();
    ASSERT_TRUE(download.Start(Demo(), {}));
    ASSERT_TRUE(view.WaitForEnd());
    EXPECT_TRUE(*view.ended);
    EXPECT_EQ(view.guild.rows.size(), 32u);
}

TEST_F(GuildDownloadTest, AWindowClosedMidDownloadHearsNothingMore) {
    // With no answer coming, the download cannot succeed before the inner scope destroys it.
    sandbox_.AddFault({SandboxFaultMatch::CharacterName, kDemoGuild, {SandboxFaultKind::Silent}});
    RecordingView view;
    {
        GuildDownload download(http_, settings_, view);
        ASSERT_TRUE(download.Start(Demo(), {}));
    }
    // Delivers whatever was already posted to this thread, so a late call to the view would show
    // in the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.ended.has_value());
    EXPECT_THAT(view.boxes, IsEmpty());
}

}  // namespace
