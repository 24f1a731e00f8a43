/*
 * Runs watch list refreshes from start to end, with the real engine and HTTP client talking to a
 * local sandbox server. ToggleRefresh starts a refresh, and a second call while it runs stops it.
 * Workers fetch in threads of their own and their results reach the list, the lines and the view
 * through the event loop, so a test has to keep that loop running, mostly by WaitForEnd, before it
 * looks at them. CountingHttpClient sits between engine and network to record who was asked for
 * and how many requests overlapped, while RecordingView keeps what the user would have seen.
 */
#include "watch/RefreshEngine.h"

#include "Sandbox.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "lists/ListLines.h"
#include "model/WorkState.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/Gathering.h"
#include "support/ReversingEngine.h"
#include "watch/RefreshView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>

namespace {

using namespace ListColumns;
using testing::ElementsAre;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString Refreshing(int done, int total) {
    return QString::asprintf("주시대상 정보 갱신중 ( %d / %d )", done, total);
}

// A refresh that was stopped ends with this text too, with the rows it got through: 10 / 25.
QString Refreshed(int done, int total) {
    return QString::asprintf("주시대상 정보 갱신완료 ( %d / %d )", done, total);
}

const QString kRefreshCaption = QStringLiteral("▼ 주시 대상 정보 갱신");
constexpr int kRefreshButton = 1013;

// Keeps the full history and not just the last value, so tests can check the first and last
// entries and the order between them. It has no lock, so the engine has to make its calls from the
// thread that runs the event loop.
class RecordingView : public RefreshView {
public:
    void ShowStatus(const QString& text) override { statuses.push_back(text); }
    void SetBusyState(bool enable, int exceptId) override {
        busyStates.emplace_back(enable, exceptId);
        // Controls being enabled marks the end of a refresh. WaitForEnd watches this count for a
        // change.
        ended += enable ? 1 : 0;
    }
    int RefreshButtonId() const override { return kRefreshButton; }
    void SetRefreshCaption(const QString& text) override { caption = text; }
    void SetProgress(int percent) override { progress.push_back(percent); }

    std::vector<QString> statuses;
    std::vector<std::pair<bool, int>> busyStates;
    int ended = 0;
    QString caption;
    std::vector<int> progress;
};

// The characters that requests ask for, in the order they were asked, and how many requests
// were under way at once.
class CountingHttpClient : public HttpClient {
public:
    // Runs on several worker threads at once. A request counts as in flight from here until its
    // response object is destroyed, so the time spent reading the body is included.
    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override {
        {
            // The lock is confined to this block. If it were held across Arrive, the first worker
            // would wait for the others while they waited for the lock, and the gathering would
            // never fill.
            std::lock_guard lock(mutex_);
            const QString key = CharacterOf(address);
            // A character can be asked for twice, once for the page and once for the web API. Only
            // the first request adds an entry, so the list gives the order in which characters
            // were begun.
            if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) {
                asked_.push_back(key);
            }
            ++opened_;
            maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
        }
        gathering_.Arrive();
        std::unique_ptr<HttpResponse> response = inner_.Open(address, cancel);
        // A failed request has no response object whose destructor could lower the count, so it is
        // lowered here.
        if (!response) {
            Ended();
            return nullptr;
        }
        return std::make_unique<Counted>(*this, std::move(response));
    }

    std::vector<QString> Asked() const {
        // The list is copied under the lock, because workers may still be adding to it while a
        // test reads.
        std::lock_guard lock(mutex_);
        return asked_;
    }
    int Opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    int MaxInFlight() const {
        std::lock_guard lock(mutex_);
        return maxInFlight_;
    }
    // The first `count` requests wait for one another before they go out.
    void GatherFirst(int count) { gathering_.Arm(count); }

private:
    // Passes everything on to the wrapped response and exists for its destructor, which reports
    // the end of the request. It refers back to the client, so a response must not outlive it.
    class Counted : public HttpResponse {
    public:
        Counted(CountingHttpClient& owner, std::unique_ptr<HttpResponse> inner)
            : owner_(owner), inner_(std::move(inner)) {}
        ~Counted() override { owner_.Ended(); }
        uint32_t Status() const override { return inner_->Status(); }
        int64_t Read(char* buffer, int64_t max) override { return inner_->Read(buffer, max); }

