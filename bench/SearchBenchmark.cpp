// Measures whether the eighteen realms of a search really run side by side: a whole search
// against the sandbox, with a fixed latency per request, is compared with the chain of one
// realm alone (its page, its web API request with the paced reads) plus the staggered starts.
//
//   cmake --build build --target search_benchmark && build/bench/search_benchmark

#include "Sandbox.h"
#include "model/WorkState.h"
#include "search/SearchEngine.h"
#include "search/SearchView.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/TempHome.h"
#include "watch/CharacterList.h"
#include "watch/ListLineModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLatencyMs = 150;

// Notes when the last realm's result reached the window and when the search handed back.
class TimingView : public SearchView {
public:
    void ShowStatus(const QString&) override {}
    void SetBusyState(bool, int) override {}
    int FindButtonId() const override { return 1000; }
    void SetFindCaption(const QString&) override {}
    void SetFindEnabled(bool) override {}
    void SetProgress(int percent) override {
        if (percent == 100) {
            lastResult = Clock::now();
        }
    }
    void ShowMessage(const QString&) override {}
    void FocusNameBox() override { ended = true; }

    Clock::time_point lastResult;
    bool ended = false;
};

// Seconds from the press of the find button to the last realm's result.
double TimeSearch(bool allRealms) {
    TempHome home;
    Sandbox sandbox;
    sandbox.Start(0);
    sandbox.SetLatency(kLatencyMs);
    ServiceAddresses::Configure(sandbox.Root());
    CurlHttpClient http;
    SettingsStore settings;
    settings.Update([allRealms](Settings& s) {
        s.apiKey = QStringLiteral("bench");
        if (!allRealms) {
            // The one realm whose chain the whole search is held against.
            s.only1Realm = 1;
            s.region = QStringLiteral("Korea");
            s.locale = QStringLiteral("ko_KR");
            s.realm = QStringLiteral("불타는-군단");
            s.slug = QStringLiteral("burning-legion");
        }
    });
    WorkState work;
    CharacterList list;
    ListLineModel lines;
    TimingView view;
    double seconds = 0;
    {
        SearchEngine engine(http, settings, work, list, lines, view);
        const Clock::time_point start = Clock::now();
        engine.StartSearch(QStringLiteral("서리불꽃"));
        while (!view.ended) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        seconds = std::chrono::duration<double>(view.lastResult - start).count();
    }
    ServiceAddresses::Configure({});
    return seconds;
}

void OneRealmChain(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(TimeSearch(false));
    }
}

void EighteenRealms(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(TimeSearch(true));
    }
}

BENCHMARK(OneRealmChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(EighteenRealms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
