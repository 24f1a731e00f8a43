/*
 * Runs whole searches through the real HTTP client against a sandbox server and checks what ends
 * up in the list, its display lines, the shared work counters and a recording view. A test sets
 * settings or faults first, starts a search, then pumps the Qt event loop, because results from
 * the worker threads reach the view as posted events. The name box regaining focus marks the end
 * of a search, while a separate counter tells whether worker threads are still alive. Pressing
 * search again while one is running is a stop request, so the stop tests call the same entry point
 * twice.
 */
#include "search/SearchEngine.h"

#include "Sandbox.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "model/WorkState.h"
#include "search/SearchView.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/ReversingEngine.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gmock/gmock.h>

#include <algorithm>
#include <thread>

namespace {

using namespace ListColumns;
using testing::ElementsAre;

// Stands in for the window: calls with a sequence worth checking are appended to vectors, while
// the caption and enabled flag keep just their latest value. Nothing is reset between searches, so
// a test that runs two must look at the back of a vector or clear it first.
class RecordingView : public SearchView {
public:
    void ShowStatus(const QString& text) override { statuses.push_back(text); }
    void SetBusyState(bool enable, int exceptId) override {
        busyStates.emplace_back(enable, exceptId);
    }
    // Differs from the 0 passed when the controls are handed back, so the recorded pairs show
    // whether the find button was the exception.
    int FindButtonId() const override { return 1000; }
    void SetFindCaption(const QString& caption) override { findCaption = caption; }
    void SetFindEnabled(bool enabled) override { findEnabled = enabled; }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    // Counted rather than flagged, because WaitForEnd detects the end of a search by this number
    // changing.
    void FocusNameBox() override { ++focused; }

