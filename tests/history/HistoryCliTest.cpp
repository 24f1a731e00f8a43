#include "HistoryRows.h"
#include "Sandbox.h"
#include "cli/ChildProcess.h"
#include "history/HistoryStore.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/QStringPrinter.h"
#include "watch/WatchListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <json/reader.h>
#include <sqlite3.h>

namespace {

CharacterRow Listed(const char* locale, const char* slug, const char* realm, const char* name) {
    CharacterRow row;
    row.locale = QString::fromUtf8(locale);
    row.realmSlug = QString::fromUtf8(slug);
    row.realmName = QString::fromUtf8(realm);
    row.characterName = QString::fromUtf8(name);
    return row;
}

Json::Value ParseJson(const QString& text) {
    Json::Value root;
    std::string errors;
    const std::string utf8 = text.toStdString();
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors))
        << errors << text.toStdString();
    return root;
}

// lumenrook-cli against the sandbox, with a watch list of two characters it knows and one it
// does not.
class HistoryCliTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("DATA")));
        Settings settings;
        settings.apiKey = QStringLiteral("sandbox-key");
        ASSERT_TRUE(SettingsFile::Save(DataPath("Lumenrook.ini"), settings));
        QFile list(DataPath("Lumenrook.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        const QByteArray encoded = WatchListFile::Encode(listed_);
        ASSERT_EQ(list.write(encoded), encoded.size());
    }

    QString DataPath(const char* file) const {
        return home_.filePath(QStringLiteral("DATA/") + QString::fromUtf8(file));
    }

    Finished Cli(const QStringList& arguments, const QString& now = {},
                 const QString& serviceRoot = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
        environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"),
                           serviceRoot.isEmpty() ? sandbox_.Root() : serviceRoot);
        if (!now.isEmpty()) {
            environment.insert(QStringLiteral("LUMENROOK_NOW"), now);
        }
        return RunChild(QStringLiteral(LUMENROOK_CLI), arguments, environment);
    }

    std::vector<Snapshot> Stored(const CharacterRow& row) {
        HistoryStore store(DataPath("history.sqlite"));
        return store.Snapshots(KeyOf(row)).value_or(std::vector<Snapshot>{});
    }

    QTemporaryDir home_;
    Sandbox sandbox_;
    const std::vector<CharacterRow> listed_{
        Listed("ko_KR", "garona", "가로나", "서리불꽃"),
        Listed("en_GB", "draenor", "Draenor", "Brightblade"),
        Listed("ko_KR", "garona", "가로나", "없는캐릭터"),
    };
};

