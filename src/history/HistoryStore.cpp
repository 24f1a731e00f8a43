/*
 * Keeps snapshots of character rows in an SQLite file and reads them back. The first call that
 * needs the file opens it, and opening also brings an older form up to date. Record stores a run
 * in one transaction: for each row it finds the character's id, inserts the snapshot and thins
 * that character's older ones. The reads that return snapshots share one column list, which
 * ReadSnapshot decodes by position. A failing step leaves its reason in reason_, and Fail turns
 * that into the message in error_.
 */
#include "history/HistoryStore.h"

#include "history/HistoryClock.h"
#include "platform/ProgramFolder.h"
#include "raid/BossTable.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <limits>
#include <thread>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kBusyRetryPause{10};
constexpr int64_t kDaysPerWeek = 7;

// Values a run did not read, and number texts that hold no finite number, are NULL. Kills are
// "apiId:lfr,normal,heroic,mythic" per boss read, joined by ";", so that a boss keeps its
// counts whatever raids the boss table gains.
const char* const kCreateCharacters = R"(
CREATE TABLE characters(
    id INTEGER PRIMARY KEY,
    locale TEXT NOT NULL,
    realm_slug TEXT NOT NULL,
    character_name TEXT NOT NULL,
    UNIQUE(locale, realm_slug, character_name));
)";
// Kept apart from the characters table because MigrateFromSecondForm creates only this one anew.
// The index leads with the character and then the time, the way Roster, NewestTakenBy and Thin
// look snapshots up.
const char* const kCreateSnapshots = R"(
CREATE TABLE snapshots(
    id INTEGER PRIMARY KEY,
    character_id INTEGER NOT NULL REFERENCES characters(id),
    taken_utc INTEGER NOT NULL,
    realm_name TEXT NOT NULL,
    level TEXT,
    race TEXT NOT NULL,
    class TEXT NOT NULL,
    spec TEXT NOT NULL,
    best_item_level TEXT,
    equipped_item_level TEXT,
    artifact_level TEXT,
    kills TEXT,
    plus2 INTEGER,
    plus5 INTEGER,
    plus10 INTEGER,
    plus15 INTEGER,
    last_updated TEXT NOT NULL);
CREATE INDEX snapshots_of_character ON snapshots(character_id, taken_utc);
)";

// A read of snapshots: the columns ReadSnapshot takes, then the rest of the statement, whose
// tables are characters and snapshots. Characters come first: a roster is a few of them.
QByteArray SelectSnapshots(const char* rest) {
    // SQLite does not reorder the tables of a CROSS JOIN, so characters stays the outer loop and
    // the index finds the snapshots of each. The order of the columns is the order ReadSnapshot
    // counts in: change both together.
    return QByteArrayLiteral(
               "SELECT taken_utc, realm_name, level, race, class, spec, best_item_level, "
               "equipped_item_level, artifact_level, kills, plus2, plus5, plus10, plus15, "
               "last_updated, locale, realm_slug, character_name FROM characters CROSS JOIN "
               "snapshots ") +
           rest;
}

// One entry per boss that was read and has at least one count. A boss with apiId 100 and the
// counts 2, 1, 0 and none becomes "100:2,1,0,-1".
QStringList KillEntries(const CharacterRow& row) {
    QStringList entries;
    for (int boss = 0; boss < BossTable::kBossCount; ++boss) {
        const BossKills& kills = KillsAt(row, boss);
        if (!row.read.Boss(boss) ||
            (kills.lfr < 0 && kills.normal < 0 && kills.heroic < 0 && kills.mythic < 0)) {
            continue;
        }
        entries.push_back(QStringLiteral("%1:%2,%3,%4,%5")
                              .arg(BossTable::kBosses[static_cast<size_t>(boss)].apiId)
                              .arg(kills.lfr)
                              .arg(kills.normal)
                              .arg(kills.heroic)
                              .arg(kills.mythic));
    }
    return entries;
}

