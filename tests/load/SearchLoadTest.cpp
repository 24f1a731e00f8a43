#include "search/SearchEngine.h"

#include "LoadPopulation.h"
#include "LoadSupport.h"
#include "Sandbox.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "lists/ListLines.h"
#include "model/WorkState.h"
#include "search/SearchView.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/TempHome.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

#include <atomic>

namespace {

using namespace ListColumns;
using namespace std::chrono_literals;

constexpr int kSearches = 50;
constexpr int kRealms = 18;

class RecordingView : public SearchView {
public:
    void ShowStatus(const QString& text) override { lastStatus = text; }
    void SetBusyState(bool, int) override {}
    int FindButtonId() const override { return 1000; }
    void SetFindCaption(const QString&) override {}
    void SetFindEnabled(bool) override {}
    void SetProgress(int) override {}
    void ShowMessage(const QString&) override {}
    void FocusNameBox() override { ++focused; }

    QString lastStatus;
    int focused = 0;
};

bool IsNumber(const QString& text) {
    bool number = false;
    text.toInt(&number);
    return number;
}

class SearchLoadTest : public testing::Test {
protected:
    void TearDown() override { ServiceAddresses::Configure({}); }

    TempHome home_;
    CurlHttpClient http_;
    SettingsStore settings_;
    WorkState work_;
    CharacterList list_;
    ListLineModel lines_;
    RecordingView view_;
};

TEST_F(SearchLoadTest, FiftySearchesEveryOtherStoppedLeaveNoThreadAndLinesInStepWithTheList) {
    // The name is on every Korean realm, so each search lists eighteen characters and asks
    // the web API for each of them.
    const QString name = QString::fromUtf8("원정대장");
    LoadPopulation population;
    for (const std::string& slug : population.KoreanRealmSlugs()) {
        population.Add(true, 0, name, 900, slug);
    }
    std::string error;
    ASSERT_TRUE(population.Write(error)) << error;

    SandboxOptions options;
    options.dataDir = population.Dir();
    // Pages and web API answers overlap, and a stop finds some of them under way.
    options.latencyMs = 100;
    options.keepRequests = false;
    std::atomic<int> requests{0};
    options.onRequest = [&requests](const SandboxRequest&) { ++requests; };
    Sandbox sandbox(options);
    ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
    ServiceAddresses::Configure(sandbox.Root());
    settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox-key"); });

    // Fewer threads later is no fault: the trusted bundle's reader, begun with the client, may
    // still run now.
    const int threadsBefore = LoadSupport::ThreadCount();
    const int64_t residentBefore = LoadSupport::ResidentKb();
    LoadSupport::ResetPeakResident();
    QElapsedTimer timer;
    timer.start();
    {
        // The starter looks for the workers' end every 50 ms instead of every second, which
        // would only make fifty searches take a minute longer.
        SearchEngine engine(http_, settings_, work_, list_, lines_, view_,
                            SearchEngine::Timing{10ms, 10000ms, 50ms});
        for (int search = 0; search < kSearches; ++search) {
            SCOPED_TRACE(testing::Message() << "search " << search);
            const bool stopped = search % 2 == 1;
            const int focused = view_.focused;
            requests = 0;
            engine.StartSearch(name);
            if (stopped) {
                // Stops while pages are read, then later while the web API is asked; a
                // search makes 36 requests, and more than 30 are never all answered yet.
                const int stopAt = 1 + search * 7 % 30;
                ASSERT_TRUE(LoadSupport::PumpEventsUntil(
                    [&requests, stopAt] { return requests >= stopAt; }, 60s));
                ASSERT_EQ(work_.busy, 1);
                engine.StartSearch(name);
            }
            // A few seconds under ThreadSanitizer; the time-out ends a search by 11 s.
            ASSERT_TRUE(LoadSupport::PumpEventsUntil(
                [this, focused] { return view_.focused > focused && work_.liveWorkers == 0; }, 60s))
                << work_.liveWorkers << " workers still run";
            EXPECT_TRUE(LoadSupport::PumpEventsUntil(
                [threadsBefore] { return LoadSupport::ThreadCount() <= threadsBefore; }, 10s));
            EXPECT_LE(LoadSupport::ThreadCount(), threadsBefore);

            // Line i shows row i of the list, whatever order the realms answered in, and no
            // progress text is left. A line whose web API request was stopped says so; its row
            // keeps the page's values.
            ASSERT_EQ(lines_.LineCount(), list_.Count());
            const QString stopWord = QStringLiteral("Stop");
            for (int line = 0; line < lines_.LineCount(); ++line) {
                const CharacterRow row = *list_.RowAt(line);
                LineCells cells = LineCellsFor(row);
                cells[kNumber] = QString::number(line);
                if (stopped && lines_.Cell(line, kArtifactLevel) == stopWord &&
                    row.artifactLevel.isEmpty()) {
                    cells[kArtifactLevel] = stopWord;
                }
                for (int column = 0; column < kCount; ++column) {
                    EXPECT_EQ(lines_.Cell(line, column), cells[static_cast<size_t>(column)])
                        << "line " << line << ", column " << column;
                }
                if (!stopped) {
                    EXPECT_TRUE(IsNumber(row.artifactLevel)) << "filled from the web API";
                }
            }
            if (!stopped) {
                EXPECT_EQ(lines_.LineCount(), kRealms);
                EXPECT_EQ(
                    view_.lastStatus,
                    QString::asprintf("%d개의 서버에서 총 %d (110레벨 %d)개의 캐릭터를 찾았습니다.",
                                      kRealms, kRealms, kRealms));
            }
        }
    }
    const qint64 totalMs = timer.elapsed();
    EXPECT_EQ(work_.liveWorkers, 0);
    EXPECT_LE(LoadSupport::ThreadCount(), threadsBefore);

    // Measured 20 MB, and 250 MB under ThreadSanitizer.
    const int64_t growthKb = LoadSupport::PeakResidentKb() - residentBefore;
    EXPECT_LT(growthKb, LoadSupport::kPeakGrowthBoundKb);

    RecordProperty("searches_ms", static_cast<int>(totalMs));
    RecordProperty("most_at_once_sandbox", sandbox.MostAtOnce());
    RecordProperty("threads_before", threadsBefore);
    RecordProperty("threads_after", LoadSupport::ThreadCount());
    RecordProperty("resident_before_kb", static_cast<int>(residentBefore));
    RecordProperty("peak_resident_kb", static_cast<int>(LoadSupport::PeakResidentKb()));
    RecordProperty("growth_kb", static_cast<int>(growthKb));
}

}  // namespace
