#pragma once

#include "model/CharacterRow.h"
#include "platform/WorkerThreads.h"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CharacterList;
class HttpClient;
class ListLineModel;
class RefreshView;
class SettingsStore;
struct LineRef;
struct WorkState;

// Fetches every character of the watch list again, ten at a time, in list order. Lives on the
// user interface thread; its threads report back through queued calls, so the view is only
// ever touched on that thread.
class RefreshEngine : public QObject {
    Q_OBJECT

public:
    static constexpr int kSlotCount = 10;

    struct Timing {
        std::chrono::milliseconds dispatchPause{20};  // after starting a worker
        std::chrono::milliseconds slotPause{10};      // between two slot checks
        std::chrono::milliseconds waitPoll{10};       // while the last workers end
    };

    RefreshEngine(HttpClient& http, const SettingsStore& settings, WorkState& work,
                  CharacterList& watchList, ListLineModel& watchLines, RefreshView& view,
                  Timing timing);
    RefreshEngine(HttpClient& http, const SettingsStore& settings, WorkState& work,
                  CharacterList& watchList, ListLineModel& watchLines, RefreshView& view)
        : RefreshEngine(http, settings, work, watchList, watchLines, view, Timing{}) {}
    ~RefreshEngine() override;

    // The refresh button: starts a refresh of the whole watch list, or stops the running one.
    void ToggleRefresh();

    // Told, on the user interface thread once a refresh has ended, every row whose profile
    // document that refresh read, as read.
    using RowsRead = std::function<void(std::vector<CharacterRow>)>;
    void OnRowsRead(RowsRead rowsRead) { rowsRead_ = std::move(rowsRead); }

protected:
    // Hands a change from a thread of the refresh to the user interface thread; queued, so
    // changes may be applied later than they were posted, and those of different workers in
    // any order.
    virtual void PostToView(std::function<void()> change);

private:
    // One refresh, held by its dispatcher and its workers for as long as they run.
    struct RefreshContext {
        uint64_t run = 0;
        int32_t total = 0;
        // The lines and the list as they were when the refresh started: a worker that ends
        // after they were reloaded or reordered writes into neither.
        uint64_t lineEpoch = 0;
        uint64_t listGeneration = 0;
        std::atomic<int32_t> done{0};
        std::array<std::atomic<int32_t>, kSlotCount> slotFlags{};
        int32_t shownDone = 0;  // user interface thread
        bool finished = false;  // user interface thread
        std::mutex readMutex;
        std::vector<CharacterRow> read;  // under readMutex
    };

    void RefreshWatchList(const std::shared_ptr<RefreshContext>& context);
    void RefreshWorker(const std::shared_ptr<RefreshContext>& context, int index, int slot);
    // Fetches the row again; false when it was skipped and neither its line nor the row may
    // change. The document flag tells whether the profile document was read into the row.
    bool FetchRow(const std::shared_ptr<RefreshContext>& context, int index, CharacterRow& row,
                  bool& documentRead);
    LineRef WatchLine(const RefreshContext& context, int index);
    void FinishSlot(const std::shared_ptr<RefreshContext>& context, int slot);
    // Runs the change on the user interface thread while no newer refresh has started.
    template <typename Change>
    void ForCurrentRefresh(const std::shared_ptr<RefreshContext>& context, Change change);

    HttpClient& http_;
    const SettingsStore& settings_;
    WorkState& work_;
    CharacterList& watchList_;
    ListLineModel& watchLines_;
    RefreshView& view_;
    const Timing timing_;
    RowsRead rowsRead_;

    std::atomic<uint64_t> run_{0};
    WorkerThreads threads_;
};
