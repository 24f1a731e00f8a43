/*
 * Runs the built lumenrook-cli as a child process against a sandbox service and checks what its
 * user sees: exit status, standard output and standard error. The fixture gives each test its own
 * sandbox and an empty data folder, and hands both to the child through environment variables. A
 * test whose request has to get past the key check must first call WriteKey; the runs for a
 * missing key and for bad arguments count on its absence. Tab-separated output is cut into records
 * so that single columns can be compared.
 */
#include "ChildProcess.h"
#include "Sandbox.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <json/reader.h>

namespace {

using testing::Each;
using testing::ElementsAre;

// lumenrook-cli guild against the sandbox's guilds.
class GuildCliTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so every test can rely on a started
    // sandbox and on the DATA folder that WriteKey saves into.
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("DATA")));
    }

    // Not part of SetUp, because a run without a stored key is itself a case under test. A failed
    // assertion leaves just this helper; the calling test goes on.
    void WriteKey() {
        Settings settings;
        settings.apiKey = QStringLiteral("sandbox-key");
        ASSERT_TRUE(
            SettingsFile::Save(home_.filePath(QStringLiteral("DATA/Lumenrook.ini")), settings));
    }

    // The list is taken by value because the subcommand is put in front of it: {"a", "b"} reaches
    // the child as guild a b. Both variables go into a copy of the system environment, so the test
    // process keeps its own.
    Finished Cli(QStringList arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
        environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"), sandbox_.Root());
        arguments.prepend(QStringLiteral("guild"));
        return RunChild(QStringLiteral(LUMENROOK_CLI), arguments, environment);
    }

    // The records of a tab-separated output, the header first.
    static std::vector<QStringList> Records(const QString& out) {
        std::vector<QStringList> records;
        // Splitting "a\nb\n" gives "a", "b" and an empty piece; takeLast removes that piece and
        // proves the last record was ended. Empty output is one empty piece and so gives no
        // records.
        QStringList lines = out.split(u'\n');
        EXPECT_EQ(lines.takeLast(), QString()) << "every record ended";
        for (const QString& line : lines) {
            records.push_back(line.split(u'\t'));
        }
        return records;
    }

    static QStringList Column(const std::vector<QStringList>& records, qsizetype column) {
        QStringList cells;
        // Starts at 1 to pass over the header. value() returns an empty string for a record that
        // is too short, so a missing cell shows up as empty instead of reading out of range.
        for (size_t record = 1; record < records.size(); ++record) {
            cells << records[record].value(column);
        }
        return cells;
    }

    QTemporaryDir home_;
    Sandbox sandbox_;
};

const char* const kDemoGuild = "은빛 여명";

TEST_F(GuildCliTest, TheDemoGuildAtLevel110IsTheDemoRoster) {
    WriteKey();
    const Finished run = Cli({QStringLiteral("아즈샤라"), QString::fromUtf8(kDemoGuild)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    const std::vector<QStringList> records = Records(run.out);
    ASSERT_EQ(records.size(), 21u) << run.out.toStdString();
    EXPECT_THAT(records[0], ElementsAre("rank", "level", "class", "race", "spec", "locale",
                                        "realm_slug", "realm", "name"));
    // No --min-level is given here and all members are 110; the next test passes --min-level 0 and
    // gets a level 8 character as well.
    EXPECT_THAT(Column(records, 1), Each(QStringLiteral("110")));
    const QStringList ranks = Column(records, 0);
    // Ranks are compared as text, which matches number order while they have one digit; "10" would
    // sort before "2".
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end())) << "highest rank first";
    EXPECT_EQ(ranks.front(), QStringLiteral("0"));
    EXPECT_EQ(records[1], QStringList({"0", "110", "전사", "오크", "방어", "ko_KR", "아즈샤라",
                                       "아즈샤라", "강철방벽"}));

    // The same members as watch list lines are the demo's own list, line for line.
    const Finished list = Cli({QStringLiteral("아즈샤라"), QString::fromUtf8(kDemoGuild),
                               QStringLiteral("--format"), QStringLiteral("list")});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    QFile roster(QDir(Sandbox::BuiltInDataDir()).filePath(QStringLiteral("roster.txt")));
    ASSERT_TRUE(roster.open(QIODevice::ReadOnly));
    QStringList expected = QString::fromUtf8(roster.readAll()).split(QStringLiteral("\r\n"));
    QStringList printed = list.out.split(QStringLiteral("\r\n"));
    // Twenty lines ended by CRLF split into 21 pieces, the last one empty. Sorting both lists
    // afterwards takes the order of the lines out of the comparison.
    EXPECT_EQ(printed.size(), 21) << "CRLF after every line";
    expected.sort();
    printed.sort();
    EXPECT_EQ(printed, expected);
}

