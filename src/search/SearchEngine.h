#pragma once

#include "model/CharacterRow.h"
#include "platform/WorkerThreads.h"
#include "search/FoundCounters.h"

#include <QObject>
#include <QString>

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
class SearchView;
class SettingsStore;
struct WorkState;

// The search of one character name over the eighteen Korean realms, or over the one realm
// the settings name. Lives on the user interface thread; its workers report back through
// queued calls, so the view is only ever touched on that thread.
class SearchEngine : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds workerStagger{10};
        std::chrono::milliseconds timeout{10000};
        std::chrono::milliseconds poll{1000};
    };

    SearchEngine(HttpClient& http, const SettingsStore& settings, WorkState& work,
                 CharacterList& searchList, ListLineModel& searchLines, SearchView& view,
                 Timing timing);
    SearchEngine(HttpClient& http, const SettingsStore& settings, WorkState& work,
                 CharacterList& searchList, ListLineModel& searchLines, SearchView& view)
        : SearchEngine(http, settings, work, searchList, searchLines, view, Timing{}) {}
    ~SearchEngine() override;

    // The find button: starts a search for the name, or asks the running one to stop.
    void StartSearch(const QString& characterName);

    // Told, on the user interface thread once a search has ended, every row of its list whose
    // profile document it read, as read.
    using RowsRead = std::function<void(std::vector<CharacterRow>)>;
    void OnRowsRead(RowsRead rowsRead) { rowsRead_ = std::move(rowsRead); }

protected:
    // Hands a change from a worker to the user interface thread; queued, so changes may be
    // applied later than they were posted, and those of different workers in any order.
    virtual void PostToView(std::function<void()> change);

private:
    // One search. Workers hold it for as long as they run; a worker of a search that has been
    // replaced by a newer one no longer adds lines, counts or texts.
    struct Run {
        uint64_t generation = 0;
        uint64_t lineEpoch = 0;
        uint64_t listGeneration = 0;  // of the search list once cleared for this search
        int32_t realmsStarted = 0;
        std::atomic<int32_t> realmsDone{0};
        FoundCounters found;
        int32_t lineCounter = 0;         // under mutex_
        std::vector<CharacterRow> read;  // under mutex_
        int32_t shownDone = 0;           // user interface thread
        bool onlyMaxLevel = true;
        bool quickSearch = false;
    };

    void RunSearch(std::shared_ptr<Run> run, std::vector<CharacterRow> targets, bool pageWorkers);
    void PageSearchWorker(const std::shared_ptr<Run>& run, const CharacterRow& target);
    void ApiSearchWorker(const std::shared_ptr<Run>& run, const CharacterRow& target);
    void Finish(const std::shared_ptr<Run>& run);
    // The line index given to the row, or -1 when its search is no longer the current one.
    int AddSearchLine(const std::shared_ptr<Run>& run, const CharacterRow& row);
    void ReplaceRow(const std::shared_ptr<Run>& run, int index, const CharacterRow& row);
    void KeepRead(const std::shared_ptr<Run>& run, const CharacterRow& row);
    bool IsCurrent(const Run& run) const { return run.generation == generation_.load(); }
    // Runs the change on the user interface thread while the run is still the current one.
    template <typename Change>
    void ForCurrentRun(const std::shared_ptr<Run>& run, Change change);

    HttpClient& http_;
    const SettingsStore& settings_;
    WorkState& work_;
    CharacterList& searchList_;
    ListLineModel& searchLines_;
    SearchView& view_;
    const Timing timing_;
    RowsRead rowsRead_;

    std::mutex mutex_;  // a search's line unit, and the switch to a new search
    std::atomic<uint64_t> generation_{0};
    WorkerThreads threads_;
};
