/*
 * Tests the history store on real SQLite files, along with the recorder that writes to it from a
 * thread of its own and the tips that compare a row with last week's. Rows go in through Record
 * and come back through a newly opened store, so the comparisons see what reached the disk. A
 * plain SQLite connection plays the other process: it holds locks, changes the schema number,
 * inserts runs in bulk and looks at raw columns. Several expected days and hours depend on the
 * local time zone being Seoul's.
 */
#include "HistoryRows.h"
#include "history/ChangeTips.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "lists/ListColumns.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

using testing::ElementsAre;

// Keeps the order of the snapshots, so a comparison with ElementsAre checks their sorting by time
// as well.
std::vector<int64_t> Times(const std::vector<Snapshot>& snapshots) {
    std::vector<int64_t> times;
    for (const Snapshot& snapshot : snapshots) {
        times.push_back(snapshot.takenUtc);
    }
    return times;
}

// A file that cannot be opened gives the same empty bytes as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Seconds since 1970 of a local (Seoul) date and hour.
int64_t Local(const QDate& date, int hour) {
    // Without a zone argument QDateTime takes the process's local zone, the same one the thinning
    // test uses to turn stored times back into days and hours.
    return QDateTime(date, QTime(hour, 0)).toSecsSinceEpoch();
}

// A connection of another process: statements run as written, nothing checked but success.
class OtherWriter {
public:
    // SQLite creates a missing file but not a missing folder, so DATA has to exist before this
    // runs.
    explicit OtherWriter(const QString& path) {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db_), SQLITE_OK);
    }
    // Closing the connection rolls back a transaction still open and gives up its locks; the fault
    // test ends its lock this way.
    ~OtherWriter() { sqlite3_close(db_); }
    void Run(const char* sql) {
        char* error = nullptr;
        // One call runs a whole script of several statements. On failure SQLite allocates the
        // message, which the caller has to free; on success the pointer stays null and freeing it
        // does nothing.
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK)
            << (error != nullptr ? error : "");
        sqlite3_free(error);
    }
    void Run(const QString& sql) { Run(sql.toUtf8().constData()); }
    // The first column of every row the query gives, as text ("NULL" for none).
    QStringList Column(const char* sql) {
        QStringList values;
        sqlite3_stmt* statement = nullptr;
        // If the query does not compile, the statement stays null: the step then gives no row, the
        // finalize does nothing and the list comes back empty beside the failed check.
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement and is gone after the next step or the finalize,
            // so it is copied into a QString at once. A null pointer here is an SQL NULL, which
            // keeps it apart from an empty text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            values << (text == nullptr ? QStringLiteral("NULL") : QString::fromUtf8(text));
        }
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test a temporary folder of its own. DATA does not exist in it at first: the store's
// first Record creates it, while tests that write the file by other means make the folder
// themselves.
class HistoryStoreTest : public testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("DATA/history.sqlite")); }

    // Opens a new store for each call, so nothing held in memory by the writing store can hide a
    // value that was not saved. A failed read fails the test and then goes on as an empty list.
    std::vector<Snapshot> Read(const CharacterRow& row) {
        HistoryStore store(Path());
        auto snapshots = store.Snapshots(KeyOf(row));
        EXPECT_TRUE(snapshots.has_value()) << store.Error().toStdString();
        return snapshots.value_or(std::vector<Snapshot>{});
    }

    // More runs of the store's first snapshot (its values), at the times, written as another
    // process would: in one go, without the store's own thinning.
    void AddRuns(const std::vector<int64_t>& times) {
        // Copies the snapshot with id 1, so a Record must have come first: without that row the
        // SELECT finds nothing and the INSERT adds nothing, without an error. The single
        // transaction spares a commit for each of up to a thousand or more rows.
        OtherWriter other(Path());
        other.Run("BEGIN");
        for (int64_t taken : times) {
            other.Run(QStringLiteral(
                          "INSERT INTO snapshots(character_id, taken_utc, realm_name, level, "
                          "race, class, spec, best_item_level, equipped_item_level, "
                          "artifact_level, kills, plus2, plus5, plus10, plus15, last_updated) "
                          "SELECT character_id, %1, realm_name, level, race, class, spec, "
                          "best_item_level, equipped_item_level, artifact_level, kills, plus2, "
                          "plus5, plus10, plus15, last_updated FROM snapshots WHERE id = 1")
                          .arg(taken));
        }
        other.Run("COMMIT");
    }

    QTemporaryDir dir_;
};