// A position past the end gives an empty text, which does not read as a number, so short lists
// yield -1 like unreadable counts do.
int32_t CountIn(const QStringList& counts, qsizetype at) {
    bool ok = false;
    const int32_t value = counts.value(at).toInt(&ok);
    return ok ? value : -1;
}

// Entries of bosses the table does not hold, and counts that do not read, are left out.
void ReadKills(const QString& text, CharacterRow& row) {
    for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        bool ok = false;
        const int boss = BossTable::BossOfApiId(entry.left(colon).toInt(&ok));
        // Without a colon, left(-1) returns the whole entry, so its number may well read; the test
        // on colon is what turns such an entry away.
        if (colon < 0 || !ok || boss < 0) {
            continue;
        }
        const QStringList counts = entry.mid(colon + 1).split(u',');
        KillsAt(row, boss) = {CountIn(counts, 0), CountIn(counts, 1), CountIn(counts, 2),
                              CountIn(counts, 3)};
        row.read.SetBoss(boss);
    }
}

// The second form's kills: every boss's four counts in the table's order, -1 for none.
void ReadSecondFormKills(const QString& text, CharacterRow& row) {
    const QStringList counts = text.split(u',');
    // Boss 2, for example, takes the counts at 8 to 11. Every boss is marked as read, even one
    // with four times -1, but KillEntries leaves such a boss out when the row is written again.
    for (int boss = 0; boss < BossTable::kBossCount; ++boss) {
        KillsAt(row, boss) = {CountIn(counts, boss * 4), CountIn(counts, boss * 4 + 1),
                              CountIn(counts, boss * 4 + 2), CountIn(counts, boss * 4 + 3)};
        row.read.SetBoss(boss);
    }
}

