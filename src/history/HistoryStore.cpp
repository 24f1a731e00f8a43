#include "history/HistoryStore.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <thread>
#include <utility>

namespace {

constexpr int kBossCount = 20;
constexpr int64_t kSecondsPerDay = 86400;
constexpr std::chrono::milliseconds kBusyRetryPause{10};

const char* const kCreateSchema = R"(
CREATE TABLE characters(
    id INTEGER PRIMARY KEY,
    locale TEXT NOT NULL,
    realm_slug TEXT NOT NULL,
    character_name TEXT NOT NULL,
    UNIQUE(locale, realm_slug, character_name));
CREATE TABLE snapshots(
    character_id INTEGER NOT NULL REFERENCES characters(id),
    day INTEGER NOT NULL,
    taken_utc INTEGER NOT NULL,
    realm_name TEXT NOT NULL,
    level TEXT NOT NULL,
    race TEXT NOT NULL,
    class TEXT NOT NULL,
    spec TEXT NOT NULL,
    best_item_level TEXT NOT NULL,
    equipped_item_level TEXT NOT NULL,
    artifact_level TEXT NOT NULL,
    kills TEXT NOT NULL,
    plus2 INTEGER NOT NULL,
    plus5 INTEGER NOT NULL,
    plus10 INTEGER NOT NULL,
    plus15 INTEGER NOT NULL,
    last_updated TEXT NOT NULL,
    PRIMARY KEY(character_id, day)) WITHOUT ROWID;
)";

// Every boss's four counts in the boss table's order, "lfr,normal,heroic,mythic" per boss.
QString KillsText(const CharacterRow& row) {
    QStringList counts;
    for (int boss = 0; boss < kBossCount; ++boss) {
        const BossKills& kills = KillsAt(row, boss);
        for (int32_t count : {kills.lfr, kills.normal, kills.heroic, kills.mythic}) {
            counts.push_back(QString::number(count));
        }
    }
    return counts.join(u',');
}

// Counts that are missing or unreadable stay "no count".
void ReadKills(const QString& text, CharacterRow& row) {
    const QStringList counts = text.split(u',');
    const auto count = [&counts](int at) {
        bool ok = false;
        const int32_t value = counts.value(at).toInt(&ok);
        return ok ? value : -1;
    };
    for (int boss = 0; boss < kBossCount; ++boss) {
        BossKills& kills = KillsAt(row, boss);
        kills = {count(boss * 4), count(boss * 4 + 1), count(boss * 4 + 2), count(boss * 4 + 3)};
    }
}

// One prepared statement, finalised when it goes out of scope. A failure keeps the
// connection's reason at once: finalising statements on the way out clears it.
class Statement {
public:
    Statement(sqlite3* db, QString& reason, const char* sql) : db_(db), reason_(reason) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            Keep();
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return statement_ != nullptr; }
    void Bind(int at, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement_, at, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int at, int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() {
        const int step = sqlite3_step(statement_);
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            Keep();
        }
        return step;
    }
    void Reset() { sqlite3_reset(statement_); }
    QString Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
    }
    int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    void Keep() {
        if (reason_.isEmpty()) {
            reason_ = QString::fromUtf8(sqlite3_errmsg(db_));
        }
    }

    sqlite3* db_;
    QString& reason_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

QString HistoryStore::DefaultPath() {
    return ProgramFilePath(QStringLiteral("DATA"), QStringLiteral("history.sqlite"));
}

HistoryStore::HistoryStore(QString path, std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), busyTimeout_(busyTimeout) {}

HistoryStore::~HistoryStore() {
    sqlite3_close(db_);
}

bool HistoryStore::Fail(const char* what) {
    if (reason_.isEmpty()) {
        Note();
    }
    error_ = QStringLiteral("%1: %2 (%3)").arg(path_, QString::fromUtf8(what), reason_);
    reason_.clear();
    return false;
}