TEST_F(HistoryStoreTest, KeepsEveryRunAsItCame) {
    const CharacterRow first = HistoryRow("서리불꽃", "901.25");
    const CharacterRow second = HistoryRow("달그림자", "880.00");
    CharacterRow beforeTheRaid = first;
    beforeTheRaid.equippedItemLevel = QStringLiteral("903.50");
    CharacterRow afterTheRaid = beforeTheRaid;
    // Changes one boss and one keystone count, so that the last snapshot differs from the one
    // before in the nested values too, not just in a text.
    afterTheRaid.emeraldNightmareKills[2].mythic = 1;
    afterTheRaid.keystoneClears.plus15 = 2;
    {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({first, second}, Utc("2026-12-01T10:00:00Z")))
            << store.Error().toStdString();
        ASSERT_TRUE(store.Record({afterTheRaid}, Utc("2026-12-08T14:00:00Z")));
        // Two writers may end in either order: each run stands at its own time.
        ASSERT_TRUE(store.Record({beforeTheRaid}, Utc("2026-12-08T10:00:00Z")));
    }

    const std::vector<Snapshot> snapshots = Read(first);
    ASSERT_THAT(Times(snapshots),
                ElementsAre(Utc("2026-12-01T10:00:00Z"), Utc("2026-12-08T10:00:00Z"),
                            Utc("2026-12-08T14:00:00Z")));
    // Whole rows are compared, which covers the marks of what was read as well as the values
    // shown.
    EXPECT_EQ(snapshots[0].row, first);
    EXPECT_EQ(snapshots[1].row, beforeTheRaid);
    EXPECT_EQ(snapshots[2].row, afterTheRaid);
    ASSERT_EQ(Read(second).size(), 1u);
    EXPECT_EQ(Read(second)[0].row, second);

    CharacterRow moved = first;
    // Same name, same locale, other realm slug: the key has to tell the two apart.
    moved.realmSlug = QStringLiteral("hyjal");
    EXPECT_TRUE(Read(moved).empty()) << "another realm is another character";
}

TEST_F(HistoryStoreTest, ValuesNotReadAreStoredAsNoneAndTextsAsTheyCame) {
    CharacterRow row = HistoryRow("서리불꽃", "NaN");
    row.read.keystones = false;  // the check was off: the row shows 0s
    row.keystoneClears = {};
    // 0x7F sets bits 0 to 6, so bosses 7 to 19 keep their counts in the row but are marked as not
    // read and must not be stored.
    row.read.bosses = 0x7F;  // the Emerald Nightmare only; the rest hold an older run's counts
    KillsAt(row, 1) = BossKills{};  // the page did not name this one
    // NaN and inf are texts that a number parser may well accept, yet neither is an item level;
    // both must end up as NULL, like the error mark and the question marks below.
    row.bestItemLevel = QStringLiteral("inf");
    row.artifactLevel = QStringLiteral("! NOK");
    row.level = QStringLiteral("???");
    // A control character inside a text has to survive the round trip unchanged.
    row.raceName = QString::fromUtf8("인\x01간");
    {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({row}, Utc("2026-12-01T10:00:00Z")))
            << store.Error().toStdString();
    }

    OtherWriter stored(Path());
    for (const char* column :
         {"plus2", "plus15", "best_item_level", "equipped_item_level", "artifact_level", "level"}) {
        // Looks at the raw columns, since a read through the store could turn a wrongly stored
        // text into an empty one and hide it.
        EXPECT_THAT(stored.Column(QByteArray("SELECT ").append(column).append(" FROM snapshots")),
                    ElementsAre("NULL"))
            << column;
    }
    const QStringList kills = stored.Column("SELECT kills FROM snapshots");
    ASSERT_EQ(kills.size(), 1);
    EXPECT_EQ(kills[0].split(u';').size(), 6) << "bosses 0 and 2 to 6: " << kills[0].toStdString();

    const std::vector<Snapshot> snapshots = Read(row);
    ASSERT_EQ(snapshots.size(), 1u);
    const CharacterRow& back = snapshots[0].row;
    EXPECT_FALSE(back.read.keystones);
    // The row went in with 0x7F, but boss 1 had a default BossKills, which counts as not read
    // although its bit was set. Clearing bit 1 leaves 0x7D.
    EXPECT_EQ(back.read.bosses, 0x7Du);
    EXPECT_EQ(KillsAt(back, 0), KillsAt(row, 0));
    // The row still held 3 and 2 for this boss; its cleared bit kept them out of the store.
    EXPECT_EQ(KillsAt(back, 12), BossKills{});
    EXPECT_EQ(back.bestItemLevel, QString());
    EXPECT_EQ(back.equippedItemLevel, QString());
    EXPECT_EQ(back.artifactLevel, QString());
    EXPECT_EQ(back.raceName, row.raceName);
}

