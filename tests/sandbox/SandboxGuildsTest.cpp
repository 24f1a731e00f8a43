/*
 * Asks a running Sandbox for guild documents over HTTP and compares the answers with the data the
 * sandbox serves from. SetUp starts the server and loads the built-in data a second time into a
 * SandboxData, so a guild member can be looked up as the character it ought to be. Guild builds
 * the address, insists on status 200 and parses the answer; tests that expect a refusal or compare
 * raw bytes call Get themselves.
 */
#include "Sandbox.h"
#include "SandboxData.h"

#include "support/TempHome.h"
#include "watch/WatchListFile.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gmock/gmock.h>
#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>

#include <set>

namespace {

using testing::HasSubstr;

// Escapes the UTF-8 bytes of a name for use as one path segment: a blank becomes %20, and a slash
// would become %2F and not start a new segment.
std::string Encoded(const char* text) {
    return QUrl::toPercentEncoding(QString::fromUtf8(text)).toStdString();
}

// The guilds of the sandbox over HTTP, as the service answered them.
class SandboxGuildsTest : public testing::Test {
protected:
    void SetUp() override {
        port_ = sandbox_.Start();
        // A fatal failure in SetUp keeps the test body from running, so no test sends requests to
        // port -1.
        ASSERT_GT(port_, 0) << sandbox_.Error();
        std::string error;
        ASSERT_TRUE(data_.Load(Sandbox::BuiltInDataDir(), error)) << error;
    }

    httplib::Result Get(const std::string& path) const {
        httplib::Client client("127.0.0.1", port_);
        // Names arrive here already percent-encoded, so the client has to send the path as it
        // stands.
        client.set_url_encode(false);
        return client.Get(path);
    }

    // The guild's answer, parsed; its status must be 200.
    Json::Value Guild(const char* region, const char* realm, const char* guild,
                      const char* query = "fields=members&locale=ko_KR&apikey=k") const {
        const httplib::Result answer = Get("/api/" + std::string(region) + "/wow/guild/" +
                                           Encoded(realm) + "/" + Encoded(guild) + "?" + query);
        // ASSERT macros need a void function, so failures are recorded with EXPECT. A request that
        // got no answer returns a null value before anything is read through the empty result.
        EXPECT_TRUE(answer);
        if (!answer) {
            return {};
        }
        EXPECT_EQ(answer->status, 200) << answer->body;
        Json::Value root;
        Json::CharReaderBuilder builder;
        // Text after the end of the document counts as an error too.
        builder["failIfExtra"] = true;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        EXPECT_TRUE(reader->parse(answer->body.data(), answer->body.data() + answer->body.size(),
                                  &root, nullptr));
        return root;
    }

