#include "HistoryRows.h"
#include "history/ChangeTips.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "lists/ListColumns.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <thread>

#include <unistd.h>

namespace {

using testing::ElementsAre;

std::vector<int64_t> Times(const std::vector<Snapshot>& snapshots) {
    std::vector<int64_t> times;
    for (const Snapshot& snapshot : snapshots) {
        times.push_back(snapshot.takenUtc);
    }
    return times;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A connection of another process: statements run as written, nothing checked but success.
class OtherWriter {
public:
    explicit OtherWriter(const QString& path) {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db_), SQLITE_OK);
    }
    ~OtherWriter() { sqlite3_close(db_); }
    void Run(const char* sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK)
            << (error != nullptr ? error : "");
        sqlite3_free(error);
    }

private:
    sqlite3* db_ = nullptr;
};

class HistoryStoreTest : public testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("DATA/history.sqlite")); }

    std::vector<Snapshot> Read(const CharacterRow& row) {
        HistoryStore store(Path());
        auto snapshots = store.Snapshots(KeyOf(row));
        EXPECT_TRUE(snapshots.has_value()) << store.Error().toStdString();
        return snapshots.value_or(std::vector<Snapshot>{});
    }

    QTemporaryDir dir_;
};

TEST_F(HistoryStoreTest, KeepsEverySnapshotAndOnePerCharacterAndDayTheLatest) {
    const CharacterRow first = HistoryRow("서리불꽃", "901.25");
    const CharacterRow second = HistoryRow("달그림자", "880.00");
    CharacterRow later = first;
    later.equippedItemLevel = QStringLiteral("903.50");
    later.emeraldNightmareKills[2].mythic = 1;
    later.keystoneClears.plus15 = 2;
    {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({first, second}, Utc("2026-12-01T10:00:00Z")))
            << store.Error().toStdString();
        ASSERT_TRUE(store.Record({later}, Utc("2026-12-08T10:00:00Z")));
        // The same day again: the later run replaces the earlier, an earlier one never the
        // later (two writers may end in either order).
        ASSERT_TRUE(store.Record({first}, Utc("2026-12-08T09:00:00Z")));
        ASSERT_TRUE(store.Record({later}, Utc("2026-12-08T11:00:00Z")));
    }

    const std::vector<Snapshot> snapshots = Read(first);
    ASSERT_THAT(Times(snapshots),
                ElementsAre(Utc("2026-12-01T10:00:00Z"), Utc("2026-12-08T11:00:00Z")));
    EXPECT_EQ(snapshots[0].row, first);
    EXPECT_EQ(snapshots[1].row, later);
    ASSERT_EQ(Read(second).size(), 1u);
    EXPECT_EQ(Read(second)[0].row, second);

    CharacterRow moved = first;
    moved.realmSlug = QStringLiteral("hyjal");
    EXPECT_TRUE(Read(moved).empty()) << "another realm is another character";
}

TEST_F(HistoryStoreTest, KeepsAtMostTheBoundPerCharacterDroppingTheOldest) {
    const CharacterRow row = HistoryRow("서리불꽃", "901.25");
    const int64_t start = Utc("2020-01-01T12:00:00Z");
    const int runs = HistoryStore::kSnapshotsPerCharacter + 3;
    {
        HistoryStore store(Path());
        for (int day = 0; day < runs; ++day) {
            ASSERT_TRUE(store.Record({row}, start + int64_t{day} * 86400));
        }
    }
    const std::vector<Snapshot> snapshots = Read(row);
    ASSERT_EQ(snapshots.size(), static_cast<size_t>(HistoryStore::kSnapshotsPerCharacter));
    EXPECT_EQ(snapshots.front().takenUtc, start + 3 * 86400);
    EXPECT_EQ(snapshots.back().takenUtc, start + int64_t{runs - 1} * 86400);
}