    private:
        CountingHttpClient& owner_;
        std::unique_ptr<HttpResponse> inner_;
    };

    // "<realm>/<name>" of a page or web API address.
    static QString CharacterOf(const QString& address) {
        // The path is split while still encoded. In "창/방패" the slash belongs to the name; decoded
        // first, it would break the name into two segments.
        const QStringList segments = QUrl(address).path(QUrl::FullyEncoded).split(u'/');
        const qsizetype at = segments.indexOf(QStringLiteral("character"));
        // Both the realm and the name must follow "character". Any other address is recorded
        // whole, so it stands out in a comparison instead of being lost.
        if (at < 0 || at + 2 >= segments.size()) {
            return address;
        }
        const auto decoded = [&segments](qsizetype i) {
            return QUrl::fromPercentEncoding(segments[i].toLatin1());
        };
        return decoded(at + 1) + u'/' + decoded(at + 2);
    }

    // Takes the lock itself, and std::mutex cannot be locked twice by one thread, so it must not
    // be called with the lock held.
    void Ended() {
        std::lock_guard lock(mutex_);
        --inFlight_;
    }

    CurlHttpClient inner_;
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<QString> asked_;
    Gathering gathering_;
    int opened_ = 0;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};

struct Member {
    const char* locale;
    const char* slug;
    const char* realm;
    const char* name;
    // What the sandbox knows, as a refresh shows it: the item levels and the artifact level
    // from the web API, the description from the page (or from the web API, without a
    // specialisation, for other regions).
    const char* level;
    const char* bestItemLevel;
    const char* equippedItemLevel;
    const char* artifactLevel;
    const char* description;
};

// Twenty-five characters of the sandbox, the first ten Korean.
const std::vector<Member> kMembers{
    {"ko_KR", "garona", "가로나", "서리불꽃", "110", "910", "905.31", "92",
     "110 냉기 마법사 블러드엘프"},
    {"ko_KR", "deathwing", "데스윙", "서리불꽃", "110", "909", "908.00", "93",
     "110 신성 사제 인간"},
    {"ko_KR", "burning-legion", "불타는 군단", "서리불꽃", "110", "913", "910.56", "84",
     "110 파괴 흑마법사 노움"},
    {"ko_KR", "hyjal", "하이잘", "서리불꽃", "100", "714", "713.00", "5", "100 사격 사냥꾼 드워프"},
    {"ko_KR", "azshara", "아즈샤라", "검은방패", "110", "916", "916.94", "67",
     "110 방어 전사 오크"},
    {"ko_KR", "gul-dan", "굴단", "빛의수호자", "110", "912", "909.44", "85",
     "110 신성 성기사 드레나이"},
    {"ko_KR", "hellscream", "헬스크림", "그림자칼날", "110", "906", "905.06", "95",
     "110 무법 도적 트롤"},
    {"ko_KR", "durotan", "듀로탄", "바람노래", "110", "908", "908.81", "65",
     "110 복원 주술사 타우렌"},
    {"ko_KR", "rexxar", "렉사르", "죽음의손길", "110", "910", "904.31", "73",
     "110 부정 죽음의 기사 언데드"},
    {"ko_KR", "malfurion", "말퓨리온", "고요한물결", "110", "912", "908.25", "100",
     "110 운무 수도사 판다렌"},
    {"ko_KR", "cenarius", "세나리우스", "달빛숲", "110", "911", "906.31", "72",
     "110 회복 드루이드 나이트엘프"},
    {"en_GB", "draenor", "Draenor", "Brightblade", "110", "910", "908.12", "85",
     "110  성기사 드레나이"},
    {"ko_KR", "stormrage", "스톰레이지", "지옥사냥꾼", "110", "910", "906.00", "82",
     "110 파멸 악마사냥꾼 블러드엘프"},
    {"ko_KR", "norgannon", "노르간논", "늑대발톱", "110", "908", "906.38", "84",
     "110 수호 드루이드 늑대인간"},
    {"ko_KR", "alexstrasza", "알렉스트라자", "고블린상인", "100", "713", "712.62", "5",
     "100 정기 주술사 고블린"},
    {"ko_KR", "wildhammer", "와일드해머", "명사수", "110", "907", "907.06", "58",
     "110 사격 사냥꾼 드워프"},
    {"ko_KR", "windrunner", "윈드러너", "화염술사", "110", "912", "908.12", "81",
     "110 화염 마법사 노움"},
    {"ko_KR", "zul-jin", "줄진", "수도승", "100", "719", "715.94", "5", "100 풍운 수도사 판다렌"},
    {"ko_KR", "hyjal", "하이잘", "성난늑대", "110", "911", "907.56", "98",
     "110 분노 전사 늑대인간"},
    {"ko_KR", "azshara", "아즈샤라", "빛의수호자", "100", "716", "714.75", "5",
     "100 징벌 성기사 인간"},
    {"ko_KR", "gul-dan", "굴단", "타락한성기사", "110", "925", "921.31", "85",
     "110 징벌 성기사 블러드엘프"},
    {"ko_KR", "dalaran", "달라란", "달 그림자", "110", "907", "904.75", "66",
     "110 잠행 도적 나이트엘프"},
    {"ko_KR", "dalaran", "달라란", "창/방패", "110", "908", "906.94", "92",
     "110 방어 전사 드레나이"},
    {"ko_KR", "cenarius", "세나리우스", "불꽃-주먹", "110", "909", "909.25", "73",
     "110 풍운 수도사 판다렌"},
    {"en_US", "stormrage", "Stormrage", "Deathbringer", "110", "912", "907.94", "91",
     "110  죽음의 기사 언데드"},
};

