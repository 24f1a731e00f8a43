/*
 * Runs the built lumenrook-cli as a child process and judges it from outside by its exit status,
 * standard output and standard error. The fixture gives each test a temporary home folder and a
 * sandbox service, and passes both to the child through environment variables. A test first puts
 * the settings and the list file it needs on disk, then calls Cli, then parses the output into
 * records whose first entry is the header. Links are checked by building the same list in this
 * process and asking the list code for its addresses, so the service root has to be configured
 * here for that time too.
 */
#include "ChildProcess.h"
#include "Sandbox.h"
#include "lists/ListColumns.h"
#include "model/CharacterRow.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/CommaLocale.h"
#include "watch/ListLinks.h"
#include "watch/ListText.h"
#include "watch/WatchListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace {

using namespace ListColumns;
using Records = std::vector<QStringList>;

// Records of lumenrook-cli's tab-separated output: one per line, every line ended.
Records ParseTsv(const QString& text) {
    // Splitting keeps empty parts, so text that ends its last line leaves one empty piece at the
    // back: "a\tb\n" gives "a\tb" and "", and after the removal one record of two fields. Empty
    // output passes the check and gives no records, which is why callers assert the count before
    // they index.
    Records records;
    QStringList lines = text.split(u'\n');
    EXPECT_TRUE(lines.back().isEmpty()) << "the last record is ended";
    lines.removeLast();
    for (const QString& line : lines) {
        records.push_back(line.split(u'\t'));
    }
    return records;
}

// Records of RFC 4180 text, strictly: CRLF after every record, quotes only around a whole
// field, a quote inside one doubled.
Records ParseCsv(const QString& text) {
    // Each pass of the outer loop reads one field and the separator behind it: a comma goes on
    // with the same record, CRLF closes it. The text "a""b",c followed by CRLF gives one record
    // with the fields a"b and c.
    Records records;
    QStringList fields;
    QString field;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == u'"') {
            for (++at; at < text.size(); ++at) {
                if (text[at] == u'"') {
                    // A doubled quote stands for one quote of the value. The index moves onto the
                    // second quote here and the loop's own step moves past it, so it isn't taken
                    // for the closing one.
                    if (at + 1 < text.size() && text[at + 1] == u'"') {
                        field += u'"';
                        ++at;
                        continue;
                    }
                    // Steps over the closing quote, so that the reading below goes on at the
                    // separator.
                    ++at;
                    break;
                }
                field += text[at];
            }
        }
        while (at < text.size() && text[at] != u',' && text[at] != u'\r') {
            EXPECT_NE(text[at], u'"') << "a quote only in a quoted field";
            EXPECT_NE(text[at], u'\n') << "a bare line feed only in a quoted field";
            field += text[at++];
        }
        // Runs for an empty field as well, so a,,b keeps three fields and the columns stay in
        // place.
        fields.push_back(field);
        field.clear();
        if (at < text.size() && text[at] == u',') {
            ++at;
            continue;
        }
        // This check doesn't stop the parser, and the index moves on by two in either case, so
        // text with wrong line ends is reported and the loop still comes to its end. At the end of
        // the text mid() returns an empty string, so a last record without CRLF fails here too.
        EXPECT_EQ(text.mid(at, 2), QStringLiteral("\r\n")) << "records end with CRLF";
        at += 2;
        records.push_back(fields);
        fields.clear();
    }
    return records;
}

