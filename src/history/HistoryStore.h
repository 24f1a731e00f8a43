#pragma once

#include "history/Snapshot.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

// The roster history: one SQLite file that the window and the command line both write. Every
// call returns false or nothing on a failure, with the reason in Error(); a store that fails
// is never deleted, created afresh or written over, and a path that holds anything but a
// regular file (a pipe, a device) is never opened.
class HistoryStore {
public:
    static constexpr int kSchemaVersion = 3;

    // Every run is kept as it came; a run thins the older snapshots of the characters it
    // records: every one of the last kEveryRunDays local calendar days stays, then the last
    // of each day, and past kDailyDays the last of each week (Monday to Sunday). At most
    // kSnapshotsPerCharacter stay, the oldest going first; the day's runs always stay.
    static constexpr int kEveryRunDays = 60;
    static constexpr int kDailyDays = 365;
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

    // Writes one snapshot per row, all in one transaction: all of them or none. Values the
    // run did not read (see CharacterRow::read) and texts that hold no finite number are
    // stored as none.
    bool Record(const std::vector<CharacterRow>& rows, int64_t takenUtc);
    // The character's snapshots, oldest first; empty when the store does not exist yet.
    std::optional<std::vector<Snapshot>> Snapshots(const CharacterKey& key);
    // For every character of the roster, in its order and read in one transaction: its
    // snapshots taken from the time on, oldest first, after the newest one taken before it
    // (what a change over the period starts from). Without a time, all of them.
    std::optional<std::vector<std::vector<Snapshot>>> Roster(
        const std::vector<CharacterKey>& roster, std::optional<int64_t> fromUtc = std::nullopt);
    // The same, the time worked out within that transaction from the newest time any of the
    // roster's characters was taken (none when none was), as a period that ends with the
    // roster's newest run needs.
    using FromNewest = std::function<std::optional<int64_t>(std::optional<int64_t> newestUtc)>;
    std::optional<std::vector<std::vector<Snapshot>>> Roster(
        const std::vector<CharacterKey>& roster, const FromNewest& fromNewest);
    // For every character, its newest snapshot taken no later than the time.
    std::optional<std::vector<Snapshot>> NewestTakenBy(int64_t latestUtc);

    const QString& Error() const { return error_; }

private:
    enum class Access { Write, Read };

    bool Open(Access access);
    void Close();
    bool Migrate();
    bool MigrateFromSecondForm();
    bool Begin();
    bool Execute(const char* sql);
    bool Fail(const char* what);
    // Keeps the connection's reason for the failure that just happened, unless one is kept
    // already; always false.
    bool Note();
    // The character's id, made when it has none yet; -1 on a failure.
    int64_t CharacterId(const CharacterKey& key);
    bool InsertSnapshot(int64_t characterId, const Snapshot& snapshot);
    bool Thin(int64_t characterId, int64_t nowUtc);
    enum class Readable { Yes, Absent, Failed };
    // Opens the store for reading; Failed leaves the reason in Error().
    Readable OpenToRead();

    const QString path_;
    const std::chrono::milliseconds busyTimeout_;
    sqlite3* db_ = nullptr;
    bool writable_ = false;
    QString error_;
    QString reason_;
};
