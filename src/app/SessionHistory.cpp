#include "app/SessionHistory.h"

#include "history/ChangeTips.h"
#include "history/HistoryClock.h"
#include "history/HistoryRecorder.h"

#include <cstdio>
#include <utility>

SessionHistory::SessionHistory(std::atomic<int32_t>& live, const QString& path)
    : recorder_(std::make_unique<HistoryRecorder>(live, path)),
      tips_(std::make_unique<ChangeTips>(live, path)) {
    tips_->Reload(HistoryNow());
}

SessionHistory::~SessionHistory() = default;

void SessionHistory::Record(std::vector<CharacterRow> rows) {
    // Both told on the recorder's thread, the failure first.
    recorder_->Record(
        std::move(rows),
        [this](const QString& reason) {
            QMetaObject::invokeMethod(
                this, [this, reason] { NoteFailure(reason); }, Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(this, &SessionHistory::Written, Qt::QueuedConnection);
        });
    // A day later, other snapshots may have become a week old.
    tips_->Reload(HistoryNow());
}

QString SessionHistory::TipFor(const CharacterRow& row, int column) const {
    return tips_->TipFor(row, column);
}

void SessionHistory::NoteFailure(const QString& reason) {
    // The lists show what was read all the same. Standard error hears only of the first
    // failure of a session: a store that fails for good fails every run.
    if (!failed_) {
        std::fprintf(stderr, "lumenrook: history not saved: %s\n", reason.toUtf8().constData());
        failed_ = true;
    }
    failure_ = reason;
}