// Holds what one test shares with the children it starts. The settings live only in memory until
// WriteSettings puts them into the home folder, so a test can also run the program with no
// settings file at all.
class CliTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // service to talk to.
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("DATA")));
        settings_.apiKey = QStringLiteral("sandbox-key");
    }

    // Gives a path in the DATA folder below the home folder, which SetUp has created. The file
    // itself need not exist.
    QString DataPath(const char* file) const {
        return home_.filePath(QStringLiteral("DATA/") + QString::fromUtf8(file));
    }

    // Saves settings_ as it stands at the call, so a test changes its fields first. A later change
    // reaches the next child only after another save.
    void WriteSettings() { ASSERT_TRUE(SettingsFile::Save(DataPath("Lumenrook.ini"), settings_)); }

    // Starts from the test's own environment and overrides only what isolates the run. An empty
    // serviceRoot means the sandbox. With an outputFile, standard output goes there and the
    // result's out stays empty.
    Finished Cli(const QStringList& arguments, const QString& serviceRoot = {},
                 const QString& outputFile = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
        // LC_ALL takes precedence over LANG and the other LC_ variables, so setting it alone
        // decides the child's locale. When locale_ is empty the child inherits the locale of the
        // test run.
        if (!locale_.isEmpty()) {
            environment.insert(QStringLiteral("LC_ALL"), locale_);
        }
        environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"),
                           serviceRoot.isEmpty() ? sandbox_.Root() : serviceRoot);
        return RunChild(QStringLiteral(LUMENROOK_CLI), arguments, environment, outputFile);
    }

    // The records as lines of a list model, to ask it for the addresses the window opens.
    static void ExpectWindowLinks(const Records& records, bool search) {
        // Expects records with a header and at least kCount fields each, because the cells are
        // read by index. The addresses are worked out in this process, so the caller must have
        // configured ServiceAddresses with the root that the child was given. The flag chooses
        // between the links of a search line and those of a watch list line.
        ListLineModel lines;
        for (size_t record = 1; record < records.size(); ++record) {
            LineCells cells;
            for (int column = 0; column < kCount; ++column) {
                cells[static_cast<size_t>(column)] = records[record][column];
            }
            lines.InsertLine(lines.LineCount(), cells);
        }
        for (int line = 0; line < lines.LineCount(); ++line) {
            for (int column = kFirstLink; column <= kLastLink; ++column) {
                const QString address = search ? ListLinks::SearchListLink(lines, line, column)
                                               : ListLinks::WatchListLink(lines, line, column);
                EXPECT_EQ(lines.Cell(line, column), address) << line << ' ' << column;
                // Equality alone would also hold for two empty cells. The prefix shows that there
                // is an address and that it points below the configured root.
                EXPECT_TRUE(address.startsWith(ServiceAddresses::Current().ServiceRoot() + u'/'));
            }
        }
    }

    // Takes one column of all records but the header, in the order of the output. Each record must
    // be long enough for the index.
    static std::vector<QString> Column(const Records& records, int column) {
        std::vector<QString> cells;
        for (size_t record = 1; record < records.size(); ++record) {
            cells.push_back(records[record][column]);
        }
        return cells;
    }

    // The folder is removed with its contents when the fixture is destroyed, so no settings or
    // list file passes from one test to the next.
    QTemporaryDir home_;
    QString locale_;  // the children's LC_ALL, when set
    Sandbox sandbox_;
    Settings settings_;
};

