#include "app/SessionHistory.h"

#include "history/ChangeTips.h"
#include "history/HistoryClock.h"
#include "history/HistoryRecorder.h"

#include <utility>

SessionHistory::SessionHistory(std::atomic<int32_t>& live, const QString& path)
    : recorder_(std::make_unique<HistoryRecorder>(live, path)),
      tips_(std::make_unique<ChangeTips>(live, path)) {
    tips_->Reload(HistoryNow());
}

SessionHistory::~SessionHistory() = default;

void SessionHistory::Record(std::vector<CharacterRow> rows) {
    // A store that fails changes nothing the window shows.
    recorder_->Record(std::move(rows), {});
    // A day later, other snapshots may have become a week old.
    tips_->Reload(HistoryNow());
}

QString SessionHistory::TipFor(const CharacterRow& row, int column) const {
    return tips_->TipFor(row, column);
}
