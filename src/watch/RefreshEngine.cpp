#include "watch/RefreshEngine.h"

#include "lists/CharacterList.h"
#include "lists/ListLines.h"
#include "lists/ProfileToRow.h"
#include "model/WorkState.h"
#include "page/ProfilePage.h"
#include "service/ServiceRequest.h"
#include "settings/Settings.h"
#include "watch/RefreshView.h"
#include "watch/WatchTexts.h"

#include <QMetaObject>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

const char* const kRefreshingFormat = "주시대상 정보 갱신중 ( %d / %d )";
const char* const kRefreshedFormat = "주시대상 정보 갱신완료 ( %d / %d )";
const char* const kKoreanLocale = "ko_KR";

// Many workers read pages at once; a short pause spreads their work out.
constexpr std::chrono::milliseconds kPageReadPause{10};

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

int Percent(int32_t done, int32_t total) {
    if (total == 0) {
        return 0;
    }
    return static_cast<int>(static_cast<float>(done) * 100.0f / static_cast<float>(total));
}

}  // namespace

RefreshEngine::RefreshEngine(HttpClient& http, const SettingsStore& settings, WorkState& work,
                             CharacterList& watchList, ListLineModel& watchLines, RefreshView& view,
                             Timing timing)
    : http_(http),
      settings_(settings),
      work_(work),
      watchList_(watchList),
      watchLines_(watchLines),
      view_(view),
      timing_(timing),
      threads_(work.liveWorkers) {}

RefreshEngine::~RefreshEngine() {
    // The dispatcher and the workers call back into this object until they end.
    work_.abandon = 1;
    work_.stop = 1;
    threads_.JoinAll();
}