// Two runs a day, at 09:00 and 21:00, for 500 days, then today's at noon.
TEST_F(HistoryStoreTest, ARunThinsOlderRunsToOneADayThenOneAWeek) {
    const QDate today(2027, 6, 30);
    const CharacterRow row = HistoryRow("서리불꽃", "901.25");
    const int days = 500;
    {
        HistoryStore store(Path());
        // Written through the store so that the file, the tables and the snapshot AddRuns copies
        // exist. The 21:00 run of this oldest day is the first one added below.
        ASSERT_TRUE(store.Record({row}, Local(today.addDays(-days), 9)));
    }
    std::vector<int64_t> runs{Local(today.addDays(-days), 21)};
    // Together with the two runs of the oldest day this makes 1000 runs: 2 + 499 * 2. They go in
    // unthinned, so the thinning seen below comes from the one Record that follows.
    for (int ago = days - 1; ago >= 1; --ago) {
        runs.push_back(Local(today.addDays(-ago), 9));
        runs.push_back(Local(today.addDays(-ago), 21));
    }
    AddRuns(runs);
    {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({row}, Local(today, 12)));
    }

    std::map<int, std::vector<int>> hoursByAge;
    for (const Snapshot& snapshot : Read(row)) {
        const QDateTime taken = QDateTime::fromSecsSinceEpoch(snapshot.takenUtc);
        // Age is counted in calendar days, not in spans of 24 hours: yesterday's run at 21:00 is
        // 15 hours old at noon but has an age of 1.
        hoursByAge[static_cast<int>(taken.date().daysTo(today))].push_back(taken.time().hour());
    }
    int sundays = 0;
    for (int ago = 0; ago <= days; ++ago) {
        // A day without a snapshot gets an empty list from the map's operator[], which is what the
        // last branch expects.
        const std::vector<int>& hours = hoursByAge[ago];
        if (ago == 0) {
            EXPECT_THAT(hours, ElementsAre(12));
        } else if (ago < HistoryStore::kEveryRunDays) {
            EXPECT_THAT(hours, ElementsAre(9, 21)) << ago << " days ago: every run";
        } else if (ago < HistoryStore::kDailyDays) {
            // Of 09:00 and 21:00 the later run stays, so the day's final state is the one kept.
            EXPECT_THAT(hours, ElementsAre(21)) << ago << " days ago: the day's last run";
        } else if (today.addDays(-ago).dayOfWeek() == Qt::Sunday) {
            // Weeks run from Monday to Sunday here, so a week's last run is Sunday's at 21:00 and
            // its other six days are empty.
            EXPECT_THAT(hours, ElementsAre(21)) << ago << " days ago: the week's last run";
            ++sundays;
        } else {
            EXPECT_THAT(hours, testing::IsEmpty()) << ago << " days ago: not the week's last";
        }
    }
    // Makes sure that the weekly branch was reached for at least 19 weeks; with too few days
    // beyond the daily range the loop could pass without testing it.
    EXPECT_GT(sundays, 18);
}