    Sandbox sandbox_;
    SandboxData data_;
    int port_ = -1;
};

TEST_F(SandboxGuildsTest, TheDemoGuildHoldsTheRosterAndADozenBelowIt) {
    const Json::Value guild = Guild("kr", "아즈샤라", "은빛 여명");
    EXPECT_EQ(guild["name"], "은빛 여명");
    EXPECT_EQ(guild["realm"], "아즈샤라");
    // The 20 characters of the roster and 12 below level 110.
    ASSERT_EQ(guild["members"].size(), 32u);

    TempHome home;
    ListLineModel lines;
    CharacterList list;
    ASSERT_TRUE(WatchListFile::LoadWatchList(
        QDir(Sandbox::BuiltInDataDir()).filePath(QStringLiteral("roster.txt")), lines, list));
    std::set<std::pair<QString, QString>> roster;
    for (const CharacterRow& row : list.Rows()) {
        roster.emplace(row.realmName, row.characterName);
    }
    std::set<std::pair<QString, QString>> atTop;
    // A smaller number is a higher rank. Both start at the end they move away from: the maximum
    // over the level 110 members grows from 0, the minimum over the others falls from 9.
    int lowestTopRank = 0;
    int highestOtherRank = 9;
    for (const Json::Value& member : guild["members"]) {
        const Json::Value& character = member["character"];
        const std::string where = character["name"].asString();
        EXPECT_EQ(character["guild"], "은빛 여명") << where;
        EXPECT_EQ(character["guildRealm"], "아즈샤라") << where;
        if (character["level"].asInt() < 110) {
            highestOtherRank = std::min(highestOtherRank, member["rank"].asInt());
            // Compares two truth values, so a level 9 member with a spec fails just as a level 10
            // member without one does.
            EXPECT_EQ(character.isMember("spec"), character["level"].asInt() >= 10) << where;
            continue;
        }
        lowestTopRank = std::max(lowestTopRank, member["rank"].asInt());
        // As the population serves the character itself.
        const SandboxData::Realm* realm = data_.FindRealm("kr", character["realm"].asString());
        ASSERT_NE(realm, nullptr) << where;
        const SandboxData::Character* own = data_.FindCharacter(*realm, where);
        ASSERT_NE(own, nullptr) << where;
        EXPECT_EQ(character["class"], own->entry["class"]) << where;
        EXPECT_EQ(character["race"], own->entry["race"]) << where;
        EXPECT_EQ(character["spec"]["order"], own->entry["spec"]) << where;
        // The answer writes a realm name with a blank where the roster has a hyphen, so it is put
        // in the roster's form before the sets are compared.
        QString realmName = QString::fromStdString(character["realm"].asString());
        atTop.emplace(realmName.replace(u' ', u'-'), QString::fromStdString(where));
    }
    // Equal sets rule out both a roster character the guild lacks and a level 110 member the
    // roster lacks.
    EXPECT_EQ(atTop, roster);
    EXPECT_LT(lowestTopRank, highestOtherRank) << "those below 110 hold the lower ranks";
}

TEST_F(SandboxGuildsTest, AGuildWithNamesOutsideHangulAndAscii) {
    const Json::Value guild =
        Guild("eu", "Sanguino", "hermandad del ñandú", "fields=members&locale=es_ES&apikey=k");
    EXPECT_EQ(guild["name"], "Hermandad del Ñandú") << "names compare regardless of case";
    std::set<std::string> realms;
    int outside = 0;
    for (const Json::Value& member : guild["members"]) {
        const QString name = QString::fromStdString(member["character"]["name"].asString());
        // Counts a name once if it holds at least one UTF-16 unit above ASCII and outside the
        // Hangul syllables U+AC00 to U+D7A3.
        outside += std::any_of(name.begin(), name.end(),
                               [](QChar c) {
                                   return c.unicode() > 0x7f &&
                                          (c.unicode() < 0xac00 || c.unicode() > 0xd7a3);
                               })
                       ? 1
                       : 0;
        realms.insert(member["character"]["realm"].asString());
        if (member["character"].isMember("spec")) {
            EXPECT_THAT(member["character"]["spec"]["name"].asString(),
                        testing::MatchesRegex("[A-Za-z ]+"))
                << "in the language of the locale";
        }
    }
    EXPECT_EQ(outside, 12);
    EXPECT_EQ(realms, (std::set<std::string>{"Sanguino", "Shen'dralar", "Uldum", "Zul'jin"}));
}

TEST_F(SandboxGuildsTest, ARecordedGuildIsServedAsItWasSent) {
    QFile recorded(QDir(Sandbox::BuiltInDataDir())
                       .filePath(QStringLiteral(
                           "../realdata/guild/guild-members-eu-archimonde-2016-legion.json")));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const std::string sent = recorded.readAll().toStdString();
    // The realm is found by its slug and by its displayed name, and the guild although its letters
    // differ in case.
    for (const char* realm : {"archimonde", "Archimonde"}) {
        const httplib::Result answer = Get("/api/eu/wow/guild/" + std::string(realm) + "/" +
                                           Encoded("zeratoR tv") + "?fields=members&apikey=k");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole documents.
        EXPECT_TRUE(answer->body == sent) << realm;
    }
    // The guild name alone is not enough: under another realm the same name is not found.
    const httplib::Result elsewhere =
        Get("/api/eu/wow/guild/sanguino/" + Encoded("ZeratoR TV") + "?fields=members&apikey=k");
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->status, 404);
}

TEST_F(SandboxGuildsTest, AnswersAndRefusalsAsTheServiceGaveThem) {
    // This request has a key but no fields parameter, and it names the realm by its slug, not its
    // Korean name.
    EXPECT_FALSE(Guild("kr", "azshara", "은빛 여명", "locale=ko_KR&apikey=k").isMember("members"))
        << "members only when asked for";
    struct Case {
        std::string path;
        int status;
        const char* body;
    };
    const std::string demo = Encoded("은빛 여명");
    for (const Case& c : std::vector<Case>{
             {"/api/kr/wow/guild/azshara/" + Encoded("없는 길드") + "?fields=members&apikey=k", 404,
              R"({"status":"nok", "reason": "Guild not found."})"},
             {"/api/kr/wow/guild/" + Encoded("없는서버") + "/" + demo + "?apikey=k", 404,
              R"({"status":"nok", "reason": "Realm not found."})"},
             {"/api/kr/wow/guild/azshara/" + demo + "?fields=members", 403, "Account Inactive"},
         }) {
        SCOPED_TRACE(c.path);
        const httplib::Result answer = Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_THAT(answer->body, HasSubstr(c.body));
    }
    // The rule holds the plain name while the request carries it percent-encoded, so matching has
    // to happen on the decoded name.
    sandbox_.AddFault({SandboxFaultMatch::CharacterName, "은빛 여명", {SandboxFaultKind::Nok}});
    const httplib::Result faulted =
        Get("/api/kr/wow/guild/azshara/" + demo + "?fields=members&apikey=k");
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 404) << "a name rule matches a guild's name";
}

}  // namespace