bool HistoryStore::Note() {
    if (reason_.isEmpty()) {
        reason_ = QString::fromUtf8(db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    }
    return false;
}

bool HistoryStore::Begin() {
    // The busy handler covers most waits, but not every one: a connection that opened the file
    // while another switched it to write-ahead logging is told "busy" at once.
    const auto deadline = std::chrono::steady_clock::now() + busyTimeout_;
    while (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (sqlite3_errcode(db_) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline) {
            return Note();
        }
        std::this_thread::sleep_for(kBusyRetryPause);
    }
    return true;
}

bool HistoryStore::Execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Note();
}

bool HistoryStore::Open(Access access) {
    if (db_ != nullptr) {
        if (access == Access::Write && !writable_) {
            error_ = QStringLiteral("%1: opened for reading only").arg(path_);
            return false;
        }
        return true;
    }
    const QByteArray path = path_.toUtf8();
    int flags = SQLITE_OPEN_READWRITE;
    if (access == Access::Write) {
        flags |= SQLITE_OPEN_CREATE;
        QDir().mkpath(QFileInfo(path_).absolutePath());
    }
    writable_ = sqlite3_open_v2(path.constData(), &db_, flags, nullptr) == SQLITE_OK;
    if (!writable_ && access == Access::Read) {
        Close();
        sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    if (sqlite3_errcode(db_) != SQLITE_OK) {
        Fail("cannot open the history");
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    if (writable_) {
        // Readers never wait for the writer, and a second writer waits for the first.
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=NORMAL");
    }
    // A store that is not up to date is opened afresh by the next call.
    if (!Migrate()) {
        Close();
        return false;
    }
    return true;
}

void HistoryStore::Close() {
    sqlite3_close(db_);
    db_ = nullptr;
    writable_ = false;
}

bool HistoryStore::Migrate() {
    Statement version(db_, reason_, "PRAGMA user_version");
    if (!version.Prepared() || version.Step() != SQLITE_ROW) {
        return Fail("not a readable history");
    }
    const int64_t found = version.Integer(0);
    // A statement left on its row keeps the tables it read from being dropped.
    version.Reset();
    if (found == kSchemaVersion) {
        return true;
    }
    if (found > kSchemaVersion) {
        error_ =
            QStringLiteral("%1: written by a newer Lumenrook (version %2)").arg(path_).arg(found);
        return false;
    }
    if (!writable_) {
        error_ = QStringLiteral("%1: read-only and in an older form").arg(path_);
        return false;
    }
    // Another process may be bringing the same file up to date: the version is read again
    // once this one holds the write lock.
    if (!Begin()) {
        return Fail("cannot lock the history");
    }
    Statement again(db_, reason_, "PRAGMA user_version");
    bool done = again.Prepared() && again.Step() == SQLITE_ROW;
    const int64_t current = done ? again.Integer(0) : -1;
    again.Reset();
    if (current == 0) {
        done = Execute(kCreateSchema);
    } else if (current == 1) {
        done = MigrateFromFirstVersion();
    }
    done =
        done && current <= kSchemaVersion && Execute("PRAGMA user_version=2") && Execute("COMMIT");
    if (!done) {
        Fail("cannot bring the history up to date");
        Execute("ROLLBACK");
    }
    return done;
}

// The first form kept one row per run and character, with its time as ISO 8601 text, the
// kills in the same text as now and the keystone clears as "plus2,plus5,plus10,plus15".
bool HistoryStore::MigrateFromFirstVersion() {
    if (!Execute("ALTER TABLE snapshots RENAME TO snapshots_v1") || !Execute(kCreateSchema)) {
        return false;
    }
    return CopyFirstVersionRows() && Execute("DROP TABLE snapshots_v1");
}

bool HistoryStore::CopyFirstVersionRows() {
    Statement old(db_, reason_,
                  "SELECT CAST(strftime('%s', taken_utc) AS INTEGER), locale, realm_slug, "
                  "realm_name, character_name, level, race, class, spec, best_item_level, "
                  "equipped_item_level, artifact_level, kills, keystones, last_updated "
                  "FROM snapshots_v1 ORDER BY taken_utc");
    if (!old.Prepared()) {
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = old.Step()) == SQLITE_ROW) {
        Snapshot snapshot;
        snapshot.takenUtc = old.Integer(0);
        CharacterRow& row = snapshot.row;
        row.locale = old.Text(1);
        row.realmSlug = old.Text(2);
        row.realmName = old.Text(3);
        row.characterName = old.Text(4);
        row.level = old.Text(5);
        row.raceName = old.Text(6);
        row.className = old.Text(7);
        row.specName = old.Text(8);
        row.bestItemLevel = old.Text(9);
        row.equippedItemLevel = old.Text(10);
        row.artifactLevel = old.Text(11);
        ReadKills(old.Text(12), row);
        const QStringList clears = old.Text(13).split(u',');
        row.keystoneClears = {clears.value(0).toInt(), clears.value(1).toInt(),
                              clears.value(2).toInt(), clears.value(3).toInt()};
        row.lastUpdated = old.Text(14);
        if (!InsertSnapshot(snapshot)) {
            return false;
        }
    }
    return step == SQLITE_DONE;
}

bool HistoryStore::InsertSnapshot(const Snapshot& snapshot) {
    const CharacterRow& row = snapshot.row;
    Statement character(db_, reason_,
                        "INSERT INTO characters(locale, realm_slug, character_name) "
                        "VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING");
    Statement id(db_, reason_,
                 "SELECT id FROM characters WHERE locale = ?1 AND realm_slug = ?2 AND "
                 "character_name = ?3");
    for (Statement* statement : {&character, &id}) {
        if (!statement->Prepared()) {
            return false;
        }
        statement->Bind(1, row.locale);
        statement->Bind(2, row.realmSlug);
        statement->Bind(3, row.characterName);
    }
    if (character.Step() != SQLITE_DONE || id.Step() != SQLITE_ROW) {
        return false;
    }
    const int64_t characterId = id.Integer(0);

    // The day's later snapshot wins, whichever of two writers comes last.
    Statement older(db_, reason_,
                    "DELETE FROM snapshots WHERE character_id = ?1 AND day = ?2 AND "
                    "taken_utc <= ?3");
    Statement insert(db_, reason_,
                     "INSERT OR IGNORE INTO snapshots VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                     "?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    if (!older.Prepared() || !insert.Prepared()) {
        return false;
    }
    older.Bind(1, characterId);
    older.Bind(2, snapshot.takenUtc / kSecondsPerDay);
    older.Bind(3, snapshot.takenUtc);
    if (older.Step() != SQLITE_DONE) {
        return false;
    }
    insert.Bind(1, characterId);
    insert.Bind(2, snapshot.takenUtc / kSecondsPerDay);
    insert.Bind(3, snapshot.takenUtc);
    insert.Bind(4, row.realmName);
    insert.Bind(5, row.level);
    insert.Bind(6, row.raceName);
    insert.Bind(7, row.className);
    insert.Bind(8, row.specName);
    insert.Bind(9, row.bestItemLevel);
    insert.Bind(10, row.equippedItemLevel);
    insert.Bind(11, row.artifactLevel);
    insert.Bind(12, KillsText(row));
    insert.Bind(13, int64_t{row.keystoneClears.plus2});
    insert.Bind(14, int64_t{row.keystoneClears.plus5});
    insert.Bind(15, int64_t{row.keystoneClears.plus10});
    insert.Bind(16, int64_t{row.keystoneClears.plus15});
    insert.Bind(17, row.lastUpdated);
    if (insert.Step() != SQLITE_DONE) {
        return false;
    }

    Statement bound(db_, reason_,
                    "DELETE FROM snapshots WHERE character_id = ?1 AND day <= (SELECT day FROM "
                    "snapshots WHERE character_id = ?1 ORDER BY day DESC LIMIT 1 OFFSET ?2)");
    if (!bound.Prepared()) {
        return false;
    }
    bound.Bind(1, characterId);
    bound.Bind(2, int64_t{kSnapshotsPerCharacter});
    return bound.Step() == SQLITE_DONE;
}

bool HistoryStore::Record(const std::vector<CharacterRow>& rows, int64_t takenUtc) {
    if (!Open(Access::Write)) {
        return false;
    }
    if (!Begin()) {
        return Fail("cannot lock the history");
    }
    for (const CharacterRow& row : rows) {
        if (!InsertSnapshot({takenUtc, row})) {
            Fail("cannot write the history");
            Execute("ROLLBACK");
            return false;
        }
    }
    if (!Execute("COMMIT")) {
        Fail("cannot write the history");
        Execute("ROLLBACK");
        return false;
    }
    return true;
}

std::optional<std::vector<Snapshot>> HistoryStore::Snapshots(const CharacterKey& key) {
    return Select("WHERE locale = ?1 AND realm_slug = ?2 AND character_name = ?3 ORDER BY day",
                  [&key](Statement& select) {
                      select.Bind(1, key.locale);
                      select.Bind(2, key.realmSlug);
                      select.Bind(3, key.characterName);
                  });
}

std::optional<std::vector<Snapshot>> HistoryStore::NewestTakenBy(int64_t latestUtc) {
    // The day is the key's second half: the newest day in range is found in the key's index.
    return Select(
        "WHERE day = (SELECT MAX(day) FROM snapshots AS older WHERE older.character_id = "
        "snapshots.character_id AND older.taken_utc <= ?1)",
        [latestUtc](Statement& select) { select.Bind(1, latestUtc); });
}

template <typename Binder>
std::optional<std::vector<Snapshot>> HistoryStore::Select(const char* where, Binder bind) {
    if (db_ == nullptr && !QFileInfo::exists(path_)) {
        return std::vector<Snapshot>{};
    }
    if (!Open(Access::Read)) {
        return std::nullopt;
    }
    const QByteArray sql =
        QByteArrayLiteral(
            "SELECT taken_utc, realm_name, level, race, class, spec, best_item_level, "
            "equipped_item_level, artifact_level, kills, plus2, plus5, plus10, plus15, "
            "last_updated, locale, realm_slug, character_name FROM snapshots JOIN characters ON "
            "id = character_id ") +
        where;
    Statement select(db_, reason_, sql.constData());
    if (!select.Prepared()) {
        Fail("cannot read the history");
        return std::nullopt;
    }
    bind(select);
    std::vector<Snapshot> snapshots;
    int step = SQLITE_ROW;
    while ((step = select.Step()) == SQLITE_ROW) {
        Snapshot& snapshot = snapshots.emplace_back();
        snapshot.takenUtc = select.Integer(0);
        CharacterRow& row = snapshot.row;
        row.realmName = select.Text(1);
        row.level = select.Text(2);
        row.raceName = select.Text(3);
        row.className = select.Text(4);
        row.specName = select.Text(5);
        row.bestItemLevel = select.Text(6);
        row.equippedItemLevel = select.Text(7);
        row.artifactLevel = select.Text(8);
        ReadKills(select.Text(9), row);
        row.keystoneClears = {
            static_cast<int32_t>(select.Integer(10)), static_cast<int32_t>(select.Integer(11)),
            static_cast<int32_t>(select.Integer(12)), static_cast<int32_t>(select.Integer(13))};
        row.lastUpdated = select.Text(14);
        row.locale = select.Text(15);
        row.realmSlug = select.Text(16);
        row.characterName = select.Text(17);
    }
    if (step != SQLITE_DONE) {
        Fail("cannot read the history");
        return std::nullopt;
    }
    return snapshots;
}