TEST_F(HistoryStoreTest, AtMostTheBoundPerCharacterButEveryRunOfToday) {
    const CharacterRow row = HistoryRow("서리불꽃", "901.25");
    const QDate today(2027, 6, 30);
    struct Case {
        const char* what;
        int64_t first;  // the runs before this one, kStep apart from here on
        size_t kept;
    };
    // In the case of today the runs must all fit between 00:00 and 23:00. That is 82800 seconds,
    // room for 4140 runs at this step.
    constexpr int64_t kStep = 20;
    const int runs = HistoryStore::kSnapshotsPerCharacter + 50;
    for (const Case& c : {Case{"in the last days", Local(today.addDays(-3), 0),
                               static_cast<size_t>(HistoryStore::kSnapshotsPerCharacter)},
                          Case{"today", Local(today, 0), static_cast<size_t>(runs + 1)}}) {
        // The cases share one path, and AddRuns needs the snapshot with id 1 to be this case's
        // own.
        QFile::remove(Path());
        {
            HistoryStore store(Path());
            ASSERT_TRUE(store.Record({row}, c.first));
        }
        std::vector<int64_t> times;
        // Run 0 is the one the store wrote above and the Record at 23:00 comes on top, so the
        // store sees runs + 1 snapshots in total.
        for (int run = 1; run < runs; ++run) {
            times.push_back(c.first + run * kStep);
        }
        AddRuns(times);
        const int64_t now = Local(today, 23);
        {
            HistoryStore store(Path());
            ASSERT_TRUE(store.Record({row}, now));
        }
        const std::vector<Snapshot> snapshots = Read(row);
        ASSERT_EQ(snapshots.size(), c.kept) << c.what;
        EXPECT_EQ(snapshots.back().takenUtc, now) << c.what;
        // With the bound B there are B + 51 snapshots, at steps 0 to B + 49 and at 23:00. Keeping
        // B of them drops steps 0 to 50, so the oldest left is at step 51, or first + 1020
        // seconds. For today nothing is dropped and the formula gives step 0.
        EXPECT_EQ(snapshots.front().takenUtc,
                  c.first + (runs - static_cast<int64_t>(c.kept - 1)) * kStep)
            << c.what << ": the oldest go first";
    }
}

