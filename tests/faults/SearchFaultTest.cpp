#include "search/SearchEngine.h"

#include "Sandbox.h"
#include "faults/FaultSupport.h"
#include "lists/CharacterList.h"
#include "lists/ListColumns.h"
#include "lists/ListLineModel.h"
#include "model/WorkState.h"
#include "search/SearchView.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/QStringPrinter.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gmock/gmock.h>

#include <memory>
#include <set>
#include <thread>

namespace {

using namespace ListColumns;
using namespace std::chrono_literals;

class RecordingView : public SearchView {
public:
    void ShowStatus(const QString& text) override { statuses.push_back(text); }
    void SetBusyState(bool enable, int exceptId) override {
        busyStates.emplace_back(enable, exceptId);
    }
    int FindButtonId() const override { return 1000; }
    void SetFindCaption(const QString& caption) override { findCaption = caption; }
    void SetFindEnabled(bool) override {}
    void SetProgress(int) override {}
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    void FocusNameBox() override { ++focused; }

    std::vector<QString> statuses;
    std::vector<std::pair<bool, int>> busyStates;
    QString findCaption;
    std::vector<QString> messages;
    int focused = 0;
};

// "서리불꽃" is on three Korean realms at level 110 and on 하이잘 at 100. The fault reaches
// the page of the one realm and the web API answer of another; the third stays untouched.
const QString kName = QStringLiteral("서리불꽃");
const QString kPageRealm = QStringLiteral("가로나");
const QString kApiRealm = QStringLiteral("데스윙");
const QString kUntouchedRealm = QStringLiteral("불타는-군단");
const std::string kPagePath = "/site/kr/wow/ko/character/가로나/";
const std::string kApiPath = "/api/kr/wow/character/데스윙/";

// Column 7 of the line whose web API answer went wrong when the request gave up without a word.
constexpr const char* kNothing = "";
// The same column as the untouched answer fills it.
constexpr const char* kAsUsual = nullptr;
// A document that passed the checks but holds nothing the row can take: no items, artifact 0.
constexpr const char* kNoMembers = "0";

struct Row {
    const char* fault;
    // The summary's characters found and those at level 110.
    int found;
    int level110;
    bool pageRealmListed;
    const char* apiRealmMarker;
    int boundMs;
};

class SearchFaultTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(), 0) << sandbox_.Error();
        ServiceAddresses::Configure(sandbox_.Root());
        settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox-key"); });
    }
    void TearDown() override {
        engine_.reset();
        ServiceAddresses::Configure({});
    }

    // Searches until the controls are back and every worker has ended, or the bound has
    // passed; the time it took.
    qint64 Search(int boundMs) {
        const int focusedBefore = view_.focused;
        QElapsedTimer timer;
        timer.start();
        engine_->StartSearch(kName);
        while ((view_.focused == focusedBefore || work_.liveWorkers != 0) &&
               timer.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(5ms);
        }
        const qint64 took = timer.elapsed();
        QCoreApplication::processEvents();
        return took;
    }

    int LineOf(const QString& realm) const {
        for (int line = 0; line < lines_.LineCount(); ++line) {
            if (lines_.Cell(line, kRealm) == realm) {
                return line;
            }
        }
        return -1;
    }

    TempHome home_;
    Sandbox sandbox_;
    CurlHttpClient curl_{Faults::kClientTimeouts};
    Faults::RefusingClient http_{curl_};
    SettingsStore settings_;
    WorkState work_;
    CharacterList list_;
    ListLineModel lines_;
    RecordingView view_;
    std::unique_ptr<SearchEngine> engine_ = std::make_unique<SearchEngine>(
        http_, settings_, work_, list_, lines_, view_, SearchEngine::Timing{.poll = 50ms});
};