TEST_F(GuildCliTest, RanksLevelsAndTheOtherFormats) {
    WriteKey();
    const Finished csv = Cli({QStringLiteral("azshara"), QString::fromUtf8(kDemoGuild),
                              QStringLiteral("--ranks=6-9"), QStringLiteral("--min-level"),
                              QStringLiteral("0"), QStringLiteral("--format=csv")});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    QStringList lines = csv.out.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString());
    // The header and eleven members of ranks 6 to 9.
    ASSERT_EQ(lines.size(), 12) << csv.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("rank,level,class,race,spec,locale,realm_slug,realm,name"));
    EXPECT_EQ(lines.last(), QStringLiteral("9,8,드루이드,타우렌,,ko_KR,아즈샤라,아즈샤라,아기곰"))
        << "lowest rank, then lowest level, last; no specialisation yet";

    const Finished json =
        Cli({QStringLiteral("Sanguino"), QStringLiteral("Hermandad del Ñandú"),
             QStringLiteral("--locale"), QStringLiteral("es_ES"), QStringLiteral("--min-level"),
             QStringLiteral("0"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    Json::Value document;
    const std::string text = json.out.toStdString();
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &document, nullptr));
    EXPECT_EQ(document["guild"], "Hermandad del Ñandú");
    EXPECT_EQ(document["realm"], "Sanguino");
    EXPECT_EQ(document["locale"], "es_ES");
    const Json::Value& members = document["members"];
    ASSERT_EQ(members.size(), 12u);
    std::map<std::string, Json::Value> byName;
    for (const Json::Value& member : members) {
        byName[member["name"].asString()] = member;
    }
    // JSON carries rank and level as numbers, not as the text of the other formats: the string "0"
    // would not equal 0.
    EXPECT_EQ(byName["Dëdÿ"]["rank"], 0);
    EXPECT_EQ(byName["Dëdÿ"]["level"], 110);
    EXPECT_EQ(byName["Dëdÿ"]["realm_slug"], "Sanguino") << "the realm as it was asked for";
    EXPECT_EQ(byName["Ñandú"]["realm"], "Zul'jin") << "a connected realm";
    EXPECT_EQ(byName["Ñandú"]["realm_slug"], "Zul'jin");
    EXPECT_TRUE(byName["Mårten"]["spec"].isNull());
    EXPECT_EQ(byName["Ἀχιλλεύς"]["class"], "전사");
    EXPECT_EQ(byName["Светозар"]["spec"], "Protection");
}

TEST_F(GuildCliTest, AFailedRequestPrintsItsTextAndNothingElse) {
    const Finished noKey = Cli({QStringLiteral("아즈샤라"), QString::fromUtf8(kDemoGuild)});
    EXPECT_EQ(noKey.status, 7);
    EXPECT_EQ(noKey.err, QStringLiteral("lumenrook-cli: 유효한 API KEY가 필요합니다.\n"));
    EXPECT_EQ(noKey.out, QString());

    WriteKey();
    for (const char* format : {"tsv", "json", "list"}) {
        const Finished missing = Cli({QStringLiteral("아즈샤라"), QStringLiteral("없는 길드"),
                                      QStringLiteral("--format"), QString::fromUtf8(format)});
        EXPECT_EQ(missing.status, 7) << format;
        EXPECT_EQ(missing.err, QStringLiteral("lumenrook-cli: Guild not found.\n")) << format;
        EXPECT_EQ(missing.out, QString()) << format;
    }
}

TEST_F(GuildCliTest, BadArgumentsAreUsageErrors) {
    // WriteKey is not called: a well-formed command would end with 7 for want of a key, so status
    // 2 shows that the arguments are judged first. The rank cases are a range running backwards,
    // an end above 9 and a third part.
    const std::vector<std::pair<QStringList, const char*>> cases{
        {{QStringLiteral("아즈샤라")}, "guild needs a REALM and a GUILD name"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, "unexpected argument"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--ranks"),
          QStringLiteral("5-2")},
         "--ranks needs A-B"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--ranks=0-10")},
         "--ranks needs A-B"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--ranks=1-2-3")},
         "--ranks needs A-B"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--min-level=x")},
         "--min-level needs a whole number"},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("--format=xml")},
         "unknown format 'xml' (tsv, csv, json or list)"},
    };
    for (const auto& [arguments, text] : cases) {
        const Finished run = Cli(arguments);
        EXPECT_EQ(run.status, 2) << text;
        EXPECT_THAT(run.err.toStdString(), testing::HasSubstr(text));
        EXPECT_EQ(run.out, QString());
    }
    // Cli would put guild in front, so this run is put together by hand. The list format works for
    // guild, as the first test shows; here the subcommand is what rules it out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
    const Finished search =
        RunChild(QStringLiteral(LUMENROOK_CLI),
                 {QStringLiteral("search"), QStringLiteral("가"), QStringLiteral("--format=list")},
                 environment);
    EXPECT_EQ(search.status, 2);
    EXPECT_THAT(search.err.toStdString(), testing::HasSubstr("--format list is for guild only"));
}

}  // namespace