TEST_F(HistoryStoreTest, BringsASecondFormStoreUpToDate) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("DATA")));
    QFile script(QStringLiteral(LUMENROOK_TEST_DATA "/history/second-form.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The temporary connection creates the file, runs the whole script and is closed at the end of
    // this statement, before a store opens the file.
    OtherWriter(Path()).Run(script.readAll().constData());

    CharacterRow frost = HistoryRow("서리불꽃", "898.00");
    frost.lastUpdated = QStringLiteral("2026-12-01 21:04:11");
    for (int boss = 7; boss < 10; ++boss) {
        // The second form kept -1 for kills not read.
        KillsAt(frost, boss) = BossKills{};
        // Clearing the bit along with the kills matches what a read gives for a boss without
        // stored counts.
        frost.read.bosses &= ~(1u << boss);
    }
    const std::vector<Snapshot> snapshots = Read(frost);
    ASSERT_THAT(Times(snapshots),
                ElementsAre(Utc("2026-12-01T10:00:00Z"), Utc("2026-12-08T20:00:00Z")));
    EXPECT_EQ(snapshots[0].row, frost);
    // The second snapshot differs from the first in just these two fields, so the same row is
    // changed and compared again.
    frost.equippedItemLevel = QStringLiteral("901.50");
    frost.keystoneClears = {14, 9, 4, 1};
    EXPECT_EQ(snapshots[1].row, frost);

    CharacterRow bright = HistoryRow("Brightblade", "880.50", 0);
    bright.locale = QStringLiteral("en_GB");
    bright.realmSlug = QStringLiteral("draenor");
    bright.realmName = QStringLiteral("Draenor");
    const std::vector<Snapshot> brights = Read(bright);
    ASSERT_EQ(brights.size(), 1u);
    EXPECT_EQ(brights[0].row.bestItemLevel, QString()) << "NaN is no value";
    EXPECT_EQ(brights[0].row.artifactLevel, QString()) << "nor an error mark";
    EXPECT_EQ(brights[0].row.equippedItemLevel, bright.equippedItemLevel);
    EXPECT_EQ(brights[0].row.keystoneClears, KeystoneClears{});
    EXPECT_TRUE(brights[0].row.read.keystones) << "a 0 of the second form may have been read";

    // Now every run of a day stays.
    HistoryStore store(Path());
    // This run is one hour after the stored one and on the same day, in UTC as in Seoul. Three
    // snapshots afterwards mean that it was added beside the earlier run and did not replace it.
    ASSERT_TRUE(store.Record({frost}, Utc("2026-12-08T21:00:00Z"))) << store.Error().toStdString();
    EXPECT_EQ(Read(frost).size(), 3u);
    OtherWriter migrated(Path());
    // user_version is the number SQLite keeps in the file header for the application's own use;
    // here it shows that the file itself was converted.
    EXPECT_THAT(migrated.Column("PRAGMA user_version"), ElementsAre("3"));
    // Checks the table directly: the NaN must be gone from the file, not just left out when a row
    // is read.
    EXPECT_THAT(migrated.Column("SELECT best_item_level FROM snapshots WHERE character_id = 2"),
                ElementsAre("NULL"));
}

// States in which a write has to fail. The test can lift ReadOnly and Locked again and read the
// old snapshot back; for the other three it relies on the file's bytes being unchanged.
enum class Fault { Corrupt, ReadOnly, Locked, Newer, Unknown };

class HistoryStoreFaultTest : public HistoryStoreTest, public testing::WithParamInterface<Fault> {};

// Sets up one stored snapshot, or a damaged file, then brings about the fault and tries to record
// a different row a day later. The write must fail with a message that starts with the path, and
// what was there before must still be there.
TEST_P(HistoryStoreFaultTest, AFailingStoreSaysWhyAndLosesNothingStored) {
    if (GetParam() == Fault::ReadOnly && geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold for root";
    }
    const CharacterRow row = HistoryRow("서리불꽃", "901.25");
    const int64_t stored = Utc("2026-12-01T10:00:00Z");
    if (GetParam() == Fault::Corrupt) {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("DATA")));
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A SQLite file starts with a fixed header text, so a file full of x is refused as no
        // database.
        file.write(QByteArray(8192, 'x'));
    } else {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({row}, stored));
    }
    std::unique_ptr<OtherWriter> other;
    if (GetParam() == Fault::ReadOnly) {
        ASSERT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner));
        // The folder loses its write permission too, because SQLite creates its journal files
        // beside the database.
        ASSERT_TRUE(QFile::setPermissions(dir_.filePath(QStringLiteral("DATA")),
                                          QFile::ReadOwner | QFile::ExeOwner));
    } else if (GetParam() == Fault::Locked) {
        other = std::make_unique<OtherWriter>(Path());
        // Takes the write lock at once, without a change of its own, so the store finds the file
        // busy.
        other->Run("BEGIN IMMEDIATE");
    } else if (GetParam() == Fault::Newer) {
        OtherWriter(Path()).Run(
            QStringLiteral("PRAGMA user_version=%1").arg(HistoryStore::kSchemaVersion + 1));
    } else if (GetParam() == Fault::Unknown) {
        OtherWriter(Path()).Run("PRAGMA user_version=1");  // no Lumenrook wrote such a form
    }
    // Reading the bytes would open and close the file in this same process, and on POSIX systems
    // closing a descriptor drops the locks the process holds on that file. The locked case
    // therefore goes without the comparison.
    const QByteArray before = GetParam() == Fault::Locked ? QByteArray() : FileBytes(Path());

    HistoryStore store(Path(), std::chrono::milliseconds(50));
    EXPECT_FALSE(store.Record({HistoryRow("서리불꽃", "950.00")}, stored + 86400));
    EXPECT_THAT(store.Error().toStdString(), testing::StartsWith(Path().toStdString()));
    if (GetParam() != Fault::Locked) {
        EXPECT_EQ(FileBytes(Path()), before);
    }

    // Ends the other connection's transaction and with it the lock, so that the reader below is
    // not held up.
    other.reset();
    // Without write permission on the folder the temporary directory could not delete its contents
    // either. The file itself stays read-only, so in that case the reader works on a file it
    // cannot write.
    QFile::setPermissions(dir_.filePath(QStringLiteral("DATA")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (GetParam() == Fault::Corrupt || GetParam() == Fault::Newer ||
        GetParam() == Fault::Unknown) {
        return;
    }
    HistoryStore reader(Path());
    const auto snapshots = reader.Snapshots(KeyOf(row));
    ASSERT_TRUE(snapshots.has_value()) << reader.Error().toStdString();
    // A single snapshot with the old values shows that the failed write left no part of itself
    // behind.
    ASSERT_EQ(snapshots->size(), 1u);
    EXPECT_EQ(snapshots->front().row, row);
}

// A fault added to the enum has to be listed here as well, or the test does not run for it.
INSTANTIATE_TEST_SUITE_P(Faults, HistoryStoreFaultTest,
                         testing::Values(Fault::Corrupt, Fault::ReadOnly, Fault::Locked,
                                         Fault::Newer, Fault::Unknown));

// What must never be opened as a store: a pipe would block the opener for good, a device
// would be read as a store and get a journal beside it.
TEST_F(HistoryStoreTest, APathThatIsNoRegularFileIsNeverOpened) {
    const QString data = dir_.filePath(QStringLiteral("DATA"));
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    // The POSIX calls below take the path as encoded bytes. The lambdas hold this variable by
    // reference, so it has to outlive the cases.
    const QByteArray path = QFile::encodeName(Path());
    // The pipe holds something to read, so that a store that opened it would fail rather than
    // wait: its other end stays open here.
    int pipeEnd = -1;
    const Case cases[] = {
        {"a named pipe",
         [&path, &pipeEnd] {
             const QByteArray junk(16384, 'x');
             // O_RDWR keeps both ends of the pipe open, and O_NONBLOCK makes the write return with
             // what fitted instead of waiting for a reader. Some bytes in the pipe are enough,
             // hence the check for more than 0.
             return mkfifo(path.constData(), 0600) == 0 &&
                    (pipeEnd = open(path.constData(), O_RDWR | O_NONBLOCK)) >= 0 &&
                    write(pipeEnd, junk.constData(), static_cast<size_t>(junk.size())) > 0;
         }},
        {"a link to the null device",
         [&path] { return symlink("/dev/null", path.constData()) == 0; }},
        {"a folder", [this] { return QDir().mkpath(Path()); }},
    };
    for (const Case& c : cases) {
        // Removes what the previous case made, so that each one starts with an empty folder.
        QDir(data).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(c.make()) << c.what;
        HistoryStore store(Path());
        EXPECT_FALSE(store.Record({HistoryRow("서리불꽃", "901.25")}, 0)) << c.what;
        EXPECT_EQ(store.Error().toStdString(), Path().toStdString() + ": not a regular file")
            << c.what;
        // Reading has to refuse the path as well, with no value at all; an empty list would mean
        // that there is no history yet.
        EXPECT_FALSE(store.Snapshots(KeyOf(HistoryRow("서리불꽃", ""))).has_value()) << c.what;
        EXPECT_FALSE(store.NewestTakenBy(0).has_value()) << c.what;
        // QDir::System is needed for the listing to include pipes and devices. The one entry
        // allowed is the object the case made itself.
        EXPECT_THAT(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                    ElementsAre("history.sqlite"))
            << c.what << ": nothing left beside it";
    }
    close(pipeEnd);
}

TEST_F(HistoryStoreTest, AMissingStoreReadsEmptyAndIsNotCreatedByReading) {
    HistoryStore store(Path());
    const auto snapshots = store.Snapshots(KeyOf(HistoryRow("서리불꽃", "901.25")));
    // A store that does not exist yet is no failure: the result has a value, and the value is
    // empty.
    ASSERT_TRUE(snapshots.has_value());
    EXPECT_TRUE(snapshots->empty());
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(HistoryStoreTest, ARosterIsReadInItsOrderFromAPeriodsStartOn) {
    const CharacterRow frost = HistoryRow("서리불꽃", "901.25");
    const CharacterRow moon = HistoryRow("달그림자", "880.00");
    {
        HistoryStore store(Path());
        for (const char* taken : {"2026-12-01T10:00:00Z", "2026-12-05T10:00:00Z",
                                  "2026-12-08T10:00:00Z", "2026-12-09T10:00:00Z"}) {
            // Both characters go into one run, four times; the extra run for one of them makes the
            // counts 5 and 4, so lists given in the wrong order would show.
            ASSERT_TRUE(store.Record({frost, moon}, Utc(taken)));
        }
        ASSERT_TRUE(store.Record({moon}, Utc("2026-12-10T10:00:00Z")));
    }
    HistoryStore store(Path());
    const CharacterRow unknown = HistoryRow("기록없음", "");
    const auto all = store.Roster({KeyOf(moon), KeyOf(unknown), KeyOf(frost)});
    ASSERT_TRUE(all.has_value()) << store.Error().toStdString();
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].size(), 5u);
    // A character without history keeps its place as an empty list, so results can be matched to
    // the keys by position.
    EXPECT_TRUE((*all)[1].empty());
    EXPECT_EQ((*all)[2].size(), 4u);
    EXPECT_EQ((*all)[2][0].row, frost);

    // From 12-08 on, with the run a change over the period starts from.
    const auto period = store.Roster({KeyOf(frost)}, Utc("2026-12-08T00:00:00Z"));
    ASSERT_TRUE(period.has_value());
    // The period starts at 12-08 00:00 UTC. Besides the runs from then on, the result has the
    // newest one before it, 12-05, but not the older 12-01.
    EXPECT_THAT(Times(period->front()),
                ElementsAre(Utc("2026-12-05T10:00:00Z"), Utc("2026-12-08T10:00:00Z"),
                            Utc("2026-12-09T10:00:00Z")));
}