// One prepared statement, finalised when it goes out of scope. A failure keeps the
// connection's reason at once: finalising statements on the way out clears it.
class Statement {
public:
    // A statement that fails to prepare stays null, so callers test Prepared before they bind or
    // step. Both the connection and the reason must outlive the statement.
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
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which go away when this method returns. An
        // empty text is bound as an empty text and not as NULL, as the NOT NULL columns need.
        sqlite3_bind_text(statement_, at, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
    void Bind(int at, int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    void Bind(int at, std::optional<int64_t> value) {
        if (value) {
            Bind(at, *value);
        } else {
            sqlite3_bind_null(statement_, at);
        }
    }
    // The text when it holds a finite number, else NULL.
    void BindNumber(int at, const QString& text) {
        if (FiniteNumber(text)) {
            Bind(at, text);
        } else {
            sqlite3_bind_null(statement_, at);
        }
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() {
        const int step = sqlite3_step(statement_);
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            Keep();
        }
        return step;
    }
    // Needed before a statement is bound again: SQLite refuses new values on a statement that has
    // been stepped and not reset. A reset alone would keep the old values, so they are cleared
    // too.
    void Reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    QString Text(int column) const {
        // The text is fetched before its length, since the fetch may convert the value and the
        // length has to be that of the UTF-8 form. A NULL column gives a null pointer and length
        // 0, and so an empty text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
    }
    int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    void Keep() {
        // The first reason wins, so a later failure that merely follows from it does not hide the
        // cause.
        if (reason_.isEmpty()) {
            reason_ = QString::fromUtf8(sqlite3_errmsg(db_));
        }
    }

    sqlite3* db_;
    QString& reason_;
    sqlite3_stmt* statement_ = nullptr;
};

// The time taken and the texts from realm name to artifact level, in that order from first on:
// both forms of the store hold them alike.
Snapshot ReadLeadingColumns(const Statement& select, int first) {
    Snapshot snapshot;
    snapshot.takenUtc = select.Integer(first);
    CharacterRow& row = snapshot.row;
    row.realmName = select.Text(first + 1);
    row.level = select.Text(first + 2);
    row.raceName = select.Text(first + 3);
    row.className = select.Text(first + 4);
    row.specName = select.Text(first + 5);
    row.bestItemLevel = select.Text(first + 6);
    row.equippedItemLevel = select.Text(first + 7);
    row.artifactLevel = select.Text(first + 8);
    return snapshot;
}

// A snapshot from the columns SelectSnapshots names.
Snapshot ReadSnapshot(const Statement& select) {
    Snapshot snapshot = ReadLeadingColumns(select, 0);
    CharacterRow& row = snapshot.row;
    ReadKills(select.Text(9), row);
    // The first keystone column speaks for all four, because InsertSnapshot writes either four
    // counts or four NULLs.
    row.read.keystones = !select.IsNull(10);
    if (row.read.keystones) {
        row.keystoneClears = {
            static_cast<int32_t>(select.Integer(10)), static_cast<int32_t>(select.Integer(11)),
            static_cast<int32_t>(select.Integer(12)), static_cast<int32_t>(select.Integer(13))};
    }
    row.lastUpdated = select.Text(14);
    row.locale = select.Text(15);
    row.realmSlug = select.Text(16);
    row.characterName = select.Text(17);
    return snapshot;
}

// Runs the statement to its end, each row read into a snapshot; false on a failure.
bool ReadAll(Statement& select, std::vector<Snapshot>& snapshots) {
    int step = SQLITE_ROW;
    while ((step = select.Step()) == SQLITE_ROW) {
        snapshots.push_back(ReadSnapshot(select));
    }
    return step == SQLITE_DONE;
}

}  // namespace

QString HistoryStore::DefaultPath() {
    return ProgramFilePath(QStringLiteral("DATA"), QStringLiteral("history.sqlite"));
}

// Touches no file: the connection is opened by the first Record or read.
HistoryStore::HistoryStore(QString path, std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), busyTimeout_(busyTimeout) {}

HistoryStore::~HistoryStore() {
    sqlite3_close(db_);
}

// Puts path, step and reason into error_ and empties reason_ for the next failure. When no step
// has left a reason, it takes the connection's latest message. It returns false so that a caller
// can return its result directly.
bool HistoryStore::Fail(const char* what) {
    if (reason_.isEmpty()) {
        Note();
    }
    // One call to arg fills all three places at once, so a "%2" inside the path is not taken for a
    // place to fill.
    error_ = QStringLiteral("%1: %2 (%3)").arg(path_, QString::fromUtf8(what), reason_);
    reason_.clear();
    return false;
}

// Keeps the connection's message unless an earlier reason is held. SQLite leaves the connection
// null only when it had no memory for it, hence the fixed text.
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
    // IMMEDIATE takes the write lock at the start, so two writers meet here and not halfway
    // through their work. An attempt begun just before the deadline can still wait out the busy
    // timeout, so the whole wait may come to about twice busyTimeout_.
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

// Leaves either a connection whose store has the current form, or none at all and a message in
// error_. An open connection is used again; one opened by a read serves Record as well if it is
// writable.
bool HistoryStore::Open(Access access) {
    if (db_ != nullptr) {
        if (access == Access::Write && !writable_) {
            error_ = QStringLiteral("%1: opened for reading only").arg(path_);
            return false;
        }
        return true;
    }
    // Opening a pipe would wait for a writer for good, and a device is no store: SQLite would
    // read it as one and leave a journal beside it.
    const QFileInfo file(path_);
    if (file.exists() && !file.isFile()) {
        error_ = QStringLiteral("%1: not a regular file").arg(path_);
        return false;
    }
    const QByteArray path = path_.toUtf8();
    // A read also asks for write access, which bringing an older form up to date needs, but it
    // does not ask for the file to be created.
    int flags = SQLITE_OPEN_READWRITE;
    if (access == Access::Write) {
        flags |= SQLITE_OPEN_CREATE;
        // SQLite creates the file but not the folders above it.
        QDir().mkpath(file.absolutePath());
    }
    writable_ = sqlite3_open_v2(path.constData(), &db_, flags, nullptr) == SQLITE_OK;
    if (!writable_ && access == Access::Read) {
        // A failed open usually still hands back a connection, which has to be closed before db_
        // is filled again.
        Close();
        sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    // Covers both attempts, since it asks the connection that was opened last; for a null
    // connection SQLite reports lack of memory.
    if (sqlite3_errcode(db_) != SQLITE_OK) {
        Fail("cannot open the history");
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout_.count()));
    if (writable_) {
        // Readers never wait for the writer, and a second writer waits for the first.
        Execute("PRAGMA journal_mode=WAL");
        // With write-ahead logging, NORMAL does not sync at each commit: a power cut can lose the
        // latest runs but does not damage the file.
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
    // SQLite refuses to close a connection that still has prepared statements, so every Statement
    // must be out of scope by now. Open calls this after Migrate has returned, and so after its
    // statements are finalised.
    sqlite3_close(db_);
    db_ = nullptr;
    writable_ = false;
}

// Compares the form number kept in the file's user_version with kSchemaVersion. An equal number
// needs no lock; an older one is brought up to date in one transaction; a newer one is refused and
// left untouched.
bool HistoryStore::Migrate() {
    Statement version(db_, reason_, "PRAGMA user_version");
    // Opening alone does not check what the file holds, so a file that is no database is turned
    // away here.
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
    // SQLite reports version 0 for a file that never set one, so 0 stands for a new store. If
    // another process finished the work in the meantime, no branch applies and done stays true.
    if (current == 0) {
        done = Execute(kCreateCharacters) && Execute(kCreateSnapshots);
    } else if (current == 2) {
        done = MigrateFromSecondForm();
    } else if (current != kSchemaVersion) {
        reason_ = QStringLiteral("a form no Lumenrook wrote (version %1)").arg(current);
        done = false;
    }
    // The tables and the version change in the same commit, so a crash in between leaves the old
    // form whole. The number has to equal kSchemaVersion, or the next open would not take the
    // store as current.
    done = done && Execute("PRAGMA user_version=3") && Execute("COMMIT");
    if (!done) {
        // The message is complete before the rollback, and Execute does not write error_, so a
        // rollback that fails as well cannot change it.
        Fail("cannot bring the history up to date");
        Execute("ROLLBACK");
    }
    return done;
}

// The second form kept one snapshot per character and UTC day, every value as text (0 for
// keystone clears not read, which nothing can tell from none) and the kills of the twenty
// bosses in the table's order.
bool HistoryStore::MigrateFromSecondForm() {
    if (!Execute("ALTER TABLE snapshots RENAME TO second_form") || !Execute(kCreateSnapshots)) {
        return false;
    }
    Statement old(db_, reason_,
                  "SELECT character_id, taken_utc, realm_name, level, race, class, spec, "
                  "best_item_level, equipped_item_level, artifact_level, kills, plus2, plus5, "
                  "plus10, plus15, last_updated FROM second_form ORDER BY taken_utc");
    if (!old.Prepared()) {
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = old.Step()) == SQLITE_ROW) {
        Snapshot snapshot = ReadLeadingColumns(old, 1);
        CharacterRow& row = snapshot.row;
        ReadSecondFormKills(old.Text(10), row);
        row.keystoneClears = {
            static_cast<int32_t>(old.Integer(11)), static_cast<int32_t>(old.Integer(12)),
            static_cast<int32_t>(old.Integer(13)), static_cast<int32_t>(old.Integer(14))};
        // A 0 that meant "not read" is therefore kept as a count of 0 from here on.
        row.read.keystones = true;
        row.lastUpdated = old.Text(15);
        if (!InsertSnapshot(old.Integer(0), snapshot)) {
            return false;
        }
    }
    old.Reset();
    return step == SQLITE_DONE && Execute("DROP TABLE second_form");
}

// Finds the character's id and adds the character first if it is new; -1 on a failure. The insert
// does nothing when the UNIQUE constraint finds the character present, and then there is no new
// row id to ask for, so the id is always looked up by the key.
int64_t HistoryStore::CharacterId(const CharacterKey& key) {
    Statement character(db_, reason_,
                        "INSERT INTO characters(locale, realm_slug, character_name) "
                        "VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING");
    Statement id(db_, reason_,
                 "SELECT id FROM characters WHERE locale = ?1 AND realm_slug = ?2 AND "
                 "character_name = ?3");
    for (Statement* statement : {&character, &id}) {
        if (!statement->Prepared()) {
            return -1;
        }
        statement->Bind(1, key.locale);
        statement->Bind(2, key.realmSlug);
        statement->Bind(3, key.characterName);
    }
    if (character.Step() != SQLITE_DONE || id.Step() != SQLITE_ROW) {
        return -1;
    }
    return id.Integer(0);
}

// Writes one snapshot and begins no transaction of its own: Record and Migrate both hold one
// around it.
bool HistoryStore::InsertSnapshot(int64_t characterId, const Snapshot& snapshot) {
    const CharacterRow& row = snapshot.row;
    Statement insert(db_, reason_,
                     "INSERT INTO snapshots(character_id, taken_utc, realm_name, level, race, "
                     "class, spec, best_item_level, equipped_item_level, artifact_level, kills, "
                     "plus2, plus5, plus10, plus15, last_updated) VALUES(?1, ?2, ?3, ?4, ?5, ?6, "
                     "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    if (!insert.Prepared()) {
        return false;
    }
    // No value becomes NULL, so keystones that were not read stay apart from a count of 0.
    const auto clears = [&row](int32_t count) {
        return row.read.keystones ? std::optional<int64_t>(count) : std::nullopt;
    };
    insert.Bind(1, characterId);
    insert.Bind(2, snapshot.takenUtc);
    insert.Bind(3, row.realmName);
    insert.BindNumber(4, row.level);
    insert.Bind(5, row.raceName);
    insert.Bind(6, row.className);
    insert.Bind(7, row.specName);
    insert.BindNumber(8, row.bestItemLevel);
    insert.BindNumber(9, row.equippedItemLevel);
    insert.BindNumber(10, row.artifactLevel);
    const QStringList kills = KillEntries(row);
    // Without entries, parameter 11 stays unbound, which SQLite stores as NULL.
    if (!kills.isEmpty()) {
        insert.Bind(11, kills.join(u';'));
    }
    insert.Bind(12, clears(row.keystoneClears.plus2));
    insert.Bind(13, clears(row.keystoneClears.plus5));
    insert.Bind(14, clears(row.keystoneClears.plus10));
    insert.Bind(15, clears(row.keystoneClears.plus15));
    insert.Bind(16, row.lastUpdated);
    return insert.Step() == SQLITE_DONE;
}

// Drops a character's surplus snapshots. Those younger than kEveryRunDays stay for every run,
// those younger than kDailyDays as one per day, and older ones as one per week;
// kSnapshotsPerCharacter limits them all, except that today's always stay.
bool HistoryStore::Thin(int64_t characterId, int64_t nowUtc) {
    Statement times(db_, reason_,
                    "SELECT id, taken_utc FROM snapshots WHERE character_id = ?1 "
                    "ORDER BY taken_utc DESC, id DESC");
    Statement drop(db_, reason_, "DELETE FROM snapshots WHERE id = ?1");
    if (!times.Prepared() || !drop.Prepared()) {
        return false;
    }
    times.Bind(1, characterId);
    const int64_t today = LocalDay(nowUtc);
    // Newest first: the first of a day (or a week) met is the last run of it.
    int64_t newerDay = std::numeric_limits<int64_t>::max();
    int kept = 0;
    // The ids are gathered first and deleted after the walk, so that the select does not run over
    // a table that is changing under it.
    std::vector<int64_t> dropped;
    int step = SQLITE_ROW;
    while ((step = times.Step()) == SQLITE_ROW) {
        const int64_t day = LocalDay(times.Integer(1));
        const int64_t age = today - day;
        bool keep = true;
        if (age >= kDailyDays) {
            // Julian day 0 was a Monday, so whole division by 7 groups the days from Monday to
            // Sunday. Days 699 and 693 both give 99 and share a week, while 692 gives 98 and
            // begins an older one.
            keep = day / kDaysPerWeek != newerDay / kDaysPerWeek;
        } else if (age >= kEveryRunDays) {
            keep = day != newerDay;
        }
        // Snapshots of today, or of a later day if the clock was set back, stay even past the
        // limit, so the one just inserted is not dropped. They still count towards kept and leave
        // less room for older ones.
        keep = age <= 0 || (keep && kept < kSnapshotsPerCharacter);
        if (keep) {
            ++kept;
        } else {
            dropped.push_back(times.Integer(0));
        }
        // Set for dropped snapshots too, so a third run of one day is compared with the second and
        // dropped like it.
        newerDay = day;
    }
    if (step != SQLITE_DONE) {
        return false;
    }
    for (int64_t id : dropped) {
        drop.Bind(1, id);
        if (drop.Step() != SQLITE_DONE) {
            return false;
        }
        drop.Reset();
    }
    return true;
}

// Stores all rows or none: a failure in one row rolls back the whole run. Every row gets the same
// time, which also serves as now for the thinning.
bool HistoryStore::Record(const std::vector<CharacterRow>& rows, int64_t takenUtc) {
    if (!Open(Access::Write)) {
        return false;
    }
    if (!Begin()) {
        return Fail("cannot lock the history");
    }
    for (const CharacterRow& row : rows) {
        const int64_t characterId = CharacterId(KeyOf(row));
        if (characterId < 0 || !InsertSnapshot(characterId, {takenUtc, row}) ||
            !Thin(characterId, takenUtc)) {
            Fail("cannot write the history");
            Execute("ROLLBACK");
            return false;
        }
    }
    if (!Execute("COMMIT")) {
        Fail("cannot write the history");
        // A failed commit can leave the transaction open, which would make the next BEGIN on this
        // connection fail.
        Execute("ROLLBACK");
        return false;
    }
    return true;
}

// A file that does not exist is an empty history and no failure. The file is looked for only while
// there is no connection.
HistoryStore::Readable HistoryStore::OpenToRead() {
    if (db_ == nullptr && !QFileInfo::exists(path_)) {
        return Readable::Absent;
    }
    return Open(Access::Read) ? Readable::Yes : Readable::Failed;
}

std::optional<std::vector<Snapshot>> HistoryStore::Snapshots(const CharacterKey& key) {
    auto roster = Roster({key});
    if (!roster) {
        return std::nullopt;
    }
    // Roster returns one list per key asked for, so there is exactly one here, empty for an
    // unknown character.
    return std::move(roster->front());
}

std::optional<std::vector<std::vector<Snapshot>>> HistoryStore::Roster(
    const std::vector<CharacterKey>& roster, std::optional<int64_t> fromUtc) {
    // The start is fixed, so the newest time is ignored; no start means the whole history.
    return Roster(roster, [fromUtc](std::optional<int64_t>) { return fromUtc; });
}

// Returns one list per key, in the order of the roster and oldest snapshot first; unknown
// characters get an empty list. A first pass finds the newest time over the whole roster,
// fromNewest turns it into a common start, and a second pass reads the snapshots.
std::optional<std::vector<std::vector<Snapshot>>> HistoryStore::Roster(
    const std::vector<CharacterKey>& roster, const FromNewest& fromNewest) {
    std::vector<std::vector<Snapshot>> snapshots(roster.size());
    switch (OpenToRead()) {
        case Readable::Absent:
            return snapshots;
        case Readable::Failed:
            return std::nullopt;
        case Readable::Yes:
            break;
    }
    // Besides the snapshots from the start on, this brings the last time before it, so the state
    // at the start is known. With snapshots at 100, 200 and 300 and a start of 250, it reads those
    // at 200 and 300. With a start of 50 there is no older one, coalesce falls back to 50, and all
    // three are read.
    Statement select(
        db_, reason_,
        SelectSnapshots("ON character_id = characters.id WHERE locale = ?1 AND realm_slug = ?2 "
                        "AND character_name = ?3 AND taken_utc >= coalesce((SELECT "
                        "max(taken_utc) FROM snapshots AS older WHERE older.character_id = "
                        "characters.id AND older.taken_utc < ?4), ?4) ORDER BY taken_utc, "
                        "snapshots.id")
            .constData());
    Statement newest(db_, reason_,
                     "SELECT max(taken_utc) FROM characters CROSS JOIN snapshots ON character_id = "
                     "characters.id WHERE locale = ?1 AND realm_slug = ?2 AND character_name = ?3");
    // One read transaction: every character as one moment of the store saw it.
    if (!select.Prepared() || !newest.Prepared() || !Execute("BEGIN")) {
        Fail("cannot read the history");
        return std::nullopt;
    }
    std::optional<int64_t> newestUtc;
    for (const CharacterKey& key : roster) {
        newest.Bind(1, key.locale);
        newest.Bind(2, key.realmSlug);
        newest.Bind(3, key.characterName);
        if (newest.Step() != SQLITE_ROW) {
            Fail("cannot read the history");
            Execute("ROLLBACK");
            return std::nullopt;
        }
        // max over no rows still gives one row, holding NULL, so an unknown character is no
        // failure and leaves newestUtc as it was.
        if (!newest.IsNull(0)) {
            newestUtc = std::max(newestUtc.value_or(newest.Integer(0)), newest.Integer(0));
        }
        newest.Reset();
    }
    // Called once, with the read transaction still open, and given no value when the roster has no
    // snapshots.
    const std::optional<int64_t> fromUtc = fromNewest(newestUtc);
    for (size_t at = 0; at < roster.size(); ++at) {
        select.Bind(1, roster[at].locale);
        select.Bind(2, roster[at].realmSlug);
        select.Bind(3, roster[at].characterName);
        // Nothing is older than the smallest number, so without a start every snapshot is read.
        select.Bind(4, fromUtc.value_or(std::numeric_limits<int64_t>::min()));
        if (!ReadAll(select, snapshots[at])) {
            Fail("cannot read the history");
            Execute("ROLLBACK");
            return std::nullopt;
        }
        select.Reset();
    }
    Execute("COMMIT");
    return snapshots;
}

// The state of each character as of a moment: with snapshots at 100, 200 and 300 and latestUtc
// 250, the one at 200. Characters with none that early are left out, so the result can be shorter
// than the list of characters.
std::optional<std::vector<Snapshot>> HistoryStore::NewestTakenBy(int64_t latestUtc) {
    switch (OpenToRead()) {
        case Readable::Absent:
            return std::vector<Snapshot>{};
        case Readable::Failed:
            return std::nullopt;
        case Readable::Yes:
            break;
    }
    // The inner select names one snapshot per character, the higher id winning when two share a
    // time. Being a single statement, it sees one moment of the store without a transaction around
    // it.
    Statement select(
        db_, reason_,
        SelectSnapshots("ON snapshots.id = (SELECT newest.id FROM snapshots AS newest WHERE "
                        "newest.character_id = characters.id AND newest.taken_utc <= ?1 ORDER BY "
                        "newest.taken_utc DESC, newest.id DESC LIMIT 1)")
            .constData());
    std::vector<Snapshot> snapshots;
    if (!select.Prepared()) {
        Fail("cannot read the history");
        return std::nullopt;
    }
    select.Bind(1, latestUtc);
    if (!ReadAll(select, snapshots)) {
        Fail("cannot read the history");
        return std::nullopt;
    }
    return snapshots;
}