TEST_F(CliTest, SearchPrintsTheWindowsLinesAsTsvAndLeavesTheSettingsFileAlone) {
    WriteSettings();
    // The file is dated three days back before the run. Had the program saved it again, even with
    // the same contents, the time would have jumped to the present, which a file written a moment
    // ago might not show clearly.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        // The time can be set only on an open file, and ReadWrite opens it without truncating the
        // settings. The block closes it before the child starts.
        QFile ini(DataPath("Lumenrook.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadWrite));
        ASSERT_TRUE(ini.setFileTime(old, QFileDevice::FileModificationTime));
    }

    const Finished run = Cli({QStringLiteral("search"), QStringLiteral("서리불꽃")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString()) << "no status texts into a pipe";
    const Records records = ParseTsv(run.out);
    // The header and three characters. This has to be fatal, since the code below reads records[0]
    // and then fields by column.
    ASSERT_EQ(records.size(), 4u) << run.out.toStdString();
    EXPECT_EQ(records[0], ListText::HeaderCells());
    for (const QStringList& record : records) {
        ASSERT_EQ(record.size(), kCount);
    }
    // Level 110 only, as the settings have it by default; lines numbered as the window does.
    EXPECT_THAT(Column(records, kNumber), testing::ElementsAre("0", "1", "2"));
    // The numbers above are compared in order but the realms in any order: lines are numbered as
    // they come, and which realm comes first isn't fixed.
    EXPECT_THAT(Column(records, kRealm),
                testing::UnorderedElementsAre("가로나", "데스윙", "불타는-군단"));
    EXPECT_THAT(Column(records, kCharacter), testing::Each(QStringLiteral("서리불꽃")));
    for (size_t record = 1; record < records.size(); ++record) {
        EXPECT_TRUE(records[record][kDescription].startsWith(QStringLiteral("110 ")));
        EXPECT_TRUE(records[record][kEquippedItemLevel].contains(u'.')) << "from the web API";
        EXPECT_FALSE(records[record][kArtifactLevel].isEmpty());
    }
    ServiceAddresses::Configure(sandbox_.Root());
    ExpectWindowLinks(records, true);
    // Undoes the configuration, which belongs to the whole test process and would otherwise still
    // point to this test's sandbox in later tests.
    ServiceAddresses::Configure({});

    EXPECT_EQ(QFileInfo(DataPath("Lumenrook.ini")).lastModified(), old);
}

TEST_F(CliTest, SearchOfEveryLevelAsCsvHasTheLevel100CharacterToo) {
    // Has to be set before the save. With it the fourth character, on 하이잘, passes the filter,
    // which makes five records with the header instead of the four of the test above.
    settings_.onlyMaxLevel = 0;
    WriteSettings();
    const Finished run = Cli({QStringLiteral("--format"), QStringLiteral("csv"),
                              QStringLiteral("search"), QStringLiteral("서리불꽃")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Records records = ParseCsv(run.out);
    ASSERT_EQ(records.size(), 5u) << run.out.toStdString();
    EXPECT_EQ(records[0], ListText::HeaderCells());
    EXPECT_THAT(Column(records, kRealm),
                testing::UnorderedElementsAre("가로나", "데스윙", "불타는-군단", "하이잘"));
    for (size_t record = 1; record < records.size(); ++record) {
        EXPECT_EQ(records[record].size(), kCount);
        // Ties the level to its realm, so the check holds wherever the lines of the four realms
        // end up, and the level 100 line can't hide among the others.
        const bool hyjal = records[record][kRealm] == QStringLiteral("하이잘");
        EXPECT_TRUE(records[record][kDescription].startsWith(hyjal ? QStringLiteral("100 ")
                                                                   : QStringLiteral("110 ")));
    }
}

// Leaves out WriteSettings on purpose: the run has to work without a settings file and must not
// create one. Finding nobody counts as success, with status 0 and nothing on standard error.
TEST_F(CliTest, SearchThatFindsNobodyPrintsTheHeaderAloneAndWritesNoSettings) {
    const Finished run = Cli(
        {QStringLiteral("search"), QStringLiteral("아무도없음"), QStringLiteral("--format=csv")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, ListText::Record(ListText::HeaderCells(), ListText::Format::Csv));
    EXPECT_EQ(run.err, QString());
    EXPECT_FALSE(QFileInfo::exists(DataPath("Lumenrook.ini")));
}

TEST_F(CliTest, RefreshFetchesTheListFileOrTheOneGivenAgain) {
    WriteSettings();
    // Only the four fields that identify a character are filled in. The descriptions and item
    // levels checked below therefore can't come from the list file and show that the program asked
    // the service.
    std::vector<CharacterRow> rows(2);
    rows[0].locale = QStringLiteral("ko_KR");
    rows[0].realmSlug = QStringLiteral("garona");
    rows[0].realmName = QStringLiteral("가로나");
    rows[0].characterName = QStringLiteral("서리불꽃");
    rows[1].locale = QStringLiteral("en_GB");
    rows[1].realmSlug = QStringLiteral("draenor");
    rows[1].realmName = QStringLiteral("Draenor");
    rows[1].characterName = QStringLiteral("Brightblade");
    QFile list(DataPath("Lumenrook.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    ASSERT_EQ(list.write(WatchListFile::Encode(rows)), WatchListFile::Encode(rows).size());
    // Closing flushes the buffered bytes. Without it the copy below and the child could see an
    // empty or partial file.
    list.close();
    // Lies beside the DATA folder, not in it, so the second run shows that a path given as
    // argument is read as it stands.
    const QString other = home_.filePath(QStringLiteral("other.txt"));
    ASSERT_TRUE(QFile::copy(DataPath("Lumenrook.txt"), other));

    for (const QStringList& arguments :
         {QStringList{QStringLiteral("refresh")}, QStringList{QStringLiteral("refresh"), other}}) {
        const Finished run = Cli(arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const Records records = ParseTsv(run.out);
        ASSERT_EQ(records.size(), 3u) << run.out.toStdString();
        EXPECT_THAT(Column(records, kNumber), testing::ElementsAre("0", "1"));
        // Compared in order, unlike the realms of a search: a refresh must keep the order of the
        // list file.
        EXPECT_THAT(Column(records, kLocale), testing::ElementsAre("ko_KR", "en_GB"));
        EXPECT_THAT(Column(records, kSlug), testing::ElementsAre("garona", "draenor"));
        EXPECT_THAT(Column(records, kCharacter), testing::ElementsAre("서리불꽃", "Brightblade"));
        for (size_t record = 1; record < records.size(); ++record) {
            EXPECT_TRUE(records[record][kDescription].startsWith(QStringLiteral("110 ")))
                << "fetched again: " << records[record][kDescription].toStdString();
            EXPECT_TRUE(records[record][kEquippedItemLevel].contains(u'.'));
        }
        ServiceAddresses::Configure(sandbox_.Root());
        // These lines come from a watch list, so their links are compared with WatchListLink and
        // not with the search's addresses.
        ExpectWindowLinks(records, false);
        ServiceAddresses::Configure({});
    }
}

// The user's locale reaches neither the numbers read from the pages, the documents and the
// files nor those written: the same bytes under a comma locale as under C.
TEST_F(CliTest, OutputIsTheSameUnderACommaLocale) {
    if (!CommaLocaleInstalled()) {
        GTEST_SKIP() << kCommaLocale << " is not installed (scripts/setup generates it)";
    }
    settings_.onlyMaxLevel = 0;
    WriteSettings();
    std::vector<CharacterRow> rows(1);
    rows[0].locale = QStringLiteral("ko_KR");
    rows[0].realmSlug = QStringLiteral("garona");
    rows[0].realmName = QStringLiteral("가로나");
    rows[0].characterName = QStringLiteral("서리불꽃");
    QFile list(DataPath("Lumenrook.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    ASSERT_EQ(list.write(WatchListFile::Encode(rows)), WatchListFile::Encode(rows).size());
    list.close();

    struct Run {
        QStringList arguments;
        std::vector<QString> equipped;  // column 6 of each line
    };
    // The lines without their numbers, in one order: the realms answer in any order, and the
    // search numbers its lines as they come.
    const auto lines = [](const QString& out) {
        // Cuts each line up to its first comma, so "0,ko_KR" becomes ",ko_KR". The cut must come
        // before the sort, or the numbers would decide the order and two runs with differently
        // numbered lines would not compare equal. The header loses its first cell in the same way
        // in both runs.
        QStringList all = out.split(QStringLiteral("\r\n"));
        for (QString& line : all) {
            line.remove(0, line.indexOf(u','));
        }
        all.sort();
        return all;
    };
    for (const Run& run : {
             Run{{"--format=csv", "search", "서리불꽃"}, {"905.31", "908.00", "910.56", "713.00"}},
             Run{{"--format=csv", "refresh"}, {"905.31"}},
         }) {
        SCOPED_TRACE(run.arguments.join(u' ').toStdString());
        // Cli reads locale_ at each call, so the same arguments run twice with nothing but the
        // locale changed between them.
        locale_ = QStringLiteral("C.UTF-8");
        const Finished plain = Cli(run.arguments);
        locale_ = QString::fromLatin1(kCommaLocale);
        const Finished comma = Cli(run.arguments);
        ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
        ASSERT_EQ(comma.status, 0) << comma.err.toStdString();
        EXPECT_TRUE(lines(comma.out) == lines(plain.out)) << comma.out.toStdString();
        // The comparison above would also pass if both runs were wrong in the same way, so the
        // values themselves are checked too. A number formatted by the comma locale would read
        // 905,31 instead of 905.31.
        EXPECT_THAT(Column(ParseCsv(comma.out), kEquippedItemLevel),
                    testing::UnorderedElementsAreArray(run.equipped));
    }
}

struct FailureCase {
    const char* name;
    // The placeholder %1 is replaced in the arguments as well as in the message, by the path of
    // the temporary home folder.
    QStringList arguments;
    int status;
    const char* message;  // %1: the data folder; %2: the stopped service's root
};

TEST_F(CliTest, EachFailureEndsWithItsStatusAndOneLine) {
    QFile tooLong(DataPath("long.txt"));
    ASSERT_TRUE(tooLong.open(QIODevice::WriteOnly));
    // Writes one line end more than WatchListFile::kMostRows, the smallest excess over that
    // constant.
    ASSERT_TRUE(tooLong.write(QByteArray(WatchListFile::kMostRows + 1, '\n')) > 0);
    tooLong.close();
    QFile noLine(DataPath("cr.txt"));
    ASSERT_TRUE(noLine.open(QIODevice::WriteOnly));
    // The text looks like a list line but ends in a lone carriage return, with no line feed
    // anywhere in the file.
    ASSERT_TRUE(noLine.write("Locale:ko_KR  Slug:a  Server:A  Character:b\r") > 0);
    noLine.close();
    // Started only to obtain a root, then stopped, so that nothing answers at an address that was
    // valid a moment ago. The fixture's own sandbox keeps running but is not used by these runs.
    Sandbox stopped;
    ASSERT_GT(stopped.Start(0), 0) << stopped.Error();
    stopped.Stop();

    // Status 2 goes with a wrong command line, 3 with a list file that is missing or can't be
    // read, 4 with a service that doesn't answer. The case of the missing file relies on this test
    // never creating DATA/Lumenrook.txt.
    const std::vector<FailureCase> cases{
        {"refused port",
         {"search", "서리불꽃"},
         4,
         "lumenrook-cli: the service is unreachable: no request got an answer from %2\n"},
        {"missing list file",
         {"refresh"},
         3,
         "lumenrook-cli: no watch list file at %1/DATA/Lumenrook.txt\n"},
        {"too many lines",
         {"refresh", "%1/DATA/long.txt"},
         3,
         "lumenrook-cli: cannot read a watch list from %1/DATA/long.txt (unreadable, empty, too "
         "long or in an unknown encoding)\n"},
        {"no line in the list file",
         {"refresh", "%1/DATA/cr.txt"},
         3,
         "lumenrook-cli: cannot read a watch list from %1/DATA/cr.txt (unreadable, empty, too "
         "long or in an unknown encoding)\n"},
        {"unknown option",
         {"--colour", "search", "x"},
         2,
         "lumenrook-cli: unknown option '--colour' (see lumenrook-cli --help)\n"},
        {"unknown format",
         {"search", "x", "--format", "xml"},
         2,
         "lumenrook-cli: unknown format 'xml' (tsv, csv, json or list) (see lumenrook-cli "
         "--help)\n"},
        {"format without value",
         {"refresh", "--format"},
         2,
         "lumenrook-cli: --format needs a value (tsv, csv, json or list) (see lumenrook-cli "
         "--help)\n"},
        {"no name",
         {"search"},
         2,
         "lumenrook-cli: search needs a character NAME (see lumenrook-cli --help)\n"},
        {"no command",
         {},
         2,
         "lumenrook-cli: missing command (search, refresh, history, report, detail or guild) (see "
         "lumenrook-cli --help)\n"},
        {"days not a number",
         {"history", "--days", "week"},
         2,
         "lumenrook-cli: --days needs a whole number of 0 or more, or all (see lumenrook-cli "
         "--help)\n"},
        {"report without output",
         {"report"},
         2,
         "lumenrook-cli: report needs --output FILE.html (see lumenrook-cli --help)\n"},
        {"extra argument",
         {"refresh", "a.txt", "b.txt"},
         2,
         "lumenrook-cli: unexpected argument 'b.txt' (see lumenrook-cli --help)\n"},
    };
    for (const FailureCase& c : cases) {
        QStringList arguments;
        for (const QString& argument : c.arguments) {
            arguments.push_back(QString(argument).replace(QStringLiteral("%1"), home_.path()));
        }
        // All cases get the stopped service, so an expected 2 or 3 also shows that the error was
        // found without any answer from it.
        const Finished run = Cli(arguments, stopped.Root());
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, QString()) << c.name;
        EXPECT_EQ(run.err, QString::fromUtf8(c.message)
                               .replace(QStringLiteral("%1"), home_.path())
                               .replace(QStringLiteral("%2"), stopped.Root()))
            << c.name;
    }
}

TEST_F(CliTest, OutputThatCannotBeWrittenFailsWithOneLine) {
    WriteSettings();
    QFile list(DataPath("Lumenrook.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    ASSERT_TRUE(list.write("Locale:ko_KR  Slug:아즈샤라  Server:아즈샤라  Character:검은방패\r\n") >
                0);
    list.close();
    // A full disk: every write fails with ENOSPC. Every command in every format.
    std::vector<QStringList> runs{{QStringLiteral("--help")}};
    // Three commands in three formats give nine runs. With the help before them, two runs of
    // detail and four of guild below, sixteen runs are made.
    for (const QStringList& command :
         {QStringList{QStringLiteral("search"), QStringLiteral("서리불꽃")},
          QStringList{QStringLiteral("refresh")}, QStringList{QStringLiteral("history")}}) {
        for (const char* format : {"tsv", "csv", "json"}) {
            runs.push_back(command +
                           QStringList{QStringLiteral("--format"), QString::fromLatin1(format)});
        }
    }
    const QStringList detail{QStringLiteral("detail"), QStringLiteral("가로나"),
                             QStringLiteral("서리불꽃")};
    runs.push_back(detail);
    runs.push_back(detail + QStringList{QStringLiteral("--format=json")});
    // Only guild is run with the format list as well.
    for (const char* format : {"tsv", "csv", "json", "list"}) {
        runs.push_back({QStringLiteral("guild"), QStringLiteral("아즈샤라"),
                        QStringLiteral("은빛 여명"), QStringLiteral("--format"),
                        QString::fromLatin1(format)});
    }
    for (const QStringList& arguments : runs) {
        // The sandbox is running here, so the failure left to report is that of the output.
        // RunChild hands the device to the child as its standard output.
        const Finished run = Cli(arguments, {}, QStringLiteral("/dev/full"));
        const std::string command = arguments.join(u' ').toStdString();
        EXPECT_EQ(run.status, 5) << command;
        // The system's reason follows, in the user's language.
        EXPECT_TRUE(
            run.err.startsWith(QStringLiteral("lumenrook-cli: cannot write to standard output: ")))
            << command << ": " << run.err.toStdString();
        // One line feed in all, and that one at the end, means exactly one complete line.
        EXPECT_EQ(run.err.count(u'\n'), 1) << command;
        EXPECT_TRUE(run.err.endsWith(u'\n')) << command;
    }
}

TEST_F(CliTest, HelpNamesTheExitStatusesAndTheDataFolder) {
    // The search has no NAME, which is an error with status 2 otherwise. Asking for help takes
    // precedence and ends with 0.
    const Finished run = Cli({QStringLiteral("search"), QStringLiteral("--help")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, QString());
    // The statuses are looked up with two spaces on either side, so that a digit inside other text
    // doesn't count as one.
    for (const char* text :
         {"search NAME", "refresh [LISTFILE]", "history [LISTFILE] [--days N|all]",
          "report [LISTFILE]", "--output FILE.html", "detail REALM NAME [--locale LOCALE]",
          "--format tsv|csv|json", "RFC 4180", "DATA/history.sqlite", "LUMENROOK_HOME",
          "LUMENROOK_SERVICE_ROOT", "  2  ", "  3  ", "  4  ", "  5  ", "  6  ", "  7  ",
          "  8  "}) {
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(text))) << text;
    }
    // Built from the same header cells as the output, so a renamed or added column must show up in
    // the help too.
    EXPECT_TRUE(run.out.contains(ListText::HeaderCells().join(QStringLiteral(", "))));
    EXPECT_TRUE(
        run.out.endsWith(QStringLiteral("Data folder of this run: %1/\n").arg(home_.path())));
}

}  // namespace