void RefreshEngine::PostToView(std::function<void()> change) {
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

template <typename Change>
void RefreshEngine::ForCurrentRefresh(const std::shared_ptr<RefreshContext>& context,
                                      Change change) {
    PostToView([this, context, change = std::move(change)]() mutable {
        if (context->run == run_.load()) {
            change();
        }
    });
}

void RefreshEngine::ToggleRefresh() {
    if (work_.busy != 0) {
        work_.stop = 1;
        view_.SetBusyState(false, 0);
        view_.SetRefreshCaption(Text(WatchTexts::kRefreshCaption));
        return;
    }
    // Raised here, on the user interface thread, so that a second click can never start a
    // second refresh before the first is seen to run.
    work_.busy = 1;
    work_.stop = 0;
    threads_.JoinFinished();

    auto context = std::make_shared<RefreshContext>();
    context->run = ++run_;
    context->total = watchLines_.LineCount();
    context->lineEpoch = watchLines_.Epoch();
    context->listGeneration = watchList_.Generation();

    view_.SetBusyState(false, view_.RefreshButtonId());
    view_.SetRefreshCaption(Text(WatchTexts::kStopRefreshCaption));
    view_.ShowStatus(QString::asprintf(kRefreshingFormat, 0, context->total));
    view_.SetProgress(0);
    threads_.Start([this, context] { RefreshWatchList(context); });
}

void RefreshEngine::RefreshWatchList(const std::shared_ptr<RefreshContext>& context) {
    int next = 0;
    int slot = 0;
    // The pauses are kept on a beat: a thousand plain sleeps of a long list each wake a little
    // late, and together they would hold the last rows back by most of a second. After a long
    // hold-up the beat starts afresh rather than skipping pauses to catch up.
    auto beat = std::chrono::steady_clock::now();
    const auto pause = [&beat](std::chrono::milliseconds duration) {
        const auto now = std::chrono::steady_clock::now();
        beat += duration;
        if (beat <= now) {
            beat = now + duration;
        }
        std::this_thread::sleep_until(beat);
    };
    // Rows not handed out when the stop comes are skipped, and not counted as done.
    while (next < context->total && work_.stop == 0) {
        // Ended workers are joined as the run goes: a long list would otherwise hold every
        // ended thread's memory until the next refresh.
        threads_.JoinFinished();
        std::atomic<int32_t>& flag = context->slotFlags[static_cast<size_t>(slot)];
        if (flag == 0) {
            flag = 1;
            threads_.Start([this, context, next, slot] { RefreshWorker(context, next, slot); });
            pause(timing_.dispatchPause);
            if (++next == context->total) {
                break;
            }
        }
        pause(timing_.slotPause);
        slot = (slot + 1) % kSlotCount;
    }

    for (;;) {
        bool idle = true;
        for (const std::atomic<int32_t>& flag : context->slotFlags) {
            idle = idle && flag == 0;
        }
        if (idle) {
            break;
        }
        std::this_thread::sleep_for(timing_.waitPoll);
    }

    std::vector<CharacterRow> read;
    {
        std::lock_guard lock(context->readMutex);
        read.swap(context->read);
    }
    // Whatever refresh runs by then: these rows were read all the same.
    PostToView([this, read = std::move(read)]() mutable {
        if (rowsRead_) {
            rowsRead_(std::move(read));
        }
    });

    const int32_t done = context->done;
    work_.busy = 0;
    work_.stop = 0;
    ForCurrentRefresh(context, [this, context, done] {
        context->finished = true;
        view_.ShowStatus(QString::asprintf(kRefreshedFormat, done, context->total));
        view_.SetProgress(Percent(done, context->total));
        view_.SetBusyState(true, 0);
        view_.SetRefreshCaption(Text(WatchTexts::kRefreshCaption));
    });
}

void RefreshEngine::RefreshWorker(const std::shared_ptr<RefreshContext>& context, int index,
                                  int slot) {
    std::optional<CharacterRow> copy = watchList_.RowAt(index);
    bool documentRead = false;
    const bool fetched = copy.has_value() && FetchRow(context, index, *copy, documentRead);
    if (documentRead) {
        // Before the slot is given back: the dispatcher takes the rows once every slot is.
        std::lock_guard lock(context->readMutex);
        context->read.push_back(*copy);
    }
    FinishSlot(context, slot);
    if (!fetched) {
        return;
    }
    UpdateListLine(WatchLine(*context, index), *copy);
    watchList_.ReplaceRowAtIf(index, *copy, context->listGeneration);
}

bool RefreshEngine::FetchRow(const std::shared_ptr<RefreshContext>& context, int index,
                             CharacterRow& row, bool& documentRead) {
    // The row keeps the counts of earlier runs for the panel; this run has read none yet.
    row.read = {};
    if (row.locale == QLatin1StringView(kKoreanLocale)) {
        QString page;
        // A page already being read when the stop comes still gives the row its values.
        if (work_.stop != 0 ||
            !DownloadProfilePage(http_, row.realmName, row.characterName, page, &work_.abandon) ||
            !ReadPageFields(page, row)) {
            return false;
        }
        std::this_thread::sleep_for(kPageReadPause);
    }
    const LineRef line = WatchLine(*context, index);
    ShowLineProgress(line, row, Text(kDownloadAttemptText));
    const auto progress = [&line, &row](const QString& text) { ShowLineProgress(line, row, text); };
    std::string answer;
    documentRead = RequestListRowProfile(http_, settings_, work_.stop, row, progress, answer) &&
                   FillRowFromProfile(answer, row, settings_.Snapshot());
    return true;
}

LineRef RefreshEngine::WatchLine(const RefreshContext& context, int index) {
    return {&watchLines_, index, context.lineEpoch, &watchList_, context.listGeneration};
}

void RefreshEngine::FinishSlot(const std::shared_ptr<RefreshContext>& context, int slot) {
    const int32_t done = ++context->done;
    context->slotFlags[static_cast<size_t>(slot)] = 0;
    ForCurrentRefresh(context, [this, context, done] {
        // Posts of workers that end together may be applied in either order, and after the
        // refresh's last word: an older count never replaces a newer one.
        if (context->finished || done <= context->shownDone) {
            return;
        }
        context->shownDone = done;
        view_.ShowStatus(QString::asprintf(kRefreshingFormat, done, context->total));
        view_.SetProgress(Percent(done, context->total));
    });
}
