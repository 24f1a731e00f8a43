#include "watch/RefreshEngine.h"

#include "Sandbox.h"
#include "faults/FaultSupport.h"
#include "lists/CharacterList.h"
#include "lists/ListColumns.h"
#include "lists/ListLineModel.h"
#include "lists/ListLines.h"
#include "model/WorkState.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/QStringPrinter.h"
#include "watch/RefreshView.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gmock/gmock.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace ListColumns;
using namespace std::chrono_literals;

class RecordingView : public RefreshView {
public:
    void ShowStatus(const QString& text) override { statuses.push_back(text); }
    void SetBusyState(bool enable, int exceptId) override {
        busyStates.emplace_back(enable, exceptId);
        ended += enable ? 1 : 0;
    }
    int RefreshButtonId() const override { return 1013; }
    void SetRefreshCaption(const QString& text) override { caption = text; }
    void SetProgress(int percent) override { progress.push_back(percent); }

    std::vector<QString> statuses;
    std::vector<std::pair<bool, int>> busyStates;
    int ended = 0;
    QString caption;
    std::vector<int> progress;
};

CharacterRow Member(const char* locale, const char* slug, const char* realm, const char* name) {
    CharacterRow row;
    row.locale = QString::fromUtf8(locale);
    row.realmSlug = QString::fromUtf8(slug);
    row.realmName = QString::fromUtf8(realm);
    row.characterName = QString::fromUtf8(name);
    return row;
}

// The fault reaches the page of the first row, the web API answers of the second (after its
// page) and the fourth (a realm of another region: no page); the third stays untouched.
const std::vector<CharacterRow> kWatchList{
    Member("ko_KR", "garona", "가로나", "서리불꽃"),
    Member("ko_KR", "deathwing", "데스윙", "서리불꽃"),
    Member("ko_KR", "burning-legion", "불타는 군단", "서리불꽃"),
    Member("en_GB", "draenor", "Draenor", "Brightblade"),
};
constexpr int kPageRow = 0;
constexpr int kApiRow = 1;
constexpr int kUntouchedRow = 2;
constexpr int kOtherRegionRow = 3;
const std::string kPagePath = "/site/kr/wow/ko/character/가로나/";
const std::string kApiPath = "/api/kr/wow/character/데스윙/";
const std::string kOtherRegionPath = "/api/eu/wow/character/Draenor/";

constexpr const char* kNothing = "";
constexpr const char* kAsUsual = nullptr;
// A document that passed the checks but holds nothing the row can take: no items, artifact 0.
constexpr const char* kNoMembers = "0";

struct Row {
    const char* fault;
    // The page row was read and asked of the web API; else its line and row stay as loaded.
    bool pageRowRefreshed;
    // Column 7 of both rows whose web API answer went wrong.
    const char* apiMarker;
    int boundMs;
};

class RefreshFaultTest : public testing::Test {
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

    // The watch list as a file load leaves it.
    void Load() {
        lines_.ClearLines();
        list_.ClearRows();
        for (const CharacterRow& row : kWatchList) {
            AddWatchLine(lines_, list_, row, true);
        }
        RenumberList(lines_);
    }

    qint64 Refresh(int boundMs) {
        const int endedBefore = view_.ended;
        QElapsedTimer timer;
        timer.start();
        engine_->ToggleRefresh();
        while ((view_.ended == endedBefore || work_.liveWorkers != 0) &&
               timer.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(5ms);
        }
        const qint64 took = timer.elapsed();
        QCoreApplication::processEvents();
        return took;
    }

    Sandbox sandbox_;
    CurlHttpClient curl_{Faults::kClientTimeouts};
    Faults::RefusingClient http_{curl_};
    SettingsStore settings_;
    WorkState work_;
    CharacterList list_;
    ListLineModel lines_;
    RecordingView view_;
    std::unique_ptr<RefreshEngine> engine_ =
        std::make_unique<RefreshEngine>(http_, settings_, work_, list_, lines_, view_);
};

