/*
 * Runs lumenrook-cli detail as a child process against a sandbox service and checks the character
 * report it prints. One test reads the same character as text and as JSON, the text by the
 * positions of known lines and the JSON by the types of its members. The other makes the request
 * fail in several ways and expects the matching message on standard error. Both rely on the
 * settings file with the API key that SetUp saves before any child starts.
 */
#include "Sandbox.h"
#include "cli/ChildProcess.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <json/reader.h>

namespace {

// lumenrook-cli detail against the sandbox's answers.
class DetailCliTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The key is saved at once, because the
    // child reads its settings from the home folder and not from this process.
    void SetUp() override {
        ASSERT_GT(sandbox_.Start(0), 0) << sandbox_.Error();
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("DATA")));
        Settings settings;
        settings.apiKey = QStringLiteral("sandbox-key");
        ASSERT_TRUE(
            SettingsFile::Save(home_.filePath(QStringLiteral("DATA/Lumenrook.ini")), settings));
    }

    Finished Cli(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMENROOK_HOME"), home_.path());
        environment.insert(QStringLiteral("LUMENROOK_SERVICE_ROOT"), sandbox_.Root());
        return RunChild(QStringLiteral(LUMENROOK_CLI), arguments, environment);
    }

    QTemporaryDir home_;
    Sandbox sandbox_;
};

TEST_F(DetailCliTest, PrintsTheReportsTextsInTheWindowsReadingOrder) {
    const Finished run =
        Cli({QStringLiteral("detail"), QStringLiteral("가로나"), QStringLiteral("서리불꽃")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    QStringList lines = run.out.split(u'\n');
    // Text that ends its last line leaves one empty piece after the split. Taking it off checks
    // that and leaves only real lines.
    ASSERT_EQ(lines.takeLast(), QString()) << "every line ended";
    // Gives -1 for a text that no line equals in full. The comparisons below fail on that as well,
    // since each line must lie behind one found before it.
    const auto at = [&lines](const QString& text) { return lines.indexOf(text); };
    const auto realm = at(QStringLiteral("- 서버 \t\t\t: 가로나"));
    // Fatal because the lines after this one are read by index. It rejects both a missing line,
    // -1, and one at the very top, 0.
    ASSERT_GE(realm, 1) << "after the first line";
    EXPECT_EQ(lines[realm + 1], QStringLiteral("- 캐릭명 \t\t: 서리불꽃"));
    EXPECT_EQ(lines[realm + 2], QStringLiteral("- 레벨 \t\t\t: 110"));
    const auto stats = at(QStringLiteral("=========== 능력치 ==========="));
    const auto attack = at(QStringLiteral("============ 공격 ============"));
    const auto defence = at(QStringLiteral("============ 방어 ============"));
    EXPECT_EQ(stats, realm + 9) << "after the general block";
    EXPECT_GT(attack, stats);
    EXPECT_GT(defence, attack) << "the first column runs down before the second begins";
    // Searched by its beginning, since the rest of the line holds counts that the test doesn't
    // fix.
    const auto keystone = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("쐐기돌 클리어 : 2+: "));
    });
    ASSERT_NE(keystone, lines.end()) << run.out.toStdString();
    // The distance from the start turns the iterator into an index that can be compared with the
    // others.
    EXPECT_GT(keystone - lines.begin(), defence);
    const auto firstBoss = at(QStringLiteral("니센드라 :"));
    EXPECT_GT(firstBoss, keystone - lines.begin()) << "every raid's rows at the end";
    EXPECT_EQ(lines[firstBoss - 1], QStringLiteral(" 공찾   일반   영웅   신화"));

    EXPECT_FALSE(run.out.contains(u'\r')) << "line ends are the terminal's";

    const Finished json = Cli({QStringLiteral("detail"), QStringLiteral("가로나"),
                               QStringLiteral("서리불꽃"), QStringLiteral("--format=json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    Json::Value document;
    std::string errors;
    const std::string text = json.out.toStdString();
    // newCharReader hands its object to the caller, so the unique_ptr frees it. The reader gets
    // pointers into text, which therefore has to be a named string and not a temporary.
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &document, &errors));
    EXPECT_EQ(document["realm"].asString(), "가로나");
    EXPECT_EQ(document["name"].asString(), "서리불꽃");
    // Comparing with a Json::Value checks the type along with the value: the string "110" would
    // not be equal.
    EXPECT_EQ(document["level"], Json::Value(110));
    for (const char* name : {"race", "class", "spec", "battlegroup"}) {
        EXPECT_TRUE(document[name].isString() && !document[name].asString().empty()) << name;
    }
    for (const char* name :
         {"best_item_level", "equipped_item_level", "artifact_level", "achievement_points",
          "honorable_kills", "keystone_plus2", "keystone_plus15"}) {
        EXPECT_TRUE(document[name].isNumeric()) << name;
    }
    // The pattern must match the whole string: ten characters of date, T, eight of time and a
    // numeric offset, as in 2017-09-01T12:30:00+09:00. A time that ends in Z doesn't match.
    EXPECT_THAT(document["last_updated"].asString(),
                testing::MatchesRegex("[0-9-]{10}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2}"));
    // Both stat columns, every value a number.
    EXPECT_EQ(document["attributes"].size() + document["enhancements"].size(), 36u);
    for (const char* group : {"attributes", "enhancements"}) {
        for (const Json::Value& stat : document[group]) {
            EXPECT_TRUE(stat.isNumeric()) << group;
        }
    }
    EXPECT_TRUE(document["attributes"]["str"].isNumeric());
    EXPECT_TRUE(document["enhancements"]["crit_rating"].isNumeric());
    ASSERT_GE(document["talents"].size(), 1u);
    EXPECT_TRUE(document["talents"][0]["selected"].isBool());
    EXPECT_TRUE(document["talents"][0]["role"].isString());
    const Json::Value& raids = document["raids"];
    ASSERT_GE(raids.size(), 1u);
    // Links the two formats: the name of the first raid in the JSON must also stand as a line of
    // its own in the text, below the first line.
    EXPECT_GT(lines.indexOf(QString::fromStdString(raids[0]["name"].asString())), 0);
    const Json::Value& boss = raids[raids.size() - 1]["bosses"][0];
    EXPECT_TRUE(boss["name"].isString());
    for (const char* difficulty : {"lfr", "normal", "heroic", "mythic"}) {
        EXPECT_TRUE(boss[difficulty].isIntegral()) << difficulty;
    }
    // No value carries the window's padding or line ends.
    std::vector<const Json::Value*> values{&document};
    // Walks the whole document with a stack of its own instead of recursion. Each value is taken
    // off before its members are put on, and a string or number has no members, so the stack runs
    // empty. The pointers stay valid because the document isn't changed meanwhile.
    while (!values.empty()) {
        const Json::Value& value = *values.back();
        values.pop_back();
        if (value.isString()) {
            const QString string = QString::fromStdString(value.asString());
            EXPECT_EQ(string, string.trimmed());
            EXPECT_FALSE(string.contains(u'\t') || string.contains(u'\n')) << value.asString();
        }
        for (const Json::Value& member : value) {
            values.push_back(&member);
        }
    }
}