    std::vector<QString> statuses;
    std::vector<std::pair<bool, int>> busyStates;
    QString findCaption;
    bool findEnabled = true;
    std::vector<int> progress;
    std::vector<QString> messages;
    int focused = 0;
};

// Builds the expected closing status. Summary(18, 4, 3) means 18 realms searched, 4 characters
// found and 3 of them at level 110; found includes characters that are not listed.
QString Summary(int realms, int found, int level110) {
    return QString::asprintf("%d개의 서버에서 총 %d (110레벨 %d)개의 캐릭터를 찾았습니다.", realms,
                             found, level110);
}

class SearchEngineTest : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here stops the test before its body runs, so no search starts without
        // the sandbox.
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox-key"); });
    }

    void TearDown() override {
        // The engine goes first, while the sandbox addresses are still configured and the objects
        // it was constructed with still exist.
        engine_.reset();
        ServiceAddresses::Configure({});
    }

    // Built on first use, so a test can change settings or add faults before the engine exists.
    // Later calls return the same engine, which is what makes a second StartSearch a stop or a
    // follow-up search.
    SearchEngine& Engine() {
        if (!engine_) {
            engine_ = std::make_unique<SearchEngine>(http_, settings_, work_, list_, lines_, view_);
        }
        return *engine_;
    }

    // Runs the event loop until the search has handed the controls back and every worker ended.
    void WaitForEnd(int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        // Taken on entry, so call this after StartSearch and before the events that end the search
        // are processed; a focus change already counted would leave the loop waiting until the
        // time-out.
        const int focusedBefore = view_.focused;
        // Both conditions are needed: after a realm times out, the focus returns while its worker
        // is still waiting for an answer.
        while (view_.focused == focusedBefore || work_.liveWorkers != 0) {
            ASSERT_LT(timer.elapsed(), timeoutMs) << "the search did not end";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One more pass delivers what the last worker posted between the loop's final pump and its
        // end.
        QCoreApplication::processEvents();
    }

    void Search(const char* name) {
        Engine().StartSearch(QString::fromUtf8(name));
        WaitForEnd();
    }

    std::vector<QString> Column(int column) const {
        std::vector<QString> cells;
        for (int line = 0; line < lines_.LineCount(); ++line) {
            cells.push_back(lines_.Cell(line, column));
        }
        return cells;
    }

    int ApiRequests() const {
        int count = 0;
        for (const SandboxRequest& request : sandbox_.Requests()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: a path with "/api/" further in is not counted.
            count += request.path.rfind("/api/", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // Destruction runs in reverse order, so engine_, declared last, goes before the members it was
    // constructed with.
    TempHome home_;
    Sandbox sandbox_;
    CurlHttpClient http_;
    SettingsStore settings_;
    WorkState work_;
    CharacterList list_;
    ListLineModel lines_;
    RecordingView view_;
    std::unique_ptr<SearchEngine> engine_;
};

TEST_F(SearchEngineTest, FindsANameOnEveryKoreanRealmAndCompletesItThroughTheWebApi) {
    // One inner vector per callback, so the outer size shows how often the engine reported.
    std::vector<std::vector<CharacterRow>> read;
    Engine().OnRowsRead([&read](std::vector<CharacterRow> rows) { read.push_back(rows); });
    Search("서리불꽃");
    ASSERT_EQ(read.size(), 1u) << "told once, as the search ends";
    EXPECT_THAT(read[0], testing::UnorderedElementsAreArray(list_.Rows()))
        << "every row listed, as read; not the level-100 one";

    // Three realms at level 110; the level-100 one is counted but not listed.
    EXPECT_EQ(view_.statuses.back(), Summary(18, 4, 3));
    ASSERT_EQ(lines_.LineCount(), 3);
    ASSERT_EQ(list_.Count(), 3);
    EXPECT_THAT(Column(kNumber), ElementsAre("0", "1", "2"));
    // Compared without order, since realms finish in whatever order their workers do; the numbers
    // above still run from 0 in line order.
    EXPECT_THAT(Column(kRealm), testing::UnorderedElementsAre("가로나", "데스윙", "불타는-군단"));
    for (int line = 0; line < 3; ++line) {
        const CharacterRow row = *list_.RowAt(line);
        EXPECT_EQ(row.realmName, lines_.Cell(line, kRealm)) << "line i is row i";
        EXPECT_EQ(row.level, QStringLiteral("110"));
        EXPECT_EQ(row.locale, QStringLiteral("ko_KR"));
        // The page gives a whole number such as 905, so a decimal point shows that the web API's
        // value replaced it.
        EXPECT_TRUE(row.equippedItemLevel.contains(u'.')) << "filled from the web API";
        EXPECT_FALSE(row.artifactLevel.isEmpty());
        EXPECT_EQ(lines_.Cell(line, kArtifactLevel), row.artifactLevel);
        EXPECT_TRUE(lines_.Cell(line, kDescription).startsWith(QStringLiteral("110 ")));
    }
    // One request per listed line; the level-100 character costs none.
    EXPECT_EQ(ApiRequests(), 3);

    // The controls are handed back and the focus returns to the name box.
    EXPECT_EQ(view_.busyStates.front(), std::make_pair(false, 1000));
    EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
    EXPECT_EQ(view_.findCaption, QStringLiteral("찾기 [Enter]"));
    EXPECT_EQ(view_.focused, 1);
    EXPECT_EQ(work_.busy, 0);
    EXPECT_EQ(view_.statuses.front(), QStringLiteral("플레이어를 찾고 있습니다."));
}

TEST_F(SearchEngineTest, ProgressRisesByEighteenthsToAHundred) {
    Search("검은방패");
    // Each finished realm shows its eighteenth, except one whose post arrives after a later
    // realm's: the bar never steps back.
    const std::vector<int> steps{0,  5,  11, 16, 22, 27, 33, 38, 44, 50,
                                 55, 61, 66, 72, 77, 83, 88, 94, 100};
    // A subset test, so skipped steps pass but a value outside the table fails. Each step appears
    // once in the table, so a repeated value fails too. The algorithm needs both ranges sorted,
    // which the next check covers for the recorded one.
    EXPECT_TRUE(
        std::includes(steps.begin(), steps.end(), view_.progress.begin(), view_.progress.end()));
    EXPECT_TRUE(std::is_sorted(view_.progress.begin(), view_.progress.end()));
    EXPECT_EQ(view_.progress.front(), 0);
    EXPECT_EQ(view_.progress.back(), 100);
    EXPECT_EQ(view_.statuses.back(), Summary(18, 1, 1));
}

TEST_F(SearchEngineTest, QuickSearchReadsOnlyThePages) {
    settings_.Update([](Settings& s) { s.quickSearch = 1; });
    // Starts with one dummy row, so finding it empty proves the callback ran and delivered no
    // rows.
    std::vector<CharacterRow> read{CharacterRow{}};
    Engine().OnRowsRead([&read](std::vector<CharacterRow> rows) { read = rows; });
    Search("서리불꽃");
    EXPECT_TRUE(read.empty()) << "pages alone are not rows read";
    EXPECT_EQ(lines_.LineCount(), 3);
    EXPECT_EQ(ApiRequests(), 0);
    EXPECT_THAT(Column(kArtifactLevel), ElementsAre("", "", ""));
}

// A page whose texts run on for 300 KB each still gives cells of a line's length: the list
// lays out every cell on each repaint.
TEST_F(SearchEngineTest, RunOnPageTextsGiveShortCells) {
    sandbox_.AddFault({SandboxFaultMatch::CharacterName,
                       "검은방패",
                       {SandboxFaultKind::LongField, 0, 0, 100000}});
    Search("검은방패");
    ASSERT_EQ(lines_.LineCount(), 1);
    const CharacterRow row = *list_.RowAt(0);
    // The web API's answer gives the last update afterwards; the page's texts stay.
    for (const QString& text : {row.raceName, row.specName, row.className}) {
        // Exact equality shows the text was cut at the limit rather than dropped.
        EXPECT_EQ(text.size(), kLongestRowText);
    }
    // The description joins four parts (level, specialisation, class and race) with three spaces,
    // hence four limits plus 3.
    EXPECT_LE(lines_.Cell(0, kDescription).size(), 4 * kLongestRowText + 3);
}

TEST_F(SearchEngineTest, WithoutAnApiKeyTheLinesSayKey) {
    settings_.Update([](Settings& s) { s.apiKey.clear(); });
    Search("서리불꽃");
    // The lines still come from the pages; only the cell the web API would have filled carries the
    // marker.
    EXPECT_THAT(Column(kArtifactLevel), ElementsAre("! KEY", "! KEY", "! KEY"));
    EXPECT_EQ(ApiRequests(), 0);
}

TEST_F(SearchEngineTest, OneRealmOfAnotherRegionAsksOnlyTheWebApi) {
    settings_.Update([](Settings& s) {
        s.only1Realm = 1;
        s.region = QStringLiteral("Europe");
        s.locale = QStringLiteral("en_GB");
        s.realm = QStringLiteral("Draenor");
        s.slug = QStringLiteral("draenor");
    });
    Search("Brightblade");
    // The total equals the web API count below, so no page was requested at all.
    EXPECT_EQ(sandbox_.Requests().size(), 1u);
    EXPECT_EQ(ApiRequests(), 1);
    EXPECT_EQ(view_.statuses.back(), Summary(1, 1, 1));
    ASSERT_EQ(lines_.LineCount(), 1);
    EXPECT_EQ(lines_.Cell(0, kLocale), QStringLiteral("en_GB"));
    EXPECT_EQ(lines_.Cell(0, kSlug), QStringLiteral("draenor"));
    EXPECT_EQ(view_.progress.back(), 100);

    // A level-100 character is counted but not listed.
    Search("Oakheart");
    EXPECT_EQ(view_.statuses.back(), Summary(1, 1, 0));
    // Also shows that the new search removed the line left by the previous one.
    EXPECT_EQ(lines_.LineCount(), 0);
}

TEST_F(SearchEngineTest, AnEmptyNameStartsNothing) {
    Search("서리불꽃");
    const int lines = lines_.LineCount();
    const size_t requests = sandbox_.Requests().size();
    // The finished search ended with the same pair that is expected below, so it is cleared to
    // make the check depend on the empty call alone.
    view_.busyStates.clear();
    // Checked without pumping events: an empty name is refused inside the call itself.
    Engine().StartSearch(QString());
    EXPECT_THAT(view_.messages, ElementsAre("플레이어 이름을 입력하세요."));
    EXPECT_EQ(view_.statuses.back(), QStringLiteral("플레이어 이름을 입력하세요."));
    EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
    EXPECT_EQ(view_.findCaption, QStringLiteral("찾기 [Enter]"));
    EXPECT_EQ(work_.busy, 0);
    EXPECT_EQ(lines_.LineCount(), lines) << "the last search's lines stay";
    EXPECT_EQ(sandbox_.Requests().size(), requests);
}

TEST_F(SearchEngineTest, ASecondPressLetsThePagesUnderWayEndAndSkipsTheRest) {
    // Far longer than a loaded machine may take to press again.
    sandbox_.AddFault(
        {SandboxFaultMatch::PathPart, "/site/", {SandboxFaultKind::Latency, 0, 1500}});
    Engine().StartSearch(QStringLiteral("서리불꽃"));
    // 가로나, the first realm, is being read when the stop comes.
    QElapsedTimer wait;
    wait.start();
    // Events are deliberately not pumped here, so no posted result is handled before the second
    // press.
    while (sandbox_.Requests().empty()) {
        ASSERT_LT(wait.elapsed(), 5000) << "no page was asked for";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Engine().StartSearch(QStringLiteral("서리불꽃"));
    // The caption changes back at once, but the button stays disabled while the pages under way
    // finish.
    EXPECT_EQ(view_.findCaption, QStringLiteral("찾기 [Enter]"));
    EXPECT_FALSE(view_.findEnabled);
    EXPECT_EQ(work_.stop, 1);
    WaitForEnd();

    // Realms whose workers had not begun are done without a line; the pages under way give
    // their lines, whose web API requests end at once.
    EXPECT_EQ(view_.progress.back(), 100);
    // Fewer than one page request per realm proves that some realms were skipped, although
    // progress still reaches 100.
    EXPECT_LT(sandbox_.Requests().size(), 18u);
    EXPECT_EQ(ApiRequests(), 0);
    const std::vector<QString> realms = Column(kRealm);
    // Line order depends on which worker finished first, so the realm is looked up by name.
    const auto garona = std::find(realms.begin(), realms.end(), QStringLiteral("가로나"));
    ASSERT_NE(garona, realms.end());
    const int line = static_cast<int>(garona - realms.begin());
    EXPECT_EQ(lines_.Cell(line, kBestItemLevel), QStringLiteral(" 910"));
    EXPECT_EQ(lines_.Cell(line, kEquippedItemLevel), QStringLiteral(" 905"));
    EXPECT_EQ(lines_.Cell(line, kDescription), QStringLiteral("110 냉기 마법사 블러드엘프"));
    // With no web API answer, this is the page's own date.
    EXPECT_EQ(list_.RowAt(line)->lastUpdated, QStringLiteral("2017-04-14 18:09"));
    for (const QString& artifactLevel : Column(kArtifactLevel)) {
        EXPECT_EQ(artifactLevel, QStringLiteral("Stop"));
    }
}

TEST_F(SearchEngineTest, AStopDuringTheWebApiRequestsLeavesStopInTheLines) {
    // The pages come at once; the web API would take long.
    sandbox_.AddFault({SandboxFaultMatch::PathPart, "/api/", {SandboxFaultKind::Latency, 0, 5000}});
    Engine().StartSearch(QStringLiteral("서리불꽃"));
    QElapsedTimer wait;
    wait.start();
    // Every realm's page asked for too, so the stop keeps no realm from beginning.
    while (ApiRequests() < 3 || sandbox_.Requests().size() < 18u + 3u) {
        ASSERT_LT(wait.elapsed(), 5000) << "the web API was never asked";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    Engine().StartSearch(QStringLiteral("서리불꽃"));
    WaitForEnd();

    // The same summary as an undisturbed search, since the stop came after the pages had been
    // counted.
    EXPECT_EQ(view_.statuses.back(), Summary(18, 4, 3));
    ASSERT_EQ(lines_.LineCount(), 3);
    EXPECT_THAT(Column(kArtifactLevel), ElementsAre("Stop", "Stop", "Stop"));
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(list_.RowAt(line)->level, QStringLiteral("110")) << "the page's values stay";
    }
}

TEST_F(SearchEngineTest, TheLastSummaryShownIsTheLatestWhateverTheOrderOfPosts) {
    ReversingEngine<SearchEngine> engine(http_, settings_, work_, list_, lines_, view_);
    engine.StartSearch(QStringLiteral("서리불꽃"));
    QElapsedTimer wait;
    wait.start();
    // Waits on the work counters instead of the view's focus count, because the posts are applied
    // only afterwards, by ApplyInReverse.
    while (work_.busy != 0 || work_.liveWorkers != 0) {
        ASSERT_LT(wait.elapsed(), 20000) << "the search did not end";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    engine.ApplyInReverse();
    EXPECT_EQ(view_.statuses.back(), Summary(18, 4, 3));
    EXPECT_EQ(view_.progress.back(), 100);
}

TEST_F(SearchEngineTest, ARealmThatNeverAnswersTimesOutAndItsLateWorkerStaysOut) {
    // The late answer comes well after the 10 s time-out, so a busy machine cannot blur them.
    constexpr int kLateMs = 16000;
    sandbox_.AddFault(
        {SandboxFaultMatch::PathPart, "/가로나/", {SandboxFaultKind::Latency, 0, kLateMs}});
    // Runs through both searches, whereas the second timer only bounds the first wait.
    QElapsedTimer timer;
    timer.start();
    Engine().StartSearch(QStringLiteral("서리불꽃"));
    QElapsedTimer wait;
    wait.start();
    // WaitForEnd would not do here: it also waits for live workers, and this search must be seen
    // ending while one is still alive.
    while (view_.focused == 0) {
        ASSERT_LT(wait.elapsed(), 20000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const qint64 ended = timer.elapsed();
    EXPECT_GE(ended, 10000);
    EXPECT_LT(ended, kLateMs) << "ended by the late answer, not by the timeout";
    EXPECT_THAT(view_.statuses, testing::Contains(QStringLiteral("검색 Timeout (10000ms)")));
    // Two of the usual three lines; the silent realm's is absent.
    EXPECT_EQ(lines_.LineCount(), 2);
    // The search counts as finished even though liveWorkers is still above zero.
    EXPECT_EQ(work_.busy, 0);

    // A new search while the late worker still waits for its page.
    sandbox_.ClearFaults();
    // Without a worker still waiting, the rest of the test would prove nothing about late answers.
    ASSERT_GT(work_.liveWorkers, 0);
    Search("검은방패");
    EXPECT_GE(timer.elapsed(), kLateMs) << "waited for the late worker too";
    EXPECT_EQ(view_.statuses.back(), Summary(18, 1, 1));
    // A single line shows that the late answer for the earlier name was not added to the new
    // search's list.
    EXPECT_THAT(Column(kCharacter), ElementsAre("검은방패"));
    EXPECT_EQ(list_.Count(), 1);
    EXPECT_EQ(view_.progress.back(), 100);
}

}  // namespace