TEST_F(HistoryStoreTest, TwoWritersAtOnceBothLand) {
    // The window and the command line each have a connection of their own.
    const int runs = 20;
    // Each thread opens its own store, and no file exists beforehand, so the two may also meet
    // while creating it.
    const auto writer = [this](const char* name, int64_t start) {
        HistoryStore store(Path());
        for (int run = 0; run < runs; ++run) {
            // The runs are a day apart, so thinning to one a day has nothing to remove and a
            // missing snapshot means a lost write.
            EXPECT_TRUE(store.Record({HistoryRow(name, "900.00")}, start + int64_t{run} * 86400))
                << store.Error().toStdString();
        }
    };
    std::thread window(writer, "서리불꽃", Utc("2026-01-01T10:00:00Z"));
    std::thread commandLine(writer, "달그림자", Utc("2026-01-01T11:00:00Z"));
    window.join();
    commandLine.join();
    EXPECT_EQ(Read(HistoryRow("서리불꽃", "")).size(), static_cast<size_t>(runs));
    EXPECT_EQ(Read(HistoryRow("달그림자", "")).size(), static_cast<size_t>(runs));
}

TEST_F(HistoryStoreTest, TheRecorderWritesOffTheCallersThreadAndReportsAFailure) {
    {
        HistoryStore store(Path());
        // Creates the folder and the tables first, since the plain connection below cannot make
        // the folder and needs a store to lock.
        ASSERT_TRUE(store.Record({HistoryRow("달그림자", "880.00")}, Utc("2026-12-01T10:00:00Z")));
    }
    std::atomic<int32_t> live{0};
    std::atomic<int> failures{0};
    // Not atomic: the worker thread sets it, and it is read after the recorders' scope has ended.
    std::thread::id failedOn;
    {
        HistoryRecorder recorder(live, Path());
        // Another writer holds the store: a write on the caller's thread would hold it too.
        auto other = std::make_unique<OtherWriter>(Path());
        other->Run("BEGIN IMMEDIATE");
        recorder.Record({HistoryRow("서리불꽃", "901.25")},
                        [&failures](const QString&) { ++failures; });
        EXPECT_EQ(live.load(), 1) << "the write is under way on a thread of its own";
        // The lock keeps writers out but lets readers in, so this read succeeds and shows that
        // nothing has landed yet.
        EXPECT_TRUE(Read(HistoryRow("서리불꽃", "")).empty());
        // Lets the waiting write go on. It has to come before Wait, which would otherwise wait for
        // a write that is itself held up by this lock.
        other->Run("ROLLBACK");
        other.reset();
        recorder.Wait();
        EXPECT_EQ(live.load(), 0);
        EXPECT_EQ(Read(HistoryRow("서리불꽃", "")).size(), 1u);

        HistoryRecorder broken(live, dir_.path());  // a folder is no database
        // There is no Wait for this one: the checks after the scope rely on the recorder's
        // destruction to finish the write and its callback.
        broken.Record({HistoryRow("서리불꽃", "901.25")},
                      [&failures, &failedOn](const QString& reason) {
                          EXPECT_FALSE(reason.isEmpty());
                          failedOn = std::this_thread::get_id();
                          ++failures;
                      });
    }
    // The count of 1 covers both recorders: the delayed write ended without a failure and the one
    // on a folder reported its own once.
    EXPECT_EQ(failures.load(), 1);
    EXPECT_NE(failedOn, std::this_thread::get_id());
    // A default id would mean that the callback never ran, which the check before this one would
    // let pass.
    EXPECT_NE(failedOn, std::thread::id());
}