TEST_F(HistoryStoreTest, BringsAFirstVersionStoreUpToDate) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("DATA")));
    {
        // The first form: a row per run and character, times as text, clears as one text.
        OtherWriter old(Path());
        old.Run(
            "CREATE TABLE snapshots(taken_utc TEXT NOT NULL, locale TEXT, realm_slug TEXT, "
            "realm_name TEXT, character_name TEXT, level TEXT, race TEXT, class TEXT, spec TEXT, "
            "best_item_level TEXT, equipped_item_level TEXT, artifact_level TEXT, kills TEXT, "
            "keystones TEXT, last_updated TEXT);"
            "PRAGMA user_version=1;");
        const char* const kills =
            "3,2,1,0,3,2,1,0,3,2,1,0,3,2,1,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,"
            "3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0,3,2,0,0";
        for (const char* taken :
             {"2026-12-01T10:00:00Z", "2026-12-01T20:00:00Z", "2026-12-08T10:00:00Z"}) {
            old.Run(QStringLiteral("INSERT INTO snapshots VALUES('%1', 'ko_KR', 'azshara', "
                                   "'아즈샤라', '서리불꽃', '110', '인간', '성기사', '신성', "
                                   "'905.00', '901.25', '54', '%2', '12,8,3,0', "
                                   "'2026-12-01 21:04:11')")
                        .arg(QString::fromUtf8(taken), QString::fromUtf8(kills))
                        .toUtf8()
                        .constData());
        }
    }

    const CharacterRow row = HistoryRow("서리불꽃", "901.25");
    const std::vector<Snapshot> snapshots = Read(row);
    ASSERT_THAT(Times(snapshots),
                ElementsAre(Utc("2026-12-01T20:00:00Z"), Utc("2026-12-08T10:00:00Z")));
    EXPECT_EQ(snapshots[0].row, row);

    HistoryStore store(Path());
    ASSERT_TRUE(store.Record({row}, Utc("2026-12-15T10:00:00Z"))) << store.Error().toStdString();
    EXPECT_EQ(Read(row).size(), 3u);
}

enum class Fault { Corrupt, ReadOnly, Locked, Newer };

