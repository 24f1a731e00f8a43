#include "watch/RefreshEngine.h"

#include "LoadPopulation.h"
#include "LoadSupport.h"
#include "Sandbox.h"
#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "lists/ListLines.h"
#include "model/WorkState.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "watch/RefreshView.h"

#include <QElapsedTimer>

#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ListColumns;
using namespace std::chrono_literals;

constexpr int kRows = 400;
// Every tenth row is of another region, which the refresh asks only through the web API.
bool IsKorean(int row) {
    return row % 10 != 9;
}

// What a row looks like before the refresh: no value of it is one the sandbox sends.
const QString kOld = QStringLiteral("?");

// A stall long enough to hold its slot while the others move on, short enough to end by
// itself before any client time-out.
constexpr int kStallMs = 400;

// How a faulty request leaves its row.
enum class Outcome {
    Refreshed,   // neither request's status is looked at: a 500 with a good body reads
    Untouched,   // the page failed: no web API request, the line and the row stay
    PageValues,  // the transfer failed: the page's values, the old artifact level
    Marked,      // the web API's verdict in the artifact level, after the page's values
};

struct FaultCase {
    bool onPage;
    SandboxFault fault;
    Outcome outcome;
    const char* marker;
};

const std::array<FaultCase, 10> kFaultCases{{
    {true, {SandboxFaultKind::Status, 500}, Outcome::Refreshed, ""},
    {true, {SandboxFaultKind::HtmlPage}, Outcome::Untouched, ""},
    {true, {SandboxFaultKind::Drop}, Outcome::Untouched, ""},
    {true, {SandboxFaultKind::Stall, 0, kStallMs}, Outcome::Untouched, ""},
    // The web API cases, the only ones for a row of another region.
    {false, {SandboxFaultKind::Status, 500}, Outcome::Refreshed, ""},
    {false, {SandboxFaultKind::Nok}, Outcome::Marked, "! NOK"},
    {false, {SandboxFaultKind::MalformedJson}, Outcome::Marked, "! ERR1"},
    {false, {SandboxFaultKind::HtmlPage}, Outcome::Marked, "! ERR1"},
    {false, {SandboxFaultKind::Drop}, Outcome::PageValues, ""},
    {false, {SandboxFaultKind::Stall, 0, kStallMs}, Outcome::PageValues, ""},
}};
constexpr size_t kFirstApiCase = 4;

// About one request in eleven goes wrong: one of those of every sixth row.
const FaultCase* FaultOf(int row) {
    if (row % 6 != 3) {
        return nullptr;
    }
    const size_t turn = static_cast<size_t>(row / 6);
    return IsKorean(row)
               ? &kFaultCases[turn % kFaultCases.size()]
               : &kFaultCases[kFirstApiCase + turn % (kFaultCases.size() - kFirstApiCase)];
}

class RecordingView : public RefreshView {
public:
    void ShowStatus(const QString& text) override { lastStatus = text; }
    void SetBusyState(bool enable, int) override { ended += enable ? 1 : 0; }
    int RefreshButtonId() const override { return 1013; }
    void SetRefreshCaption(const QString&) override {}
    void SetProgress(int percent) override { lastProgress = percent; }

    QString lastStatus;
    int lastProgress = -1;
    int ended = 0;
};

// How many requests the program has under way at once, seen from its side.
class CountingHttpClient : public HttpClient {
public:
    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override {
        Began();
        std::unique_ptr<HttpResponse> response = inner_.Open(address, cancel);
        if (!response) {
            --inFlight_;
            return nullptr;
        }
        return std::make_unique<Counted>(inFlight_, std::move(response));
    }

    int Most() const { return most_; }

private:
    class Counted : public HttpResponse {
    public:
        Counted(std::atomic<int>& inFlight, std::unique_ptr<HttpResponse> inner)
            : inFlight_(inFlight), inner_(std::move(inner)) {}
        ~Counted() override { --inFlight_; }
        uint32_t Status() const override { return inner_->Status(); }
        int64_t Read(char* buffer, int64_t max) override { return inner_->Read(buffer, max); }

    private:
        std::atomic<int>& inFlight_;
        std::unique_ptr<HttpResponse> inner_;
    };

