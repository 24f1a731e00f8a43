/*
 * Runs the real lumenrook-cli as a child process against a local sandbox service and checks its
 * exit status, its two output streams and the files it leaves. A fixture gives the tests a
 * temporary home with settings and a watch list. A typical test refreshes, which reads the listed
 * characters and stores snapshots, then asks for the history or a report and compares these with
 * the store opened directly. Time, service and home reach the child through environment variables,
 * so runs a week apart need no waiting. Failing stores, refused output paths and unusual text are
 * covered in the same way.
 */
#include "HistoryRows.h"
#include "Sandbox.h"
#include "cli/ChildProcess.h"
#include "history/HistoryStore.h"
#include "settings/HistorySettingsFile.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/QStringPrinter.h"
#include "watch/WatchListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <json/reader.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Holds just the fields that say who a character is and leaves all values unread, as an entry of
// the watch list.
CharacterRow Listed(const char* locale, const char* slug, const char* realm, const char* name) {
    CharacterRow row;
    row.locale = QString::fromUtf8(locale);
    row.realmSlug = QString::fromUtf8(slug);
    row.realmName = QString::fromUtf8(realm);
    row.characterName = QString::fromUtf8(name);
    return row;
}

// A parse error is reported together with the text itself, and the test goes on with whatever was
// read, so further failures may follow from the first one.
Json::Value ParseJson(const QString& text) {
    Json::Value root;
    std::string errors;
    const std::string utf8 = text.toStdString();
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors))
        << errors << text.toStdString();
    return root;
}

// ISO 8601 with the offset from UTC, as every time lumenrook-cli's JSON holds.
void ExpectTimeWithOffset(const Json::Value& time) {
    EXPECT_THAT(time.asString(),
                testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                      "(Z|[+-][0-9]{2}:[0-9]{2})"));
}

// lumenrook-cli against the sandbox, with a watch list of two characters it knows and one it
// does not.
class HistoryCliTest : public testing::Test {
protected:
    // The order matters: the directory must exist before files are saved in it. The list file is
    // closed when this function returns, so its bytes are on disk before a test starts a child.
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

    // Returns the child's exit status and output. Without now the child gets no time from here,
    // and without serviceRoot it talks to the fixture's own sandbox. The rest of the environment
    // is inherited from the test.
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

    // Opens the store afresh on each call and closes it on return, so it sees what finished
    // children wrote and holds no lock while the next one runs. A read that fails gives an empty
    // list, the same as a character without snapshots.
    std::vector<Snapshot> Stored(const CharacterRow& row) {
        HistoryStore store(DataPath("history.sqlite"));
        return store.Snapshots(KeyOf(row)).value_or(std::vector<Snapshot>{});
    }

    // The directory is removed with the fixture, so a test starts with an empty store and counts
    // of snapshots can be exact.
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
    // The level printed and the level stored must come from the same reading.
    EXPECT_TRUE(refresh.out.contains(first[0].row.equippedItemLevel));
    // Allows five minutes between the snapshot and this check, enough for a slow machine while
    // still catching a wrong clock or unit.
    EXPECT_LE(QDateTime::currentSecsSinceEpoch() - first[0].takenUtc, 300);
    EXPECT_EQ(Stored(listed_[1]).size(), 1u);
    EXPECT_TRUE(Stored(listed_[2]).empty()) << "a character not found has nothing to record";

    // Eight days earlier, with 2.5 levels less equipped.
    Snapshot older = first[0];
    older.takenUtc -= 8 * 86400;
    older.row.equippedItemLevel =
        QString::asprintf("%.2f", older.row.equippedItemLevel.toDouble() - 2.5);
    {
        // The block closes the store before the children below open it.
        HistoryStore store(DataPath("history.sqlite"));
        ASSERT_TRUE(store.Record({older.row}, older.takenUtc));
    }