TEST_F(DetailCliTest, AFailureEndsWithTheRequestsOwnText) {
    struct Case {
        const char* name;
        // Without a value the sandbox answers as usual, and the failure comes from the unknown
        // character or the missing key.
        std::optional<SandboxFault> fault;
        bool withKey;
        const char* text;
    };
    const Case cases[] = {
        {"없는캐릭터", std::nullopt, true, "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다."},
        {"서리불꽃", std::nullopt, false, "유효한 API KEY가 필요합니다."},
        {"서리불꽃", SandboxFault{SandboxFaultKind::Nok, 200, 0}, true,
         "서버로 부터 NOT OK 응답을 수신했습니다."},
        {"서리불꽃", SandboxFault{SandboxFaultKind::AccountInactive, 200, 0}, true,
         "Account Inactivate"},
        {"서리불꽃", SandboxFault{SandboxFaultKind::MalformedJson, 0, 0}, true, "json 분석 실패"},
    };
    for (const Case& c : cases) {
        // Removes the fault of the case before, which would otherwise still be in place for this
        // one.
        sandbox_.ClearFaults();
        if (c.fault) {
            sandbox_.AddFault({SandboxFaultMatch::PathPart, "/api/", *c.fault});
        }
        // Written anew for each case, since the one without a key leaves an empty key in the file
        // and the cases after it need the key again.
        Settings settings;
        settings.apiKey = c.withKey ? QStringLiteral("sandbox-key") : QString();
        ASSERT_TRUE(
            SettingsFile::Save(home_.filePath(QStringLiteral("DATA/Lumenrook.ini")), settings));
        const Finished run =
            Cli({QStringLiteral("detail"), QStringLiteral("가로나"), QString::fromUtf8(c.name)});
        // All these failures share one status, so only the message tells them apart. Nothing may
        // have been printed to standard output by then.
        EXPECT_EQ(run.status, 7) << c.text;
        EXPECT_EQ(run.out, QString()) << c.text;
        EXPECT_EQ(run.err, QStringLiteral("lumenrook-cli: %1\n").arg(QString::fromUtf8(c.text)));
    }
}

}  // namespace
