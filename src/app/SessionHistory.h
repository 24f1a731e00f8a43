#pragma once

#include "model/CharacterRow.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ChangeTips;
class HistoryRecorder;

// The roster history as the window uses it: every run's rows written off the user interface
// thread, the watch list's change tips, and why the latest write failed.
class SessionHistory : public QObject {
    Q_OBJECT

public:
    // The live count is raised while a write or a read runs, so the window closes only after.
    SessionHistory(std::atomic<int32_t>& live, const QString& path);
    ~SessionHistory() override;

    // Writes the rows of a run as read at this moment; returns at once.
    void Record(std::vector<CharacterRow> rows);
    QString TipFor(const CharacterRow& row, int column) const;
    // This object's thread. Why the latest write failed; empty while none has.
    const QString& Failure() const { return failure_; }

signals:
    // A run's write has ended, written or failed (Failure() says which).
    void Written();

private:
    void NoteFailure(const QString& reason);

    QString failure_;
    bool failed_ = false;
    // Last: their threads are joined before anything they touch goes away.
    std::unique_ptr<HistoryRecorder> recorder_;
    std::unique_ptr<ChangeTips> tips_;
};