    // The snapshot made eight days old is the one to compare with under both limits. With 0 the
    // newest snapshot must not be compared with itself, which would show a change of +0.00.
    for (const char* days : {"7", "0"}) {
        const Finished history =
            Cli({QStringLiteral("history"), QStringLiteral("--days"), QString::fromUtf8(days)});
        ASSERT_EQ(history.status, 0) << history.err.toStdString();
        QStringList lines = history.out.split(u'\n');
        // A header, three characters and the empty piece after the last line break.
        ASSERT_EQ(lines.size(), 5) << history.out.toStdString();
        const QStringList header = lines[0].split(u'\t');
        const QStringList frost = lines[1].split(u'\t');
        ASSERT_EQ(frost.size(), header.size());
        const auto cell = [&header](const QStringList& cells, const char* name) {
            // Cells are found by column name, so new columns do not disturb the test. An unknown
            // name gives index -1 and then an empty text, so a misspelt column looks just like an
            // empty cell.
            return cells.value(header.indexOf(QString::fromUtf8(name)));
        };
        EXPECT_EQ(cell(frost, "name"), QStringLiteral("서리불꽃"));
        EXPECT_EQ(cell(frost, "equipped_item_level_change"), QStringLiteral("+2.50")) << days;
        EXPECT_EQ(cell(frost, "older_utc"),
                  QDateTime::fromSecsSinceEpoch(older.takenUtc).toUTC().toString(Qt::ISODate));
        // Only the equipped level was lowered in the older snapshot, so the best level shows a
        // change of zero, which is not the same as an empty cell.
        EXPECT_EQ(cell(frost, "best_item_level_change"), QStringLiteral("+0.00"));
        const QStringList bright = lines[2].split(u'\t');
        EXPECT_FALSE(cell(bright, "newest_utc").isEmpty());
        EXPECT_EQ(cell(bright, "older_utc"), QString()) << "one snapshot: nothing to compare";
        const QStringList unknown = lines[3].split(u'\t');
        EXPECT_EQ(unknown.size(), header.size());
        EXPECT_EQ(cell(unknown, "name"), QStringLiteral("없는캐릭터"));
        // The first four cells say who the character is and are filled from the list. Joining the
        // others checks in one go that they are all empty.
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
        // Reading the page as XML checks that it is well formed and counts its charts at the same
        // time. The character without history gets a chart as well, hence three and not two.
        charts += xml.isStartElement() && xml.name() == u"svg" ? 1 : 0;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(charts, 1 + 3) << "the roster's chart, then one per character";
    // The output path is a directory, which cannot be replaced by a file. The pattern allows a
    // single line of message, whatever the reason given.
    const Finished unwritable =
        Cli({QStringLiteral("report"), QStringLiteral("--output"), home_.path()});
    EXPECT_EQ(unwritable.status, 8);
    EXPECT_THAT(unwritable.err.toStdString(),
                testing::MatchesRegex("lumenrook-cli: cannot write the report to [^\n]*\n"));

    const Finished json =
        Cli({QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const Json::Value document = ParseJson(json.out);
    // No --days was passed, so this is the default.
    EXPECT_EQ(document["days"].asInt(), 7);
    const Json::Value& characters = document["characters"];
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_EQ(characters[0]["name"].asString(), "서리불꽃");
    EXPECT_TRUE(characters[0]["changes"]["equipped_item_level"].isDouble());
    // Numbers must be JSON numbers and not text such as "+2.50", which is why the type is checked
    // before the value.
    EXPECT_DOUBLE_EQ(characters[0]["changes"]["equipped_item_level"].asDouble(), 2.5);
    EXPECT_TRUE(characters[0]["newest"]["level"].isIntegral());
    EXPECT_EQ(characters[0]["newest"]["level"].asInt(), 110);
    EXPECT_TRUE(characters[0]["newest"]["class"].isString());
    // The document is const, so looking up a name that is absent yields null and adds nothing.
    // With one snapshot there is nothing older and therefore no change either.
    EXPECT_TRUE(characters[1]["older"].isNull());
    EXPECT_TRUE(characters[1]["changes"]["equipped_item_level"].isNull());
    EXPECT_TRUE(characters[2]["newest"].isNull());
    // Each change stands under the name its value has in the snapshots.
    const Json::Value& newest = characters[0]["newest"];
    // Goes through whatever changes are present, so a value added later is covered without
    // touching the test. A change needs a number on both sides.
    for (const std::string& name : characters[0]["changes"].getMemberNames()) {
        ASSERT_TRUE(newest.isMember(name)) << name;
        EXPECT_TRUE(newest[name].isNumeric()) << name;
        EXPECT_TRUE(characters[0]["older"][name].isNumeric()) << name;
    }
    ExpectTimeWithOffset(newest["taken"]);
    ExpectTimeWithOffset(newest["last_updated"]);
}

// A request's error mark is no number: the row carries it in a field of its own.
TEST_F(HistoryCliTest, AnErrorMarkIsAFieldOfItsOwn) {
    // The fault is tied to a name, so the other two characters of the list are answered as usual
    // and show that the mark stays with its own row.
    sandbox_.AddFault({SandboxFaultMatch::CharacterName, "Brightblade",
                       SandboxFault{SandboxFaultKind::Nok, 0, 0}});
    const Finished refresh = Cli({QStringLiteral("refresh"), QStringLiteral("--format=json")});
    // A request that fails for one character is not a failure of the run.
    ASSERT_EQ(refresh.status, 0) << refresh.err.toStdString();
    const Json::Value characters = ParseJson(refresh.out)["characters"];
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_TRUE(characters[0]["artifact_level"].isIntegral());
    EXPECT_TRUE(characters[0]["mark"].isNull());
    EXPECT_TRUE(characters[1]["artifact_level"].isNull());
    EXPECT_EQ(characters[1]["mark"], Json::Value("! NOK"));

    // Default settings have no API key. Saving them replaces the file from SetUp, and the search
    // that follows marks its rows for the missing key.
    Settings keyless;
    ASSERT_TRUE(SettingsFile::Save(DataPath("Lumenrook.ini"), keyless));
    const Finished search = Cli(
        {QStringLiteral("--format=json"), QStringLiteral("search"), QStringLiteral("서리불꽃")});
    ASSERT_EQ(search.status, 0) << search.err.toStdString();
    for (const Json::Value& character : ParseJson(search.out)["characters"]) {
        EXPECT_TRUE(character["artifact_level"].isNull());
        EXPECT_EQ(character["mark"], Json::Value("! KEY"));
    }
}

// With the keystone check off, a refresh reads no clears: none are stored, and none changed.
TEST_F(HistoryCliTest, ValuesARunDidNotReadAreNoneAndChangeNothing) {
    // The two runs are exactly seven days apart, so the first just counts as the older one under
    // the default of seven days.
    ASSERT_EQ(Cli({QStringLiteral("refresh")}, QStringLiteral("2026-12-01T12:00:00Z")).status, 0);
    Settings settings;
    settings.apiKey = QStringLiteral("sandbox-key");
    settings.checkKeystone = 0;
    ASSERT_TRUE(SettingsFile::Save(DataPath("Lumenrook.ini"), settings));
    const Finished refresh = Cli({QStringLiteral("refresh"), QStringLiteral("--format=json")},
                                 QStringLiteral("2026-12-08T12:00:00Z"));
    ASSERT_EQ(refresh.status, 0) << refresh.err.toStdString();
    EXPECT_TRUE(ParseJson(refresh.out)["characters"][0]["keystone_plus2"].isNull());

    const Finished history = Cli({QStringLiteral("history")});
    ASSERT_EQ(history.status, 0) << history.err.toStdString();
    const QStringList lines = history.out.split(u'\n');
    const QStringList header = lines[0].split(u'\t');
    const QStringList frost = lines[1].split(u'\t');
    for (const char* name : {"keystone_plus2", "keystone_plus2_change", "keystone_plus15_change"}) {
        EXPECT_EQ(frost.value(header.indexOf(QString::fromUtf8(name))), QString()) << name;
    }
    // Shows that the two runs were compared at all. Without this, the empty cells above could also
    // mean that no older snapshot was found.
    EXPECT_FALSE(frost.value(header.indexOf(QStringLiteral("artifact_level_change"))).isEmpty());

    const Json::Value character = ParseJson(
        Cli({QStringLiteral("history"), QStringLiteral("--format=json")}).out)["characters"][0];
    // The older snapshot has a number and the newest has none, so the change is null. Treating the
    // missing value as 0 would instead report a drop by the whole count.
    EXPECT_TRUE(character["newest"]["keystone_plus2"].isNull());
    EXPECT_TRUE(character["older"]["keystone_plus2"].isIntegral());
    EXPECT_TRUE(character["changes"]["keystone_plus2"].isNull());
}

// A report goes only where nothing is or over a regular file, and never over the program's
// own files.
TEST_F(HistoryCliTest, AReportIsNeverWrittenOverWhatItMustNotReplace) {
    ASSERT_EQ(Cli({QStringLiteral("refresh")}).status, 0);
    const QString fifo = home_.filePath(QStringLiteral("pipe.html"));
    // A pipe without a reader blocks whoever opens it for writing, so the child has to look at the
    // kind of file before opening it, or this test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toNull = home_.filePath(QStringLiteral("null.html"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), toNull));
    const QString toStore = home_.filePath(QStringLiteral("store.html"));
    // The store is reached here under another name, so comparing paths as text would not recognise
    // it.
    ASSERT_TRUE(QFile::link(DataPath("history.sqlite"), toStore));
    const QString other = home_.filePath(QStringLiteral("other.txt"));
    // A second watch list outside the data directory. Naming it both as the output and as the list
    // to report shows that the rule follows the list in use and not a fixed path.
    ASSERT_TRUE(QFile::copy(DataPath("Lumenrook.txt"), other));
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    // The first argument is the output and a further one is the watch list to report. The reason
    // is matched word for word, so a path refused for a different reason fails the test.
    const Case refused[] = {
        {{DataPath("history.sqlite")}, "it is the history store"},
        {{toStore}, "it is the history store"},
        {{DataPath("Lumenrook.ini")}, "it is the settings file"},
        {{DataPath("Lumenrook.txt")}, "it is the watch list file being reported"},
        {{other, other}, "it is the watch list file being reported"},
        {{fifo}, "not a regular file"},
        {{toNull}, "not a regular file"},
        {{QStringLiteral("/dev/full")}, "not a regular file"},
        {{home_.path()}, "not a regular file"},
    };
    for (const Case& c : refused) {
        const QString output = c.arguments[0];
        QStringList arguments{QStringLiteral("report"), QStringLiteral("--output"), output};
        arguments += c.arguments.mid(1);
        const QFileInfo before(output);
        // Contents are read only from regular files, since reading the pipe would block. isFile()
        // follows links, so the link to the store counts as a file and the link to the null device
        // does not.
        const QByteArray bytes = before.isFile() ? [&output] {
            QFile file(output);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }()
                                                 : QByteArray();
        const Finished run = Cli(arguments);
        // 8 is the status for a report that cannot be written, as opposed to 6 for a history that
        // cannot be read.
        EXPECT_EQ(run.status, 8) << output.toStdString();
        EXPECT_EQ(run.err, QStringLiteral("lumenrook-cli: cannot write the report to %1: %2\n")
                               .arg(output, QString::fromUtf8(c.reason)));
        const QFileInfo after(output);
        EXPECT_EQ(after.isFile(), before.isFile()) << output.toStdString();
        EXPECT_EQ(after.isSymLink(), before.isSymLink()) << output.toStdString();
        if (before.isFile()) {
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Comparing the contents catches a file that was emptied or rewritten before the
            // refusal, which its mere presence would not.
            EXPECT_EQ(file.readAll(), bytes) << output.toStdString();
        }
    }
    EXPECT_EQ(Cli({QStringLiteral("history")}).status, 0) << "the store is whole";

    // A link to a regular file writes the file it points to.
    const QString page = home_.filePath(QStringLiteral("page.html"));
    const QString toPage = home_.filePath(QStringLiteral("shared.html"));
    QFile old(page);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old page");
    old.close();
    ASSERT_TRUE(QFile::link(page, toPage));
    // Replacing the link with a new file would leave the old page where it points. The link must
    // still be a link afterwards, and its target must have grown from 8 bytes to a full page.
    const Finished linked = Cli({QStringLiteral("report"), QStringLiteral("--output"), toPage});
    EXPECT_EQ(linked.status, 0) << linked.err.toStdString();
    EXPECT_TRUE(QFileInfo(toPage).isSymLink());
    EXPECT_GT(QFileInfo(page).size(), 1000);
}

// A store that is not a regular file fails at once, and says why.
TEST_F(HistoryCliTest, AStoreThatIsNoRegularFileFailsAtOnceAndSaysWhy) {
    const QString store = DataPath("history.sqlite");
    for (const char* what : {"a named pipe", "a link to the null device"}) {
        // Removes what the previous round left. For a link this takes the link away and not the
        // device behind it.
        QFile::remove(store);
        if (QByteArray(what) == "a named pipe") {
            ASSERT_EQ(mkfifo(QFile::encodeName(store).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), store));
        }
        const QString reason = store + QStringLiteral(": not a regular file");
        for (const char* command : {"history", "report"}) {
            QStringList arguments{QString::fromUtf8(command)};
            if (arguments[0] == QStringLiteral("report")) {
                arguments << QStringLiteral("--output") << home_.filePath(QStringLiteral("r.html"));
            }
            const Finished run = Cli(arguments);
            // Commands that need the history fail with 6 and name the path. A refresh, further
            // down, still does its work, returns 0 and only warns that nothing was saved.
            EXPECT_EQ(run.status, 6) << what << ' ' << command;
            EXPECT_EQ(run.err,
                      QStringLiteral("lumenrook-cli: cannot read the history: %1\n").arg(reason))
                << what << ' ' << command;
        }
        const Finished refresh = Cli({QStringLiteral("refresh")});
        EXPECT_EQ(refresh.status, 0) << what;
        EXPECT_EQ(refresh.err, QStringLiteral("lumenrook-cli: history not saved: %1\n").arg(reason))
            << what;
        // The System filter is needed because a pipe or a link to a device is not listed under
        // plain files. The exact list would reveal a journal or temporary file left beside the
        // store.
        EXPECT_THAT(
            QDir(DataPath("")).entryList(QDir::Files | QDir::System),
            testing::UnorderedElementsAre("Lumenrook.ini", "Lumenrook.txt", "history.sqlite"))
            << what << ": nothing left beside it";
    }
}

TEST_F(HistoryCliTest, ATimeThatIsNoTimeIsSaidOnceAndTheClockUsed) {
    // An unusable time does not fail the run: the message is expected as the whole of the error
    // output, which shows that it appears just once.
    const Finished refresh = Cli({QStringLiteral("refresh")}, QStringLiteral("next tuesday"));
    ASSERT_EQ(refresh.status, 0);
    EXPECT_EQ(refresh.err, QStringLiteral("lumenrook-cli: LUMENROOK_NOW 'next tuesday' is not an "
                                          "ISO 8601 time; the history uses the system clock\n"));
    const std::vector<Snapshot> stored = Stored(listed_[0]);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_LE(QDateTime::currentSecsSinceEpoch() - stored[0].takenUtc, 300);
}

// Characters XML forbids, in the texts of the store and of the list file, are left out of the
// report and only there.
TEST_F(HistoryCliTest, TheReportIsWellFormedWhateverTheTextsHold) {
    const QString control = QString::fromUtf8("\x01");
    std::vector<CharacterRow> listed = listed_;
    listed[2].characterName += control;
    listed[2].realmName += control;
    // Opening for writing empties the list from SetUp. The explicit close puts the bytes on disk
    // before the child reads them.
    QFile list(DataPath("Lumenrook.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(WatchListFile::Encode(listed));
    list.close();
    CharacterRow stored = HistoryRow("서리불꽃", "901.25");
    // The slug is set to the one under which this character stands in listed_, so the report can
    // match the stored row with the list.
    stored.realmSlug = QStringLiteral("garona");
    for (QString* text :
         {&stored.realmName, &stored.raceName, &stored.className, &stored.specName}) {
        *text += control;
    }
    {
        HistoryStore store(DataPath("history.sqlite"));
        ASSERT_TRUE(store.Record({stored}, Utc("2026-12-08T10:00:00Z")));
    }
    // The store must keep the control character, so leaving it out is the work of the report
    // alone.
    EXPECT_EQ(Stored(stored).front().row.raceName, stored.raceName) << "stored as it came";

    const QString page = home_.filePath(QStringLiteral("roster.html"));
    const Finished report = Cli({QStringLiteral("report"), QStringLiteral("--output"), page});
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    QFile written(page);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Looks at the raw bytes, since the parser below could only say that something was wrong and
    // not what.
    EXPECT_FALSE(bytes.contains('\x01'));
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The name itself survives with just the forbidden character gone, so it is neither dropped
    // nor replaced by a placeholder.
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral(">없는캐릭터</td>")));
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
    // The first run reads the fixture's sandbox and the second the one with the gain of 4. Both
    // fill the same store, so the second looks like the same service a week later.
    ASSERT_EQ(Cli({QStringLiteral("refresh")}, weekAgo).status, 0);
    const Finished refresh =
        Cli({QStringLiteral("refresh")}, QStringLiteral("2026-12-08T12:00:00Z"), later.Root());
    ASSERT_EQ(refresh.status, 0) << refresh.err.toStdString();

    const Finished history = Cli({QStringLiteral("history")});
    ASSERT_EQ(history.status, 0) << history.err.toStdString();
    const QStringList lines = history.out.split(u'\n');
    const QStringList header = lines[0].split(u'\t');
    // The third character is not found by the service and has no history, so only two lines can
    // show changes.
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
        // Read in the newest run, so no days have passed since its last reading.
        EXPECT_EQ(cell("days_unread"), QStringLiteral("0"));
        EXPECT_EQ(cell("read_in_newest_run"), QStringLiteral("true"));
    }

    // The minimum the window keeps names who is below it, in the history and the report alike,
    // over everything stored as over a week.
    HistorySettings settings;
    // 2000 lies far above the levels used here, so 서리불꽃 is certain to be named as below it.
    settings.minimumItemLevel = 2000;
    ASSERT_TRUE(HistorySettingsFile::Save(DataPath("history.ini"), settings));
    const Finished all =
        Cli({QStringLiteral("history"), QStringLiteral("--days"), QStringLiteral("all"),
             QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    const Json::Value document = ParseJson(all.out);
    // With all there is no number of days to give, and null sets this apart from a limit of 0.
    EXPECT_TRUE(document["days"].isNull());
    // The line about the minimum is the last of the summary. Its text is kept and looked for in
    // the report below, which ties the two outputs together.
    const std::string below = document["summary"][document["summary"].size() - 1].asString();
    EXPECT_THAT(below, testing::StartsWith("착용템렙 2000 미만: 서리불꽃 "));
    const Json::Value& frost = document["characters"][0];
    // The same moment as weekAgo: 12:00 UTC is 21:00 at +09:00. The JSON gives local time with its
    // offset, while the table's columns ending in utc stay in UTC.
    EXPECT_EQ(frost["older"]["taken"].asString(), "2026-12-01T21:00:00+09:00");
    EXPECT_EQ(frost["days_unread"].asInt(), 0);
    EXPECT_TRUE(frost["read_in_newest_run"].asBool());
    // Only item levels moved between the two sandboxes, so the kills are unchanged: a zero and not
    // null, as both runs read them.
    EXPECT_EQ(frost["new_kills"]["nighthold_mythic"].asInt(), 0);

    const QString page = home_.filePath(QStringLiteral("roster.html"));
    const Finished report = Cli({QStringLiteral("report"), QStringLiteral("--days"),
                                 QStringLiteral("all"), QStringLiteral("--output"), page});
    ASSERT_EQ(report.status, 0) << report.err.toStdString();
    QFile written(page);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(written.readAll());
    // The text is escaped before the search, since that is the form in which the page holds it.
    EXPECT_TRUE(html.contains(QString::fromStdString(below).toHtmlEscaped()));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>주간 변화 보고서 - 전체</title>")));
}

TEST_F(HistoryCliTest, AStoreThatFailsChangesNothingOfTheRunAndSaysSoOnce) {
    const Finished fine = Cli({QStringLiteral("refresh")});
    ASSERT_EQ(fine.status, 0);
    const QByteArray corrupt(4096, 'x');
    {
        // The good store is replaced by 4096 bytes that are no database. Closing the file at the
        // end of the block makes sure the child sees them all.
        QFile::remove(DataPath("history.sqlite"));
        QFile file(DataPath("history.sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
    }

    const Finished refresh = Cli({QStringLiteral("refresh")});
    EXPECT_EQ(refresh.status, 0);
    // The lines must be the same as those of the run with a working store, so trouble with the
    // history shows on the error stream only.
    EXPECT_EQ(refresh.out, fine.out);
    EXPECT_THAT(refresh.err.toStdString(),
                testing::MatchesRegex("lumenrook-cli: history not saved: [^\n]*\n"));
    QFile file(DataPath("history.sqlite"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A new store in its place would let the next run succeed, but would destroy whatever could
    // still be recovered from the old one.
    EXPECT_EQ(file.readAll(), corrupt) << "a store that fails is never written over";

    const Finished history = Cli({QStringLiteral("history")});
    EXPECT_EQ(history.status, 6);
    // A history that cannot be read prints nothing, not even a header, so a script cannot take it
    // for an empty one.
    EXPECT_EQ(history.out, QString());
    EXPECT_THAT(history.err.toStdString(),
                testing::MatchesRegex("lumenrook-cli: cannot read the history: [^\n]*\n"));
}

TEST_F(HistoryCliTest, AStoreHeldByAnotherWriterDoesNotHoldBackTheLines) {
    const Finished first = Cli({QStringLiteral("refresh")});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DataPath("history.sqlite").toUtf8().constData(), &other), SQLITE_OK);
    // Takes SQLite's write lock at once, without changing anything. A plain BEGIN would take no
    // lock until the first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Cli would return only after the child has ended, but here the lock has to be released while
    // it runs. The process is therefore started directly, with the same home and service.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
    environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"), sandbox_.Root());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMENROOK_CLI), {QStringLiteral("refresh")});
    QByteArray out;
    // Four line breaks are the whole output for this watch list, as the comparison with the first
    // run confirms. The loop also ends when the child does, so a crash cannot keep it waiting.
    while (out.count('\n') < 4 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    // Every line is out while the program still waits for the store.
    EXPECT_EQ(QString::fromUtf8(out), first.out);
    // From here on the waiting child can write. Releasing the lock any earlier would leave
    // unproven that the lines do not depend on the store.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // Let go while it still waits: the run's snapshots land, and nothing was said.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), QString());
    EXPECT_EQ(Stored(listed_[0]).size(), 2u) << "beside the first run's";
}

TEST_F(HistoryCliTest, ASearchAsJsonHasNumbersAndRecordsEveryCharacterShown) {
    const Finished search = Cli(
        {QStringLiteral("--format=json"), QStringLiteral("search"), QStringLiteral("서리불꽃")});
    ASSERT_EQ(search.status, 0) << search.err.toStdString();
    const Json::Value document = ParseJson(search.out);
    EXPECT_EQ(document["command"].asString(), "search");
    const Json::Value& characters = document["characters"];
    // One name can belong to characters on several realms, so the search may show more than one,
    // and the loop checks each of them.
    ASSERT_GE(characters.size(), 1u);
    for (const Json::Value& character : characters) {
        EXPECT_TRUE(character["level"].isIntegral());
        EXPECT_TRUE(character["equipped_item_level"].isNumeric());
        EXPECT_TRUE(character["realm"].isString());
        EXPECT_TRUE(character["mark"].isNull());
        ExpectTimeWithOffset(character["last_updated"]);
        // Kills by raid, each boss under its raid.
        const Json::Value& raids = character["raids"];
        // The count is checked before the fixed positions below are used. Position 2 is the third
        // raid, and 9 is its tenth boss.
        ASSERT_EQ(raids.size(), 3u);
        EXPECT_EQ(raids[0]["raid"].asString(), "emerald_nightmare");
        EXPECT_EQ(raids[0]["name"].asString(), "에메랄드의 악몽");
        EXPECT_EQ(raids[0]["bosses"].size(), 7u);
        EXPECT_EQ(raids[2]["bosses"][9]["name"].asString(), "굴단");
        EXPECT_TRUE(raids[2]["bosses"][9]["heroic"].isIntegral());
        EXPECT_TRUE(character["keystone_plus2"].isIntegral());
        // The key for the lookup is built from the JSON itself, so the names printed must be exact
        // enough to find the stored snapshot again.
        const CharacterRow row =
            Listed("ko_KR", character["realm_slug"].asCString(), character["realm"].asCString(),
                   character["name"].asCString());
        const std::vector<Snapshot> stored = Stored(row);
        // One snapshot for each, as the fixture's store was empty before this search.
        ASSERT_EQ(stored.size(), 1u) << character["realm"].asString();
        // The row holds the level as text while the JSON has a number, so the text is converted
        // before they are compared.
        EXPECT_EQ(stored[0].row.level.toInt(), character["level"].asInt());
    }
}

}  // namespace
