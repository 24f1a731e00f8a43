/*
 * Runs realm downloads against a sandbox server and checks what they leave behind: the texts told
 * to the view, the realms filed in RealmLists and the requests the server received. The fixture
 * starts the server and points the service addresses at it before each test. Where a download is
 * left to finish, Start is followed by WaitForEnd, because the outcome arrives through the event
 * loop. The last test uses a client that gives no answer, to hold a download in its running state
 * and destroy it there.
 */
#include "config/RealmDownload.h"

#include "Sandbox.h"
#include "config/RealmLists.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Keeps what the download tells its dialog.
class RecordingView : public RealmDownloadView {
public:
    QStringList texts;
    QStringList boxes;
    // Empty until an end is told, then whether the download succeeded.
    std::optional<bool> ended;

    void ShowRealmStatus(const QString& text) override { texts << text; }
    void ShowTransferFailure(const QString& text) override { boxes << text; }
    void DownloadEnded(bool succeeded) override {
        // Set before quitting, because WaitForEnd judges by this value and not by what stopped the
        // loop. If the end comes before the loop runs, quit has no effect and WaitForEnd skips the
        // loop.
        ended = succeeded;
        loop_.quit();
    }

    // Runs the event loop until the download has told its end; a download that never ends
    // fails the test instead of hanging it.
    bool WaitForEnd() {
        if (!ended) {
            // With loop_ as the receiver, a timer still pending is dropped when the view is
            // destroyed.
            QTimer::singleShot(60s, &loop_, &QEventLoop::quit);
            loop_.exec();
        }
        return ended.has_value();
    }

private:
    QEventLoop loop_;
};

class RealmDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes before Root() is used. A fatal failure here keeps the test body from running
        // without a server.
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
        // The space in the key lets a test see it encoded: it must go out as sandbox%20key.
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox key"); });
    }
    // The addresses belong to no object of the fixture, so without this they would outlast the
    // server they point at.
    void TearDown() override { ServiceAddresses::Configure({}); }

    // A test creates its RealmDownload in its own body, so the download is destroyed before these
    // members it was given.
    Sandbox sandbox_;
    CurlHttpClient http_{{.stall = 2s}};
    SettingsStore settings_;
    RealmLists lists_;
    RecordingView view_;
};

TEST_F(RealmDownloadTest, AKoreanDownloadFilesTheKoreanRealms) {
    RealmDownload download(http_, settings_, lists_, view_);
    ASSERT_TRUE(download.Start(QStringLiteral("ko_KR"), {}));
    ASSERT_TRUE(view_.WaitForEnd());
    EXPECT_TRUE(*view_.ended);
    EXPECT_FALSE(download.Running());

    const QStringList& texts = view_.texts;
    // The number of progress texts is left open, so two are read from the front and three from the
    // back; with five or more these do not overlap.
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts[0], QStringLiteral("Realm 정보 다운로드 시도"));
    EXPECT_EQ(texts[1], QStringLiteral("Realm 정보 다운로드중 : 0 Bytes"));
    // The last three texts share this beginning: it stands alone, then with a note that parsing
    // runs, then with the parsing time in place of that note.
    const QString completion = texts[texts.size() - 3];
    EXPECT_TRUE(completion.startsWith(QStringLiteral("다운로드 완료 (응답: ")))
        << completion.toStdString();
    EXPECT_EQ(texts[texts.size() - 2], completion + QStringLiteral(", 분석중"));
    EXPECT_TRUE(texts.back().startsWith(completion));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^, 분석완료 : \\d+ms$"))
                    .match(texts.back().mid(completion.size()))
                    .hasMatch())
        << texts.back().toStdString();
    EXPECT_THAT(view_.boxes, IsEmpty());

    const RealmLists::Entry korean = lists_.EntryOf(u"ko_KR");
    EXPECT_TRUE(korean.downloaded);
    ASSERT_EQ(korean.realms.size(), 18u);
    EXPECT_EQ(korean.realms.front().name, QStringLiteral("가로나"));
    EXPECT_EQ(korean.realms[8].name, QStringLiteral("불타는 군단"));
    EXPECT_EQ(korean.realms[8].slug, QStringLiteral("burning-legion"));
    EXPECT_EQ(korean.realms.back().name, QStringLiteral("헬스크림"));
    EXPECT_FALSE(lists_.EntryOf(u"en_US").downloaded);

    const std::vector<SandboxRequest> requests = sandbox_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/kr/wow/realm/status");
    EXPECT_EQ(requests[0].query, "locale=ko_KR&apikey=sandbox%20key");
}