// Copies only what identifies the character. Levels and description start out empty, so whatever a
// test finds there later was put there by the refresh.
CharacterRow RowOf(const Member& member) {
    CharacterRow row;
    row.locale = Text(member.locale);
    row.realmSlug = Text(member.slug);
    row.realmName = Text(member.realm);
    row.characterName = Text(member.name);
    return row;
}

// Has to match the form CharacterOf builds from an address, which is the display name of the realm
// and not the slug.
QString KeyOf(const Member& member) {
    return Text(member.realm) + u'/' + Text(member.name);
}

// The cells of a line up to its description.
std::vector<QString> Shown(int number, const Member& member, const char* bestItemLevel,
                           const char* equippedItemLevel, const char* artifactLevel) {
    // These are the nine cells that come before the link columns. The levels are separate
    // arguments because a refresh that was stopped or had no key shows other values than the
    // member's own.
    return {QString::number(number), Text(member.locale), Text(member.slug),
            Text(member.realm),      Text(member.name),   Text(bestItemLevel),
            Text(equippedItemLevel), Text(artifactLevel), Text(member.description)};
}

using LineTexts = std::vector<std::vector<QString>>;

class RefreshEngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox-key"); });
    }

    void TearDown() override {
        // The engine goes first, since destroying it ends its workers; only then is the address
        // configuration they may be using changed.
        engine_.reset();
        ServiceAddresses::Configure({});
    }

    RefreshEngine& Engine() {
        // Built on first use, so a test can prepare settings and lists beforehand, or bring an
        // engine of its own and leave this one unbuilt.
        if (!engine_) {
            engine_ =
                std::make_unique<RefreshEngine>(http_, settings_, work_, list_, lines_, view_);
        }
        return *engine_;
    }

    // The watch list as a file load leaves it.
    void Load(const std::vector<CharacterRow>& rows) {
        for (const CharacterRow& row : rows) {
            AddWatchLine(lines_, list_, row, true);
        }
        RenumberList(lines_);
    }

    void LoadMembers(size_t first, size_t count) {
        std::vector<CharacterRow> rows;
        for (size_t i = first; i < first + count; ++i) {
            rows.push_back(RowOf(kMembers[i]));
        }
        Load(rows);
    }

    // Runs the event loop until the refresh has handed the controls back and every thread
    // ended, then applies what the last workers posted.
    void WaitForEnd() {
        QElapsedTimer timer;
        timer.start();
        // Taken on entry, so an end reported before this call would go unnoticed and the wait
        // would time out. Even the refresh of an empty list must therefore report its end through
        // the event loop.
        const int endedBefore = view_.ended;
        // Both conditions are needed, as the controls may be handed back while a worker thread has
        // yet to finish.
        while (view_.ended == endedBefore || work_.liveWorkers != 0) {
            // A fatal assertion leaves only this helper. The test goes on and its later checks may
            // fail as well, so the first message is the one to read.
            ASSERT_LT(timer.elapsed(), 30000) << "the refresh did not end";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QCoreApplication::processEvents();
    }

    void WaitForOpened(int count) {
        QElapsedTimer timer;
        timer.start();
        // Requests are counted before they gather, so a count of ten means that ten workers have
        // arrived, even if none has been let through yet.
        while (http_.Opened() < count) {
            ASSERT_LT(timer.elapsed(), 10000) << "the requests were never sent";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    void Refresh() {
        Engine().ToggleRefresh();
        WaitForEnd();
    }

    // Passing kFirstLink leaves the link columns out, which matches what Shown builds.
    LineTexts Lines(int columns = kCount) const {
        LineTexts texts;
        for (int line = 0; line < lines_.LineCount(); ++line) {
            auto& cells = texts.emplace_back();
            for (int column = 0; column < columns; ++column) {
                cells.push_back(lines_.Cell(line, column));
            }
        }
        return texts;
    }

    int ApiRequests() const {
        int count = 0;
        for (const SandboxRequest& request : sandbox_.Requests()) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. Page requests lie under /site/ and are not counted.
            count += request.path.rfind("/api/", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    Sandbox sandbox_;
    CountingHttpClient http_;
    SettingsStore settings_;
    WorkState work_;
    CharacterList list_;
    ListLineModel lines_;
    RecordingView view_;
    std::unique_ptr<RefreshEngine> engine_;
};

// Follows a full refresh of 25 rows through ten slots. The page delay together with the gathering
// makes the first ten requests overlap for certain, so a maximum of exactly ten shows both that
// the slots are used and that no eleventh request slips in.
TEST_F(RefreshEngineTest, RefreshesTwentyFiveRowsTenAtATimeInListOrder) {
    // Slow pages keep the first ten workers busy together.
    sandbox_.AddFault({SandboxFaultMatch::PathPart, "/site/", {SandboxFaultKind::Latency, 0, 600}});
    LoadMembers(0, 25);
    // Set before the refresh starts, so that the very first request already waits for the others.
    http_.GatherFirst(RefreshEngine::kSlotCount);
    Refresh();

    EXPECT_EQ(http_.MaxInFlight(), RefreshEngine::kSlotCount);
    // Rows go out in list order, ten at a time: each ten is asked before the next. Within
    // one ten the workers start a few milliseconds apart, so a busy machine may swap two.
    const std::vector<QString> asked = http_.Asked();
    // 25 entries for 25 rows: the page and the web API address of a Korean character yield the
    // same key and are listed once.
    ASSERT_EQ(asked.size(), kMembers.size());
    // The blocks are rows 0 to 9, 10 to 19 and 20 to 24. The order is free within a block, but a
    // row asked for in the wrong block fails.
    for (size_t first = 0; first < asked.size(); first += RefreshEngine::kSlotCount) {
        const size_t end = std::min(asked.size(), first + RefreshEngine::kSlotCount);
        std::vector<QString> ten;
        for (size_t i = first; i < end; ++i) {
            ten.push_back(KeyOf(kMembers[i]));
        }
        EXPECT_THAT(std::vector(asked.begin() + static_cast<std::ptrdiff_t>(first),
                                asked.begin() + static_cast<std::ptrdiff_t>(end)),
                    testing::UnorderedElementsAreArray(ten))
            << "rows " << first << " to " << end - 1;
    }
    // One web API request for each row, the Korean rows having had their page fetched as well.
    EXPECT_EQ(ApiRequests(), 25);

    EXPECT_EQ(view_.statuses.front(), Refreshing(0, 25));
    EXPECT_EQ(view_.statuses.back(), Refreshed(25, 25));
    EXPECT_EQ(view_.progress.front(), 0);
    EXPECT_EQ(view_.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(view_.progress.begin(), view_.progress.end()));
    // While the refresh runs the refresh button is exempted from the disabling, as a second click
    // on it is what stops the refresh.
    EXPECT_EQ(view_.busyStates.front(), std::make_pair(false, kRefreshButton));
    EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
    EXPECT_EQ(view_.caption, kRefreshCaption);
    EXPECT_EQ(work_.busy, 0);
    EXPECT_EQ(work_.stop, 0);

    ASSERT_EQ(list_.Count(), 25);
    const LineTexts lines = Lines(kFirstLink);
    ASSERT_EQ(lines.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        const Member& member = kMembers[static_cast<size_t>(i)];
        // No progress text is left in the description.
        EXPECT_EQ(
            lines[static_cast<size_t>(i)],
            Shown(i, member, member.bestItemLevel, member.equippedItemLevel, member.artifactLevel));
        // The row is checked beside the line, since the two are stored apart and a result has to
        // reach both.
        const CharacterRow row = *list_.RowAt(i);
        EXPECT_EQ(row.characterName, Text(member.name));
        EXPECT_EQ(row.level, Text(member.level)) << member.name;
        EXPECT_EQ(row.bestItemLevel, Text(member.bestItemLevel)) << member.name;
        EXPECT_EQ(row.equippedItemLevel, Text(member.equippedItemLevel)) << member.name;
        EXPECT_EQ(row.artifactLevel, Text(member.artifactLevel)) << member.name;
    }
}

TEST_F(RefreshEngineTest, ASecondClickLetsThePagesUnderWayEndAndSkipsTheRowsNotHandedOut) {
    // The delay must be long enough for the second click to come before any of the ten pages has
    // arrived.
    sandbox_.AddFault(
        {SandboxFaultMatch::PathPart, "/site/", {SandboxFaultKind::Latency, 0, 1500}});
    LoadMembers(0, 25);
    // Rows and lines are copied before the start, for comparison with those the stopped refresh
    // must not reach.
    const std::vector<CharacterRow> rows = list_.Rows();
    const LineTexts lines = Lines();
    http_.GatherFirst(RefreshEngine::kSlotCount);
    Engine().ToggleRefresh();
    // Ten workers wait for their pages; none can end before the stop.
    WaitForOpened(RefreshEngine::kSlotCount);

    Engine().ToggleRefresh();
    // Checked before the event loop runs again: the click itself sets the flag, not some later
    // event.
    EXPECT_EQ(work_.stop, 1);
    // After the second click no control is exempt, so the refresh button is disabled too until the
    // workers are done.
    EXPECT_EQ(view_.busyStates.back(), std::make_pair(false, 0));
    EXPECT_EQ(view_.caption, kRefreshCaption);
    WaitForEnd();

    EXPECT_EQ(view_.statuses.back(), Refreshed(10, 25));
    // 10 of 25 rows are 40 percent. Progress stays where the stop left it and does not jump to
    // 100.
    EXPECT_EQ(view_.progress.back(), 40);
    EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
    EXPECT_EQ(work_.busy, 0);
    EXPECT_EQ(work_.stop, 0);
    std::vector<QString> firstTen;
    for (size_t i = 0; i < 10; ++i) {
        firstTen.push_back(KeyOf(kMembers[i]));
    }
    // Ten workers start together, so they ask in any order.
    EXPECT_THAT(http_.Asked(), testing::UnorderedElementsAreArray(firstTen));
    // The stop takes effect between a worker's page and its web API request: the ten pages were
    // read, yet no API request followed.
    EXPECT_EQ(ApiRequests(), 0);

    // The pages under way were read to their end; the web API was not asked for them.
    const std::array<std::pair<const char*, const char*>, 10> pageItemLevels{{
        {" 910", " 905"},
        {" 909", " 908"},
        {" 913", " 910"},
        {" 714", " 713"},
        {" 916", " 916"},
        {" 912", " 909"},
        {" 906", " 905"},
        {" 908", " 908"},
        {" 910", " 904"},
        {" 912", " 908"},
    }};
    const LineTexts after = Lines();
    for (size_t i = 0; i < 10; ++i) {
        const auto [best, equipped] = pageItemLevels[i];
        const std::vector<QString> shown(after[i].begin(), after[i].begin() + kFirstLink);
        // The artifact level does not come with the page, so its cell says "Stop" in place of the
        // value the web API would have given.
        EXPECT_EQ(shown, Shown(static_cast<int>(i), kMembers[i], best, equipped, "Stop"));
        const CharacterRow row = *list_.RowAt(static_cast<int>(i));
        EXPECT_EQ(row.level, Text(kMembers[i].level));
        EXPECT_EQ(row.equippedItemLevel, Text(equipped));
        EXPECT_EQ(row.artifactLevel, QStringLiteral("Stop"));
    }
    // The time is a fixed one, so it comes from the page that was served and not from the clock.
    EXPECT_EQ(list_.RowAt(0)->lastUpdated, QStringLiteral("2017-04-14 18:09"));
    // The rows not handed out are as they were.
    const std::vector<CharacterRow> rowsAfter = list_.Rows();
    EXPECT_EQ(std::vector(rowsAfter.begin() + 10, rowsAfter.end()),
              std::vector(rows.begin() + 10, rows.end()));
    EXPECT_EQ(LineTexts(after.begin() + 10, after.end()),
              LineTexts(lines.begin() + 10, lines.end()));
}

TEST_F(RefreshEngineTest, AnUnknownKoreanCharacterKeepsItsLineAndRow) {
    // This name is not among the members. The values set below stand for an earlier refresh and
    // must survive one that does not find the character.
    CharacterRow unknown = RowOf({"ko_KR", "garona", "가로나", "없는캐릭터", "", "", "", "", ""});
    unknown.level = QStringLiteral("109");
    unknown.artifactLevel = QStringLiteral("12");
    unknown.specName = QStringLiteral("냉기");
    Load({unknown, RowOf(kMembers[4])});
    const LineTexts before = Lines();
    std::vector<std::vector<CharacterRow>> read;
    // Each call is stored as an entry of its own, so the size tells how often the engine reported
    // and the entry tells which rows.
    Engine().OnRowsRead([&read](std::vector<CharacterRow> rows) { read.push_back(rows); });
    Refresh();

    EXPECT_EQ(view_.statuses.back(), Refreshed(2, 2)) << "the skipped row counts as done";
    EXPECT_EQ(*list_.RowAt(0), unknown);
    EXPECT_EQ(Lines()[0], before[0]);
    // A Korean row whose page is not found ends there, without a request to the web API.
    EXPECT_EQ(ApiRequests(), 1) << "only the character found is asked for";
    EXPECT_EQ(Lines(kFirstLink)[1], Shown(1, kMembers[4], "916", "916.94", "67"));
    const CharacterRow next = *list_.RowAt(1);
    ASSERT_EQ(read.size(), 1u) << "told once, as the refresh ends";
    EXPECT_EQ(read[0], std::vector<CharacterRow>{next}) << "only the row whose document was read";
}

TEST_F(RefreshEngineTest, WithoutAnApiKeyRowsSayKeyAndKoreanRowsStillGetTheirPage) {
    settings_.Update([](Settings& s) { s.apiKey.clear(); });
    // A character of another region has no page step. Without a key nothing is fetched for it, so
    // its older values must all stay except the artifact level, which shows the reason.
    CharacterRow other = RowOf(kMembers[11]);
    other.level = QStringLiteral("105");
    other.bestItemLevel = QStringLiteral("901.00");
    other.equippedItemLevel = QStringLiteral("900.50");
    other.artifactLevel = QStringLiteral("30");
    other.specName = QStringLiteral("신성");
    other.className = QStringLiteral("성기사");
    Load({RowOf(kMembers[4]), other});
    LineTexts expected = Lines();
    // Starts out filled on purpose. It can only be empty afterwards if the engine did call back,
    // and with no rows.
    std::vector<CharacterRow> read{other};
    Engine().OnRowsRead([&read](std::vector<CharacterRow> rows) { read = rows; });
    Refresh();
    EXPECT_TRUE(read.empty()) << "a page alone is not a row read";

    EXPECT_EQ(ApiRequests(), 0);
    EXPECT_EQ(view_.statuses.back(), Refreshed(2, 2));
    CharacterRow otherAfter = other;
    otherAfter.artifactLevel = QStringLiteral("! KEY");
    EXPECT_EQ(*list_.RowAt(1), otherAfter);
    expected[1][kArtifactLevel] = QStringLiteral("! KEY");
    EXPECT_EQ(Lines()[1], expected[1]);

    const CharacterRow korean = *list_.RowAt(0);
    EXPECT_EQ(korean.level, QStringLiteral("110"));
    // The page gives " 916" where the web API would have given 916.94, which shows where the value
    // came from.
    EXPECT_EQ(korean.equippedItemLevel, QStringLiteral(" 916")) << "from the page";
    EXPECT_EQ(korean.artifactLevel, QStringLiteral("! KEY"));
    EXPECT_EQ(Lines(kFirstLink)[0], Shown(0, kMembers[4], " 916", " 916", "! KEY"));
}

TEST_F(RefreshEngineTest, AReloadDuringARefreshStaysUntouched) {
    sandbox_.SetLatency(300);
    // Twelve rows are two more than there are slots, so not all of them can be handed out at the
    // start.
    LoadMembers(0, 12);
    Engine().ToggleRefresh();
    WaitForOpened(1);

    // What a file load does; the old refresh's rows 1 to 11 have not all been handed out, so
    // later workers read rows of the new list.
    lines_.ClearLines();
    list_.ClearRows();
    std::vector<CharacterRow> fresh;
    // The new list is as long as the old one, so each index of the running refresh also exists
    // here. An engine that went by index alone would write old results into the new rows.
    for (size_t i = 12; i < 24; ++i) {
        CharacterRow row = RowOf(kMembers[i]);
        // A marker that no response contains: any write to the artifact level, even of a status
        // word, would replace it.
        row.artifactLevel = QStringLiteral("kept");
        fresh.push_back(row);
    }
    Load(fresh);
    const LineTexts lines = Lines();
    // The old refresh still has to run to its end and hand the controls back, although its results
    // no longer have a place to go.
    WaitForEnd();

    EXPECT_EQ(list_.Rows(), fresh);
    EXPECT_EQ(Lines(), lines);
}

TEST_F(RefreshEngineTest, AnEmptyWatchListEndsAtOnce) {
    Refresh();
    EXPECT_THAT(view_.statuses, ElementsAre(Refreshing(0, 0), Refreshed(0, 0)));
    // With no rows the percentage stays at 0 in both reports. The total of 0 must not be divided
    // by, and the end is not shown as 100.
    EXPECT_THAT(view_.progress, ElementsAre(0, 0));
    EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
    EXPECT_EQ(view_.caption, kRefreshCaption);
    EXPECT_TRUE(sandbox_.Requests().empty());
    EXPECT_EQ(work_.busy, 0);
}

TEST_F(RefreshEngineTest, TheLastTextShownIsTheLatestWhateverTheOrderOfPosts) {
    LoadMembers(0, 3);
    // A separate engine whose updates are applied by ApplyInReverse below. The fixture's own
    // engine is not built in this test, so the two do not share the lists.
    ReversingEngine<RefreshEngine> engine(http_, settings_, work_, list_, lines_, view_);
    engine.ToggleRefresh();
    QElapsedTimer wait;
    wait.start();
    // Waits on the work state and not on the view, because what the view shows is settled only by
    // the reversed updates that follow.
    while (work_.busy != 0 || work_.liveWorkers != 0) {
        ASSERT_LT(wait.elapsed(), 20000) << "the refresh did not end";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    engine.ApplyInReverse();
    // In reverse the newest update comes first and older ones after it. An older one must not
    // overwrite "3 / 3", 100 percent or the enabled controls.
    EXPECT_EQ(view_.statuses.back(), Refreshed(3, 3));
    EXPECT_EQ(view_.progress.back(), 100);
    EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
}

TEST_F(RefreshEngineTest, DestroyingTheEngineDuringARefreshEndsEveryThread) {
    // The delay of 20 seconds is longer than the 15 allowed below. A destructor that waited for
    // the responses could not pass.
    sandbox_.SetLatency(20000);
    LoadMembers(0, 25);
    Engine().ToggleRefresh();
    WaitForOpened(3);
    QElapsedTimer timer;
    timer.start();
    engine_.reset();
    EXPECT_LT(timer.elapsed(), 15000) << "the transfers under way were given up";
    // Checked straight after the destruction, without running the event loop: the destructor
    // itself has to wait for the threads to end and clear the busy state.
    EXPECT_EQ(work_.liveWorkers, 0);
    EXPECT_EQ(work_.busy, 0);
    // Runs whatever the workers had still posted. Such leftovers must not reach the engine, which
    // no longer exists.
    QCoreApplication::processEvents();
}

}  // namespace