    void Began() {
        const int now = ++inFlight_;
        for (int most = most_; now > most && !most_.compare_exchange_weak(most, now);) {
        }
    }

    CurlHttpClient inner_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> most_{0};
};

bool IsNumber(const QString& text) {
    bool number = false;
    text.toInt(&number);
    return number;
}

class RefreshLoadTest : public testing::Test {
protected:
    void TearDown() override { ServiceAddresses::Configure({}); }

    // The watch list as a file load leaves it, each row with the old values.
    void Load(const std::vector<LoadPopulation::Added>& members) {
        for (const LoadPopulation::Added& member : members) {
            CharacterRow row = member.row;
            row.level = kOld;
            row.bestItemLevel = kOld;
            row.equippedItemLevel = kOld;
            row.artifactLevel = kOld;
            AddWatchLine(lines_, list_, row, true);
        }
        RenumberList(lines_);
    }

    CountingHttpClient http_;
    SettingsStore settings_;
    WorkState work_;
    CharacterList list_;
    ListLineModel lines_;
    RecordingView view_;
};

TEST_F(RefreshLoadTest, FourHundredRowsWithFaultyRequestsAllEndDefinedTenAtATime) {
    LoadPopulation population;
    std::vector<LoadPopulation::Added> members;
    std::vector<SandboxFaultRule> faults;
    for (int i = 0; i < kRows; ++i) {
        const bool korean = IsKorean(i);
        // The built-in name with a number of fixed width: no name is a part of another, so a
        // rule hits one row.
        const int from = i % population.TemplateCount(korean);
        const QString name = population.TemplateName(korean, from) + QString::asprintf("%03d", i);
        members.push_back(population.Add(korean, from, name, 500 + i));
        const FaultCase* fault = FaultOf(i);
        if (fault == nullptr) {
            continue;
        }
        const CharacterRow& row = members.back().row;
        // A page's path holds "/wow/ko/character/", a web API path "/wow/character/".
        faults.push_back(
            fault->onPage
                ? SandboxFaultRule{SandboxFaultMatch::CharacterName, name.toStdString(),
                                   fault->fault}
                : SandboxFaultRule{SandboxFaultMatch::PathPart,
                                   ("/wow/character/" + row.realmName + u'/' + name).toStdString(),
                                   fault->fault});
    }
    std::string error;
    ASSERT_TRUE(population.Write(error)) << error;

    SandboxOptions options;
    options.dataDir = population.Dir();
    // Enough to keep ten workers busy together, so the limit is what holds them back.
    options.latencyMs = 100;
    options.faults = faults;
    options.keepRequests = false;
    std::atomic<int> requests{0};
    options.onRequest = [&requests](const SandboxRequest&) { ++requests; };
    Sandbox sandbox(options);
    ASSERT_GT(sandbox.Start(0), 0) << sandbox.Error();
    ServiceAddresses::Configure(sandbox.Root());
    settings_.Update([](Settings& s) { s.apiKey = QStringLiteral("sandbox-key"); });
    Load(members);

    // The sandbox's pool runs from its start; the refresh's threads come on top of it.
    // Fewer threads later is no fault: the trusted bundle's reader, begun with the client, may
    // still run now.
    const int threadsBefore = LoadSupport::ThreadCount();
    const int64_t residentBefore = LoadSupport::ResidentKb();
    LoadSupport::ResetPeakResident();
    QElapsedTimer timer;
    timer.start();
    {
        RefreshEngine engine(http_, settings_, work_, list_, lines_, view_);
        engine.ToggleRefresh();
        // 17 s here and 30 s under ThreadSanitizer; ten times that and it hung.
        ASSERT_TRUE(LoadSupport::PumpEventsUntil(
            [this] { return view_.ended > 0 && work_.liveWorkers == 0; }, 600s))
            << "the refresh did not end; " << work_.liveWorkers << " workers still run";
        const qint64 refreshMs = timer.elapsed();
        // Ended threads leave the task list as they return, the joins of the engine aside.
        EXPECT_TRUE(LoadSupport::PumpEventsUntil(
            [threadsBefore] { return LoadSupport::ThreadCount() <= threadsBefore; }, 10s));
        EXPECT_LE(LoadSupport::ThreadCount(), threadsBefore);
        RecordProperty("refresh_ms", static_cast<int>(refreshMs));
    }
    EXPECT_EQ(work_.liveWorkers, 0);
    EXPECT_LE(LoadSupport::ThreadCount(), threadsBefore);

    EXPECT_EQ(view_.lastStatus, QString::fromUtf8("주시대상 정보 갱신완료 ( 400 / 400 )"));
    EXPECT_EQ(view_.lastProgress, 100);
    EXPECT_EQ(work_.busy, 0);
    EXPECT_LE(http_.Most(), RefreshEngine::kSlotCount);
    EXPECT_LE(sandbox.MostAtOnce(), RefreshEngine::kSlotCount);

    ASSERT_EQ(list_.Count(), kRows);
    ASSERT_EQ(lines_.LineCount(), kRows);
    for (int i = 0; i < kRows; ++i) {
        const LoadPopulation::Added& member = members[static_cast<size_t>(i)];
        const FaultCase* fault = FaultOf(i);
        const Outcome outcome = fault != nullptr ? fault->outcome : Outcome::Refreshed;
        const CharacterRow row = *list_.RowAt(i);
        SCOPED_TRACE(testing::Message()
                     << "row " << i << " " << member.row.characterName.toStdString() << " "
                     << static_cast<int>(outcome));

        EXPECT_EQ(row.characterName, member.row.characterName);
        const QString best = QString::number(member.bestItemLevel);
        const bool pageRead = IsKorean(i) && outcome != Outcome::Untouched;
        if (outcome == Outcome::Refreshed) {
            EXPECT_EQ(row.level, member.level);
            EXPECT_EQ(row.bestItemLevel, best) << "this row's own character";
            EXPECT_TRUE(row.equippedItemLevel.contains(u'.')) << "from the web API";
            EXPECT_TRUE(IsNumber(row.artifactLevel)) << row.artifactLevel.toStdString();
        } else if (pageRead) {
            EXPECT_EQ(row.level, member.level);
            EXPECT_EQ(row.bestItemLevel.trimmed(), best) << "this row's own character";
            EXPECT_FALSE(row.equippedItemLevel.contains(u'.')) << "from the page only";
        } else {
            EXPECT_EQ(row.level, kOld);
            EXPECT_EQ(row.bestItemLevel, kOld);
            EXPECT_EQ(row.equippedItemLevel, kOld);
        }
        if (outcome == Outcome::Marked) {
            EXPECT_EQ(row.artifactLevel, QString::fromUtf8(fault->marker));
        } else if (outcome != Outcome::Refreshed) {
            EXPECT_EQ(row.artifactLevel, kOld);
        }

        // The line shows its row, and no progress text is left in it.
        LineCells cells = LineCellsFor(row);
        cells[kNumber] = QString::number(i);
        for (int column = 0; column < kCount; ++column) {
            EXPECT_EQ(lines_.Cell(i, column), cells[static_cast<size_t>(column)])
                << "column " << column;
        }
    }

    // Measured 23 MB, and 197 MB under ThreadSanitizer (746 MB before the refresh joined its
    // ended workers as it went).
    const int64_t growthKb = LoadSupport::PeakResidentKb() - residentBefore;
    EXPECT_LT(growthKb, LoadSupport::kPeakGrowthBoundKb);

    int faulty = 0;
    for (int i = 0; i < kRows; ++i) {
        faulty += FaultOf(i) != nullptr ? 1 : 0;
    }
    RecordProperty("requests", requests.load());
    RecordProperty("faulty_requests", faulty);
    RecordProperty("most_at_once_client", http_.Most());
    RecordProperty("most_at_once_sandbox", sandbox.MostAtOnce());
    RecordProperty("threads_before", threadsBefore);
    RecordProperty("threads_after", LoadSupport::ThreadCount());
    RecordProperty("resident_before_kb", static_cast<int>(residentBefore));
    RecordProperty("peak_resident_kb", static_cast<int>(LoadSupport::PeakResidentKb()));
    RecordProperty("growth_kb", static_cast<int>(growthKb));
}

}  // namespace