// A row whose page could not be had keeps its line and row as they were and is not asked of
// the web API; a page without the error page's marker is read, whatever its status. A web API
// answer is judged whatever its status; a transfer that fails leaves its row without a word.
TEST_F(RefreshFaultTest, EveryFaultEndsInTheDoneCountWithTheControlsBack) {
    const Row rows[] = {
        {"", true, kAsUsual, 10000},
        {"status:100", false, kNothing, 10000},
        {"status:302", true, kAsUsual, 10000},
        {"status:404", true, kAsUsual, 10000},
        {"status:503", true, kAsUsual, 10000},
        {"nok", true, "! NOK", 10000},
        {"nok:200", true, "! NOK", 10000},
        {"inactive", true, "! ERR2", 10000},
        {"inactive:200", true, "! ERR2", 10000},
        {"malformed", true, "! ERR1", 10000},
        {"html", false, "! ERR1", 10000},
        {"empty", true, "! ERR1", 10000},
        {"oversized", true, "! ERR1", 10000},
        {"notobject", true, kNoMembers, 10000},
        {"wrongtypes", true, kNoMembers, 10000},
        {"deep", true, "! ERR1", 10000},
        {"endless", false, "! ERR1", 10000},
        {Faults::kStall, false, kNothing, 10000},
        {"drop", false, kNothing, 10000},
        {"silent", false, kNothing, 10000},
        {Faults::kRefused, false, kNothing, 10000},
    };
    std::vector<QString> usualMarkers;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        sandbox_.ClearFaults();
        http_.Clear();
        if (*row.fault != '\0') {
            for (const std::string& path : {kPagePath, kApiPath, kOtherRegionPath}) {
                ASSERT_TRUE(Faults::Inject(sandbox_, http_, path, row.fault));
            }
        }
        Load();
        view_ = RecordingView();

        const qint64 took = Refresh(row.boundMs);
        ASSERT_LT(took, row.boundMs) << "the refresh did not end";
        EXPECT_EQ(view_.statuses.back(), QStringLiteral("주시대상 정보 갱신완료 ( 4 / 4 )"));
        EXPECT_EQ(view_.progress.back(), 100);
        EXPECT_EQ(view_.busyStates.back(), std::make_pair(true, 0));
        EXPECT_EQ(view_.caption, QStringLiteral("▼ 주시 대상 정보 갱신"));
        EXPECT_EQ(work_.busy, 0);

        // Every line shows its row, in the order loaded: refreshed or not, written back whole.
        ASSERT_EQ(lines_.LineCount(), static_cast<int>(kWatchList.size()));
        ASSERT_EQ(list_.Count(), lines_.LineCount());
        std::vector<CharacterRow> refreshed;
        for (int line = 0; line < lines_.LineCount(); ++line) {
            const CharacterRow listRow = *list_.RowAt(line);
            const CharacterRow& loaded = kWatchList[static_cast<size_t>(line)];
            EXPECT_EQ(listRow.realmName, loaded.realmName);
            EXPECT_EQ(listRow.characterName, loaded.characterName);
            EXPECT_EQ(lines_.Cell(line, kNumber), QString::number(line));
            EXPECT_EQ(lines_.Cell(line, kRealm), listRow.realmName);
            EXPECT_EQ(lines_.Cell(line, kCharacter), listRow.characterName);
            EXPECT_EQ(lines_.Cell(line, kArtifactLevel), listRow.artifactLevel);
            EXPECT_EQ(lines_.Cell(line, kDescription), DescriptionCell(listRow))
                << "a progress text left behind";
            refreshed.push_back(listRow);
        }

        EXPECT_EQ(refreshed[kUntouchedRow].level, QStringLiteral("110"));
        EXPECT_EQ(refreshed[kPageRow].level,
                  row.pageRowRefreshed ? QStringLiteral("110") : QString());
        const std::vector<QString> markers{refreshed[kApiRow].artifactLevel,
                                           refreshed[kOtherRegionRow].artifactLevel};
        if (*row.fault == '\0') {
            usualMarkers = markers;
        }
        const QString marker = QString::fromUtf8(row.apiMarker);
        const std::vector<QString> expected =
            row.apiMarker == kAsUsual ? usualMarkers : std::vector<QString>{marker, marker};
        EXPECT_EQ(markers, expected);
    }
}

}  // namespace