TEST_F(HistoryStoreTest, ChangeTipsCompareWithTheNewestSnapshotOfTheDayAWeekAgo) {
    // Tuesday 19:00 in Seoul; last week's refresh was late on Tuesday.
    const int64_t now = Utc("2026-12-22T10:00:00Z");
    CharacterRow frost = HistoryRow("서리불꽃", "898.00");
    {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({frost}, Utc("2026-12-08T14:00:00Z")));
        frost.equippedItemLevel = QStringLiteral("900.00");
        frost.artifactLevel = QStringLiteral("50");
        ASSERT_TRUE(store.Record({frost}, Utc("2026-12-15T14:00:00Z")));  // 12-15 23:00
        // 12-15 05:00 in Seoul, still 12-14 in UTC.
        ASSERT_TRUE(store.Record({HistoryRow("달그림자", "870.00")}, Utc("2026-12-14T20:00:00Z")));
        frost.equippedItemLevel = QStringLiteral("905.00");
        ASSERT_TRUE(store.Record({frost}, Utc("2026-12-15T15:30:00Z")));  // 12-16 00:30
        ASSERT_TRUE(store.Record({HistoryRow("새얼굴", "880.00")}, now - 3 * 86400));
    }
    std::atomic<int32_t> live{0};
    ChangeTips tips(live, Path());
    tips.Reload(now);
    // Reload works in the background, so the tips are asked for after it has finished.
    tips.Wait();

    CharacterRow shown = HistoryRow("서리불꽃", "903.50");
    // 903.50 - 900.00 gives +3.50. The run of 12-08 would have given +5.50 and the one after
    // midnight -1.50, so a wrong choice of snapshot shows in the number.
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kEquippedItemLevel),
              QStringLiteral("7일 전 대비 +3.50 (2026-12-15)"));
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kBestItemLevel),
              QStringLiteral("7일 전 대비 +0.00 (2026-12-15)"));
    // 54 against the stored 50, without decimals, unlike the item levels.
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kArtifactLevel),
              QStringLiteral("7일 전 대비 +4 (2026-12-15)"));
    // A realm is no number to compare, so its column has no tip.
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kRealm), QString());
    // 868.25 - 870.00 gives -1.75, and the date is the day in Seoul, not the 12-14 of UTC.
    EXPECT_EQ(tips.TipFor(HistoryRow("달그림자", "868.25"), ListColumns::kEquippedItemLevel),
              QStringLiteral("7일 전 대비 -1.75 (2026-12-15)"));
    EXPECT_EQ(tips.TipFor(HistoryRow("새얼굴", "890.00"), ListColumns::kEquippedItemLevel),
              QString())
        << "nothing a week old";
    CharacterRow marked = shown;
    marked.artifactLevel = QStringLiteral("! KEY");
    EXPECT_EQ(tips.TipFor(marked, ListColumns::kArtifactLevel), QString()) << "no value now";

    // The store breaks: a read that fails leaves the tips as they were.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        QFile::remove(Path() + QString::fromLatin1(suffix));
    }
    QFile broken(Path());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(8192, 'x'));
    // Closing flushes the bytes to the file before the reload opens it.
    broken.close();
    tips.Reload(now);
    tips.Wait();
    // Still the tip from the first load: the failed read neither cleared nor changed it.
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kEquippedItemLevel),
              QStringLiteral("7일 전 대비 +3.50 (2026-12-15)"));
}

}  // namespace