// A page is read whatever its status; only the error page's marker means "not here", and a
// body without the page's markers is a character of level "???", counted but not listed. The
// web API answer of a line is judged whatever its status too; a transfer that fails leaves
// its line without a word. No case may reach the search's own 10 s time-out.
TEST_F(SearchFaultTest, EveryFaultEndsInTheSummaryWithTheControlsBack) {
    const Row rows[] = {
        {"", 4, 3, true, kAsUsual, 8000},
        {"status:100", 3, 2, false, kNothing, 8000},
        {"status:302", 4, 3, true, kAsUsual, 8000},
        {"status:404", 4, 3, true, kAsUsual, 8000},
        {"status:503", 4, 3, true, kAsUsual, 8000},
        {"nok", 4, 2, false, "! NOK", 8000},
        {"nok:200", 4, 2, false, "! NOK", 8000},
        {"inactive", 4, 2, false, "! ERR2", 8000},
        {"inactive:200", 4, 2, false, "! ERR2", 8000},
        {"malformed", 4, 3, true, "! ERR1", 8000},
        {"html", 3, 2, false, "! ERR1", 8000},
        {"empty", 4, 2, false, "! ERR1", 8000},
        {"oversized", 4, 3, true, "! ERR1", 8000},
        {"notobject", 4, 2, false, kNoMembers, 8000},
        {"wrongtypes", 4, 3, true, kNoMembers, 8000},
        {"deep", 4, 2, false, "! ERR1", 8000},
        {"endless", 3, 2, false, "! ERR1", 8000},
        {Faults::kStall, 3, 2, false, kNothing, 8000},
        {"drop", 3, 2, false, kNothing, 8000},
        {"silent", 3, 2, false, kNothing, 8000},
        {Faults::kRefused, 3, 2, false, kNothing, 8000},
    };
    QString usualMarker;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        sandbox_.ClearFaults();
        http_.Clear();
        if (*row.fault != '\0') {
            ASSERT_TRUE(Faults::Inject(sandbox_, http_, kPagePath, row.fault));
            ASSERT_TRUE(Faults::Inject(sandbox_, http_, kApiPath, row.fault));
        }
        view_ = RecordingView();

        const qint64 took = Search(row.boundMs);
        ASSERT_LT(took, row.boundMs) << "the search did not end";
        EXPECT_EQ(view_.statuses.back(),
                  QString::asprintf("%d개의 서버에서 총 %d (110레벨 %d)개의 캐릭터를 찾았습니다.",
                                    18, row.found, row.level110));
        EXPECT_THAT(view_.statuses,
                    testing::Not(testing::Contains(QStringLiteral("검색 Timeout (10000ms)"))));
        EXPECT_TRUE(view_.messages.empty());
        EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
        EXPECT_EQ(view_.findCaption, QStringLiteral("찾기 [Enter]"));
        EXPECT_EQ(work_.busy, 0);

        ASSERT_EQ(lines_.LineCount(), list_.Count());
        std::set<QString> listed;
        for (int line = 0; line < lines_.LineCount(); ++line) {
            const CharacterRow listRow = *list_.RowAt(line);
            EXPECT_EQ(lines_.Cell(line, kNumber), QString::number(line));
            EXPECT_EQ(lines_.Cell(line, kRealm), listRow.realmName) << "line i is row i";
            EXPECT_EQ(lines_.Cell(line, kCharacter), listRow.characterName);
            EXPECT_FALSE(lines_.Cell(line, kDescription).contains(u"다운로드"))
                << "a progress text left behind";
            listed.insert(listRow.realmName);
        }
        std::set<QString> expected{kApiRealm, kUntouchedRealm};
        if (row.pageRealmListed) {
            expected.insert(kPageRealm);
        }
        EXPECT_EQ(listed, expected);

        const int apiLine = LineOf(kApiRealm);
        ASSERT_GE(apiLine, 0);
        const QString marker = lines_.Cell(apiLine, kArtifactLevel);
        if (*row.fault == '\0') {
            usualMarker = marker;
            EXPECT_FALSE(usualMarker.isEmpty());
        }
        EXPECT_EQ(marker, row.apiRealmMarker == kAsUsual ? usualMarker
                                                         : QString::fromUtf8(row.apiRealmMarker));
    }
}

}  // namespace
