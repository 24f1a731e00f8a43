#pragma once

#include "history/Snapshot.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;

// The roster history: one SQLite file that the window and the command line both write. Every
// call returns false or nothing on a failure, with the reason in Error(); a store that fails
// is never deleted, created afresh or written over.
class HistoryStore {
public:
    static constexpr int kSchemaVersion = 2;
    // At most one snapshot per character and UTC day (a later run of the day replaces the
    // earlier one), and at most this many per character: over five years of daily runs.
    static constexpr int kSnapshotsPerCharacter = 2000;

    // DATA/history.sqlite in the data folder.
    static QString DefaultPath();

    // How long a write waits for another writer (the window and the command line may write
    // at once) before it gives up.
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};

    explicit HistoryStore(QString path, std::chrono::milliseconds busyTimeout = kBusyTimeout);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Writes one snapshot per row, all in one transaction: all of them or none.
    bool Record(const std::vector<CharacterRow>& rows, int64_t takenUtc);
    // The character's snapshots, oldest first; empty when the store does not exist yet.
    std::optional<std::vector<Snapshot>> Snapshots(const CharacterKey& key);
    // For every character, its newest snapshot taken no later than the time.
    std::optional<std::vector<Snapshot>> NewestTakenBy(int64_t latestUtc);

    const QString& Error() const { return error_; }

private:
    enum class Access { Write, Read };

    bool Open(Access access);
    void Close();
    bool Migrate();
    bool MigrateFromFirstVersion();
    bool CopyFirstVersionRows();
    bool Begin();
    bool Execute(const char* sql);
    bool Fail(const char* what);
    // Keeps the connection's reason for the failure that just happened, unless one is kept
    // already; always false.
    bool Note();
    bool InsertSnapshot(const Snapshot& snapshot);
    // The snapshots of the rows the clause picks; the binder gives its values.
    template <typename Binder>
    std::optional<std::vector<Snapshot>> Select(const char* where, Binder bind);

    const QString path_;
    const std::chrono::milliseconds busyTimeout_;
    sqlite3* db_ = nullptr;
    bool writable_ = false;
    QString error_;
    QString reason_;
};