class HistoryStoreFaultTest : public HistoryStoreTest, public testing::WithParamInterface<Fault> {};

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
        file.write(QByteArray(8192, 'x'));
    } else {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({row}, stored));
    }
    std::unique_ptr<OtherWriter> other;
    if (GetParam() == Fault::ReadOnly) {
        ASSERT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner));
        ASSERT_TRUE(QFile::setPermissions(dir_.filePath(QStringLiteral("DATA")),
                                          QFile::ReadOwner | QFile::ExeOwner));
    } else if (GetParam() == Fault::Locked) {
        other = std::make_unique<OtherWriter>(Path());
        other->Run("BEGIN IMMEDIATE");
    } else if (GetParam() == Fault::Newer) {
        OtherWriter(Path()).Run("PRAGMA user_version=3");
    }
    const QByteArray before = GetParam() == Fault::Locked ? QByteArray() : FileBytes(Path());

    HistoryStore store(Path(), std::chrono::milliseconds(50));
    EXPECT_FALSE(store.Record({HistoryRow("서리불꽃", "950.00")}, stored + 86400));
    EXPECT_THAT(store.Error().toStdString(), testing::StartsWith(Path().toStdString()));
    if (GetParam() != Fault::Locked) {
        EXPECT_EQ(FileBytes(Path()), before);
    }

    other.reset();
    QFile::setPermissions(dir_.filePath(QStringLiteral("DATA")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (GetParam() == Fault::Corrupt || GetParam() == Fault::Newer) {
        return;
    }
    HistoryStore reader(Path());
    const auto snapshots = reader.Snapshots(KeyOf(row));
    ASSERT_TRUE(snapshots.has_value()) << reader.Error().toStdString();
    ASSERT_EQ(snapshots->size(), 1u);
    EXPECT_EQ(snapshots->front().row, row);
}

INSTANTIATE_TEST_SUITE_P(Faults, HistoryStoreFaultTest,
                         testing::Values(Fault::Corrupt, Fault::ReadOnly, Fault::Locked,
                                         Fault::Newer));

TEST_F(HistoryStoreTest, AMissingStoreReadsEmptyAndIsNotCreatedByReading) {
    HistoryStore store(Path());
    const auto snapshots = store.Snapshots(KeyOf(HistoryRow("서리불꽃", "901.25")));
    ASSERT_TRUE(snapshots.has_value());
    EXPECT_TRUE(snapshots->empty());
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(HistoryStoreTest, TwoWritersAtOnceBothLand) {
    // The window and the command line each have a connection of their own.
    const int runs = 20;
    const auto writer = [this](const char* name, int64_t start) {
        HistoryStore store(Path());
        for (int run = 0; run < runs; ++run) {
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
    std::atomic<int32_t> live{0};
    std::atomic<int> failures{0};
    {
        HistoryRecorder recorder(live, Path());
        recorder.Record({HistoryRow("서리불꽃", "901.25")},
                        [&failures](const QString&) { ++failures; });
        recorder.Wait();
        EXPECT_EQ(live.load(), 0);
        EXPECT_EQ(Read(HistoryRow("서리불꽃", "")).size(), 1u);

        HistoryRecorder broken(live, dir_.path());  // a folder is no database
        broken.Record({HistoryRow("서리불꽃", "901.25")}, [&failures](const QString& reason) {
            EXPECT_FALSE(reason.isEmpty());
            ++failures;
        });
    }
    EXPECT_EQ(failures.load(), 1);
}

}  // namespace

namespace {

TEST_F(HistoryStoreTest, ChangeTipsCompareWithTheNewestSnapshotAWeekOld) {
    const int64_t now = Utc("2026-12-15T12:00:00Z");
    CharacterRow frost = HistoryRow("서리불꽃", "898.00");
    {
        HistoryStore store(Path());
        ASSERT_TRUE(store.Record({frost}, now - 10 * 86400));
        frost.equippedItemLevel = QStringLiteral("900.00");
        frost.artifactLevel = QStringLiteral("50");
        ASSERT_TRUE(store.Record({frost, HistoryRow("달그림자", "870.00")}, now - 8 * 86400));
        frost.equippedItemLevel = QStringLiteral("905.00");
        ASSERT_TRUE(store.Record({frost}, now - 2 * 86400));
        ASSERT_TRUE(store.Record({HistoryRow("새얼굴", "880.00")}, now - 3 * 86400));
    }
    std::atomic<int32_t> live{0};
    ChangeTips tips(live, Path());
    tips.Reload(now);
    tips.Wait();

    CharacterRow shown = HistoryRow("서리불꽃", "903.50");
    // Snapshot times are shown as local dates (Seoul in the tests).
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kEquippedItemLevel),
              QStringLiteral("7일 전 대비 +3.50 (2026-12-07)"));
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kBestItemLevel),
              QStringLiteral("7일 전 대비 +0.00 (2026-12-07)"));
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kArtifactLevel),
              QStringLiteral("7일 전 대비 +4 (2026-12-07)"));
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kRealm), QString());
    EXPECT_EQ(tips.TipFor(HistoryRow("달그림자", "868.25"), ListColumns::kEquippedItemLevel),
              QStringLiteral("7일 전 대비 -1.75 (2026-12-07)"));
    EXPECT_EQ(tips.TipFor(HistoryRow("새얼굴", "890.00"), ListColumns::kEquippedItemLevel),
              QString())
        << "nothing a week old";
    shown.artifactLevel = QStringLiteral("! KEY");
    EXPECT_EQ(tips.TipFor(shown, ListColumns::kArtifactLevel), QString()) << "no value now";

    // A store that cannot be read leaves the tips as they were.
    ChangeTips broken(live, dir_.path());
    broken.Reload(now);
    broken.Wait();
    EXPECT_EQ(broken.TipFor(shown, ListColumns::kEquippedItemLevel), QString());
}

}  // namespace