TEST_F(HistoryCliTest, ARefreshRecordsWhatItReadAndHistoryShowsTheChange) {
    const Finished refresh = Cli({QStringLiteral("refresh")});
    ASSERT_EQ(refresh.status, 0) << refresh.err.toStdString();
    EXPECT_EQ(refresh.err, QString());
    const std::vector<Snapshot> first = Stored(listed_[0]);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(refresh.out.contains(first[0].row.equippedItemLevel));
    EXPECT_LE(QDateTime::currentSecsSinceEpoch() - first[0].takenUtc, 300);
    EXPECT_EQ(Stored(listed_[1]).size(), 1u);
    EXPECT_TRUE(Stored(listed_[2]).empty()) << "a character not found has nothing to record";

    // Eight days earlier, with 2.5 levels less equipped.
    Snapshot older = first[0];
    older.takenUtc -= 8 * 86400;
    older.row.equippedItemLevel =
        QString::asprintf("%.2f", older.row.equippedItemLevel.toDouble() - 2.5);
    {
        HistoryStore store(DataPath("history.sqlite"));
        ASSERT_TRUE(store.Record({older.row}, older.takenUtc));
    }

    for (const char* days : {"7", "0"}) {
        const Finished history =
            Cli({QStringLiteral("history"), QStringLiteral("--days"), QString::fromUtf8(days)});
        ASSERT_EQ(history.status, 0) << history.err.toStdString();
        QStringList lines = history.out.split(u'\n');
        ASSERT_EQ(lines.size(), 5) << history.out.toStdString();
        const QStringList header = lines[0].split(u'\t');
        const QStringList frost = lines[1].split(u'\t');
        ASSERT_EQ(frost.size(), header.size());
        const auto cell = [&header](const QStringList& cells, const char* name) {
            return cells.value(header.indexOf(QString::fromUtf8(name)));
        };
        EXPECT_EQ(cell(frost, "name"), QStringLiteral("서리불꽃"));
        EXPECT_EQ(cell(frost, "equipped_item_level_change"), QStringLiteral("+2.50")) << days;
        EXPECT_EQ(cell(frost, "older_utc"),
                  QDateTime::fromSecsSinceEpoch(older.takenUtc).toUTC().toString(Qt::ISODate));
        EXPECT_EQ(cell(frost, "best_item_level_change"), QStringLiteral("+0.00"));
        const QStringList bright = lines[2].split(u'\t');
        EXPECT_FALSE(cell(bright, "newest_utc").isEmpty());
        EXPECT_EQ(cell(bright, "older_utc"), QString()) << "one snapshot: nothing to compare";
        const QStringList unknown = lines[3].split(u'\t');
        EXPECT_EQ(unknown.size(), header.size());
        EXPECT_EQ(cell(unknown, "name"), QStringLiteral("없는캐릭터"));
        EXPECT_EQ(unknown.mid(4).join(QString()), QString()) << "no history: empty cells";
    }

    const QString page = home_.filePath(QStringLiteral("roster.html"));
    const Finished report = Cli({QStringLiteral("report"), QStringLiteral("--output"), page});
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    QFile written(page);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&written);
    int charts = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        charts += xml.isStartElement() && xml.name() == u"svg" ? 1 : 0;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(charts, 3);
    const Finished unwritable =
        Cli({QStringLiteral("report"), QStringLiteral("--output"), home_.path()});
    EXPECT_EQ(unwritable.status, 8);
    EXPECT_THAT(unwritable.err.toStdString(),
                testing::MatchesRegex("lumenrook-cli: cannot write the report to [^\n]*\n"));

    const Finished json =
        Cli({QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const Json::Value document = ParseJson(json.out);
    EXPECT_EQ(document["days"].asInt(), 7);
    const Json::Value& characters = document["characters"];
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_EQ(characters[0]["name"].asString(), "서리불꽃");
    EXPECT_TRUE(characters[0]["changes"]["equipped_item_level"].isDouble());
    EXPECT_DOUBLE_EQ(characters[0]["changes"]["equipped_item_level"].asDouble(), 2.5);
    EXPECT_TRUE(characters[0]["newest"]["level"].isIntegral());
    EXPECT_EQ(characters[0]["newest"]["level"].asInt(), 110);
    EXPECT_TRUE(characters[0]["newest"]["class"].isString());
    EXPECT_TRUE(characters[1]["older"].isNull());
    EXPECT_TRUE(characters[1]["changes"]["equipped_item_level"].isNull());
    EXPECT_TRUE(characters[2]["newest"].isNull());
}

// The demo: a refresh, a week, and a refresh of a roster whose items have moved on.
TEST_F(HistoryCliTest, AWeekLaterTheHistoryShowsWhatMovedOn) {
    // Started before any child: under ThreadSanitizer, Qt's way of starting a child leaves
    // this process unable to start threads of its own afterwards.
    SandboxOptions moved;
    moved.itemLevelGain = 4;
    Sandbox later(moved);
    ASSERT_GT(later.Start(0), 0) << later.Error();
    const QString weekAgo = QStringLiteral("2026-12-01T12:00:00Z");
    ASSERT_EQ(Cli({QStringLiteral("refresh")}, weekAgo).status, 0);
    const Finished refresh =
        Cli({QStringLiteral("refresh")}, QStringLiteral("2026-12-08T12:00:00Z"), later.Root());
    ASSERT_EQ(refresh.status, 0) << refresh.err.toStdString();

    const Finished history = Cli({QStringLiteral("history")});
    ASSERT_EQ(history.status, 0) << history.err.toStdString();
    const QStringList lines = history.out.split(u'\n');
    const QStringList header = lines[0].split(u'\t');
    for (int line = 1; line <= 2; ++line) {
        const QStringList cells = lines[line].split(u'\t');
        const auto cell = [&](const char* name) {
            return cells.value(header.indexOf(QString::fromUtf8(name)));
        };
        EXPECT_EQ(cell("newest_utc"), QStringLiteral("2026-12-08T12:00:00Z"));
        EXPECT_EQ(cell("older_utc"), weekAgo);
        EXPECT_EQ(cell("best_item_level_change"), QStringLiteral("+4.00"))
            << cell("name").toStdString();
        EXPECT_EQ(cell("equipped_item_level_change"), QStringLiteral("+4.00"))
            << cell("name").toStdString();
    }
}

TEST_F(HistoryCliTest, AStoreThatFailsChangesNothingOfTheRunAndSaysSoOnce) {
    const Finished fine = Cli({QStringLiteral("refresh")});
    ASSERT_EQ(fine.status, 0);
    const QByteArray corrupt(4096, 'x');
    {
        QFile::remove(DataPath("history.sqlite"));
        QFile file(DataPath("history.sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
    }

    const Finished refresh = Cli({QStringLiteral("refresh")});
    EXPECT_EQ(refresh.status, 0);
    EXPECT_EQ(refresh.out, fine.out);
    EXPECT_THAT(refresh.err.toStdString(),
                testing::MatchesRegex("lumenrook-cli: history not saved: [^\n]*\n"));
    QFile file(DataPath("history.sqlite"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), corrupt) << "a store that fails is never written over";

    const Finished history = Cli({QStringLiteral("history")});
    EXPECT_EQ(history.status, 6);
    EXPECT_EQ(history.out, QString());
    EXPECT_THAT(history.err.toStdString(),
                testing::MatchesRegex("lumenrook-cli: cannot read the history: [^\n]*\n"));
}

TEST_F(HistoryCliTest, AStoreHeldByAnotherWriterDoesNotHoldBackTheLines) {
    const Finished first = Cli({QStringLiteral("refresh")});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DataPath("history.sqlite").toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
    environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"), sandbox_.Root());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMENROOK_CLI), {QStringLiteral("refresh")});
    QByteArray out;
    while (out.count('\n') < 4 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    // Every line is out while the program still waits for the store.
    EXPECT_EQ(QString::fromUtf8(out), first.out);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // Let go while it still waits: the run's snapshots land, and nothing was said.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), QString());
    EXPECT_EQ(Stored(listed_[0]).size(), 1u);
}

TEST_F(HistoryCliTest, ASearchAsJsonHasNumbersAndRecordsEveryCharacterShown) {
    const Finished search = Cli(
        {QStringLiteral("--format=json"), QStringLiteral("search"), QStringLiteral("서리불꽃")});
    ASSERT_EQ(search.status, 0) << search.err.toStdString();
    const Json::Value document = ParseJson(search.out);
    EXPECT_EQ(document["command"].asString(), "search");
    const Json::Value& characters = document["characters"];
    ASSERT_GE(characters.size(), 1u);
    for (const Json::Value& character : characters) {
        EXPECT_TRUE(character["level"].isIntegral());
        EXPECT_TRUE(character["equipped_item_level"].isNumeric());
        EXPECT_TRUE(character["realm"].isString());
        EXPECT_EQ(character["kills"].size(), 20u);
        EXPECT_TRUE(character["keystone_clears"]["plus2"].isIntegral());
        const CharacterRow row =
            Listed("ko_KR", character["realm_slug"].asCString(), character["realm"].asCString(),
                   character["name"].asCString());
        const std::vector<Snapshot> stored = Stored(row);
        ASSERT_EQ(stored.size(), 1u) << character["realm"].asString();
        EXPECT_EQ(stored[0].row.level.toInt(), character["level"].asInt());
    }
}

}  // namespace