TEST_F(RealmDownloadTest, AEuropeanDownloadFilesEachRealmUnderItsOwnLocale) {
    RealmDownload download(http_, settings_, lists_, view_);
    ASSERT_TRUE(download.Start(QStringLiteral("de_DE"), {}));
    ASSERT_TRUE(view_.WaitForEnd());
    // One European answer serves several locales: asking for de_DE also fills en_GB and pt_BR. The
    // Portuguese realm carries pt_BR, so pt_PT stays without a download although it is one of
    // Europe's locales.
    EXPECT_THAT(lists_.RealmNames(u"de_DE"), ElementsAre("Blackrock"));
    EXPECT_THAT(lists_.RealmNames(u"en_GB"), ElementsAre("Draenor"));
    EXPECT_THAT(lists_.RealmNames(u"pt_BR"), ElementsAre("Aggra (Português)"));
    EXPECT_FALSE(lists_.EntryOf(u"pt_PT").downloaded);
}

TEST_F(RealmDownloadTest, AnEmptyKeySendsNothing) {
    settings_.Update([](Settings& s) { s.apiKey.clear(); });
    RealmDownload download(http_, settings_, lists_, view_);
    // Start still returns true; the missing key is reported as an unsuccessful end, after the
    // first status text.
    ASSERT_TRUE(download.Start(QStringLiteral("ko_KR"), {}));
    ASSERT_TRUE(view_.WaitForEnd());
    EXPECT_FALSE(*view_.ended);
    EXPECT_THAT(view_.texts,
                ElementsAre("Realm 정보 다운로드 시도", "유효한 API KEY가 필요합니다."));
    EXPECT_FALSE(lists_.EntryOf(u"ko_KR").downloaded);
    EXPECT_THAT(sandbox_.Requests(), IsEmpty());
}

TEST_F(RealmDownloadTest, ABrokenTransferShowsTheMessageBoxAndFilesNothing) {
    sandbox_.AddFault({SandboxFaultMatch::PathPart, "realm/status", {SandboxFaultKind::Drop}});
    RealmDownload download(http_, settings_, lists_, view_);
    ASSERT_TRUE(download.Start(QStringLiteral("ko_KR"), {}));
    ASSERT_TRUE(view_.WaitForEnd());
    EXPECT_FALSE(*view_.ended);
    EXPECT_THAT(view_.boxes, ElementsAre("OpenURL Exception Error!"));
    EXPECT_FALSE(lists_.EntryOf(u"ko_KR").downloaded);

    // The next download may start once the last one has ended.
    sandbox_.ClearFaults();
    // Otherwise WaitForEnd would return at once with the first download's result.
    view_.ended.reset();
    ASSERT_TRUE(download.Start(QStringLiteral("ko_KR"), {}));
    ASSERT_TRUE(view_.WaitForEnd());
    EXPECT_TRUE(*view_.ended);
}

// A server that never answers: the request waits until it is abandoned, however long that is.
class SilentClient : public HttpClient {
public:
    // Atomic because Open runs on another thread than the test, which polls this flag while Open
    // is still waiting.
    std::atomic<bool> opened{false};
    std::atomic<bool> abandoned{false};

    std::unique_ptr<HttpResponse> Open(const QString&, const CancelFlag* cancel) override {
        // Set before the wait, so the test knows that the request is under way. The bound below is
        // 6000 rounds of 10 ms, about a minute.
        opened = true;
        // Bounded, so that a download that cannot abandon fails the test instead of hanging it.
        for (int i = 0; i < 6000 && (cancel == nullptr || cancel->load() == 0); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        // Tells the two ways out of the loop apart: reaching the bound without a cancel leaves
        // this false.
        abandoned = cancel != nullptr && cancel->load() != 0;
        return nullptr;
    }
};

TEST_F(RealmDownloadTest, ARunningDownloadRefusesAnotherAndClosingAbandonsIt) {
    // Two locales are filled, so that emptying one and sparing the other can be seen.
    lists_.FileRealmStatus(
        R"({"realms":[{"name":"가로나","locale":"ko_KR"},{"name":"Stormrage","locale":"en_US"}]})");
    SilentClient silent;
    auto download = std::make_unique<RealmDownload>(silent, settings_, lists_, view_);
    // The second argument names the locales to empty. That is done before Start returns, as the
    // next line finds the list empty while the request still waits.
    ASSERT_TRUE(download->Start(QStringLiteral("ko_KR"), {QStringLiteral("ko_KR")}));
    EXPECT_THAT(lists_.RealmNames(u"ko_KR"), IsEmpty());
    EXPECT_TRUE(lists_.EntryOf(u"ko_KR").downloaded);
    // Destroying the download before its request is open could mean that Open has nothing to
    // abandon.
    while (!silent.opened) {
        std::this_thread::sleep_for(1ms);
    }
    // A second download is refused while the first runs, and empties nothing.
    EXPECT_FALSE(download->Start(QStringLiteral("en_US"), {QStringLiteral("en_US")}));
    EXPECT_THAT(lists_.RealmNames(u"en_US"), ElementsAre("Stormrage"));
    // Destruction must both raise the cancel flag and wait for Open to return, since abandoned is
    // read right after it.
    download.reset();
    EXPECT_TRUE(silent.abandoned);
    // Delivers events that may still be queued, to show that a destroyed download tells its view
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view_.ended.has_value());
    EXPECT_THAT(view_.boxes, IsEmpty());
}

}  // namespace
