/*
 * Runs the Sandbox, a local HTTP server, and checks what clients get from it: character pages,
 * JSON documents, realm lists, pictures and the faults a test switches on. The fixture starts a
 * server for each test, and Population reads the data files, so expected values are looked up and
 * not written out. A test usually takes the normal answer first, adds a fault rule and compares
 * the two. Requests go to port_, so a test that stops the server and goes on has to start it again
 * and keep the port. GetPartly and ExchangeRaw serve where a plain Get shows too little:
 * broken-off bodies and bare connections.
 */
#include "Sandbox.h"

#include "model/CharacterRow.h"
#include "raid/BossTable.h"
#include "service/ReferenceTables.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <gmock/gmock.h>
#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

// True when the whole text is one JSON document. Blanks and line feeds after it are accepted,
// other text is not; the test of endless bodies relies on both.
bool ParsesAsJson(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
}

// A file that cannot be opened or parsed is recorded as a failure, and the caller goes on with
// whatever value was read, possibly null.
Json::Value ReadJson(const char* name) {
    QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/sandbox/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    Json::Value root;
    EXPECT_TRUE(ParsesAsJson(file.readAll().toStdString(), root)) << name;
    return root;
}

// What the program does to a realm or character name before it enters an address.
std::string Encoded(const std::string& text) {
    // Letters, digits and the marks - . _ ~ stay, every other UTF-8 byte is escaped: "a/b" becomes
    // "a%2Fb", so a slash in a name does not split the path.
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// The built-in population as the test reads it from the data files, to pick characters by
// what they are rather than by name.
class Population {
public:
    Population()
        : characters_(ReadJson("characters.json")["characters"]),
          realms_(ReadJson("realms.json")),
          tables_(ReadJson("tables.json")) {}

    // Goes through the characters in file order, so the same condition picks the same one each
    // time. The reference points into this object. With no match the test is marked as failed and
    // the first character stands in, so that callers still have something to refer to.
    const Json::Value& First(const std::function<bool(const Json::Value&)>& wanted) const {
        for (const Json::Value& character : characters_) {
            if (wanted(character)) {
                return character;
            }
        }
        ADD_FAILURE() << "the population has no such character";
        return characters_[0];
    }

    const Json::Value& Characters() const { return characters_; }
    const Json::Value& Realms(const char* region) const { return realms_[region]; }

    // A character stores the slug of its realm, while the page address and the document use the
    // displayed name. The slug is looked up within the character's own region; an unknown one
    // fails the test and gives an empty name.
    std::string RealmName(const Json::Value& character) const {
        for (const Json::Value& realm : realms_[character["region"].asString()]) {
            if (realm["slug"] == character["realm"]) {
                return realm["name"].asString();
            }
        }
        ADD_FAILURE() << "no realm " << character["realm"].asString();
        return {};
    }

    // Classes are keyed by their id written as text, and the character's spec is an index into the
    // list of that class.
    std::string SpecName(const Json::Value& character) const {
        return tables_["classes"][std::to_string(character["class"].asInt())]["specs"]
                      [character["spec"].asUInt()]["name"]
                          .asString();
    }

    // Kills per boss id, as the page and the document both have to give them.
    BossKills Kills(const Json::Value& character, int bossId) const {
        const Json::Value& kills = character["kills"][std::to_string(bossId)];
        // A boss missing from the data was never killed, which the page and the document show as
        // zeros and not as unknown.
        if (kills.isNull()) {
            return BossKills{0, 0, 0, 0};
        }
        // The order is raid finder, normal, heroic, mythic, as in the counts read from the
        // document further down.
        return BossKills{kills[0].asInt(), kills[1].asInt(), kills[2].asInt(), kills[3].asInt()};
    }

    // Turns a boss name of the program's table into the id the data files use. An unknown name
    // fails the test and gives 0.
    int BossId(const std::string& name) const {
        for (const Json::Value& raid : tables_["raids"]) {
            for (const Json::Value& boss : raid["bosses"]) {
                if (boss["name"].asString() == name) {
                    return boss["id"].asInt();
                }
            }
        }
        ADD_FAILURE() << "no boss " << name;
        return 0;
    }

private:
    // The lookups above are const, so a key that does not exist reads as null and is not added to
    // the data.
    Json::Value characters_;
    Json::Value realms_;
    Json::Value tables_;
};

class SandboxTest : public testing::Test {
protected:
    void SetUp() override {
        port_ = sandbox_.Start();
        // Being fatal, this keeps the test body from running against a server that did not start.
        ASSERT_GT(port_, 0) << sandbox_.Error();
    }

    // Makes a new client per call, so requests share no connection. The read time-out decides who
    // gives up first in the fault tests: a short one lets the client end a silent transfer, a long
    // one leaves that to the server.
    httplib::Client Client(int readTimeoutMs = 5000) const {
        httplib::Client client("127.0.0.1", port_);
        // The path builders below have already percent-encoded the names.
        client.set_url_encode(false);
        client.set_read_timeout(std::chrono::milliseconds(readTimeoutMs));
        return client;
    }

    httplib::Result Get(const std::string& path) const { return Client().Get(path); }

    // Takes the realm's displayed name, unlike ProfilePath, which takes the slug from the
    // character's data. Both names are given plain and encoded here.
    std::string PagePath(const std::string& realm, const std::string& name) const {
        return "/site/kr/wow/ko/character/" + Encoded(realm) + "/" + Encoded(name) + "/advanced";
    }

    // An empty key still leaves "apikey=" in the address, which is one of the cases the server has
    // to refuse.
    std::string ProfilePath(const Json::Value& character, const std::string& fields,
                            const std::string& key = "key") const {
        return "/api/" + character["region"].asString() + "/wow/character/" +
               Encoded(character["realm"].asString()) + "/" +
               Encoded(character["name"].asString()) + "?fields=" + fields +
               "&locale=ko_KR&apikey=" + key;
    }

    Sandbox sandbox_;
    Population population_;
    int port_ = -1;
};

bool IsKoreanAt(const Json::Value& character, int level) {
    return character["region"] == "kr" && character["level"] == level;
}

TEST_F(SandboxTest, ProfilePageHoldsEveryMarkerThePageReaderUses) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return IsKoreanAt(c, 110); });
    const httplib::Result page =
        Get(PagePath(population_.RealmName(character), character["name"].asString()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string& text = page->body;

    const std::string lastUpdate = ReadJson("page-markers.json")["lastUpdate"].asString();
    const size_t updateAt = text.find(lastUpdate);
    ASSERT_NE(updateAt, std::string::npos);
    const size_t lineEnd = text.find('\n', updateAt);
    // A line feed right behind the marker would mean an empty date, and then both sides would be
    // equal.
    EXPECT_GT(lineEnd, updateAt + lastUpdate.size()) << "a date text before the line feed";

    EXPECT_THAT(text, HasSubstr("<span class=\"level\"><strong>110</strong>"));
    const QString race = ReferenceTables::RaceName(character["race"].asUInt());
    const QString kind = ReferenceTables::ClassName(character["class"].asUInt());
    EXPECT_THAT(text, HasSubstr("class=\"race\">" + race.toStdString() + "</a>"));
    EXPECT_THAT(text, HasSubstr("class=\"spec tip\">" + population_.SpecName(character) + "</a>"));
    EXPECT_THAT(text, HasSubstr("class=\"class\">" + kind.toStdString() + "</a>"));
    // Tab-indented lines without a blank before the key, so the value read is " <digits>".
    EXPECT_THAT(text, HasSubstr("\n\t\t\"averageItemLevelEquipped\": " +
                                std::to_string(character["averageItemLevelEquipped"].asInt()) +
                                ",\n\t\t\"averageItemLevelBest\": " +
                                std::to_string(character["averageItemLevel"].asInt()) + ",\n"));

    // The program's own kill reader finds every boss of its table with the character's kills.
    CharacterRow row;
    // The row starts with its kills unknown (-1), so a boss the reader misses cannot pass for one
    // with zero kills.
    BossTable::ReadKillCounts(QString::fromStdString(text), row);
    for (int boss = 0; boss < BossTable::kBossCount; ++boss) {
        // Table and data files number the bosses differently, so the searched name is the link
        // between them.
        const char* name = BossTable::kBosses[static_cast<size_t>(boss)].searchedName;
        EXPECT_EQ(KillsAt(row, boss), population_.Kills(character, population_.BossId(name)))
            << name;
    }
}

TEST_F(SandboxTest, UnknownCharacterOrRealmGetsTheErrorPage) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return IsKoreanAt(c, 110); });
    // A known realm with an unknown character, then an unknown realm with a known character.
    for (const std::string& path : {PagePath(population_.RealmName(character), "NoSuchCharacter"),
                                    PagePath("NoSuchRealm", character["name"].asString())}) {
        const httplib::Result page = Get(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 404);
        const size_t marker = page->body.find("server-error");
        EXPECT_NE(marker, std::string::npos);
        EXPECT_GT(marker, 0u) << "the page reader ignores the marker at index 0";
    }
}

TEST_F(SandboxTest, ProfileDocumentHoldsOnlyTheAskedGroups) {
    // The later checks need both extra conditions: keystone criteria to look up among the
    // achievements, and no item at index 15, so that the document has to leave out offHand.
    const Json::Value& character = population_.First([](const Json::Value& c) {
        return IsKoreanAt(c, 110) && c.isMember("keystone") && c["itemLevels"][15].isNull();
    });
    const std::vector<std::string> groups{"items", "talents", "stats", "progression",
                                          "achievements"};
    for (const std::string fields : {"items", "items,achievements", "items,talents,progression",
                                     "items,talents,stats,progression,achievements"}) {
        SCOPED_TRACE(fields);
        const httplib::Result answer = Get(ProfilePath(character, fields));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        Json::Value document;
        ASSERT_TRUE(ParsesAsJson(answer->body, document));
        for (const char* member : {"name", "realm", "battlegroup", "thumbnail"}) {
            EXPECT_TRUE(document[member].isString()) << member;
        }
        for (const char* member :
             {"level", "class", "race", "achievementPoints", "totalHonorableKills"}) {
            EXPECT_TRUE(document[member].isInt()) << member;
        }
        // A present-day time has ten digits in seconds and thirteen in milliseconds: 1488766802
        // would fail this bound, 1488766802000 passes.
        EXPECT_GT(document["lastModified"].asInt64(), 999'999'999'999) << "milliseconds";
        EXPECT_EQ(document["name"], character["name"]);
        EXPECT_EQ(document["realm"].asString(), population_.RealmName(character));
        EXPECT_THAT(document["thumbnail"].asString(), HasSubstr("avatar.jpg"));
        for (const std::string& group : groups) {
            // The commas put around both sides make this a match of whole names: ",items," is
            // found in ",items,achievements,", while a group whose name is merely part of another
            // would not be.
            const bool asked = ("," + fields + ",").find("," + group + ",") != std::string::npos;
            // Checks both directions: a group asked for has to be there, and one not asked for has
            // to be absent.
            EXPECT_EQ(document.isMember(group), asked) << group;
        }
    }

    const httplib::Result answer = Get(ProfilePath(character, "items,talents,achievements"));
    ASSERT_TRUE(answer);
    Json::Value document;
    ASSERT_TRUE(ParsesAsJson(answer->body, document));
    EXPECT_FALSE(document["items"].isMember("offHand")) << "a two-handed weapon";
    EXPECT_EQ(document["items"]["head"]["itemLevel"], character["itemLevels"][0]);
    int selected = 0;
    for (const Json::Value& talent : document["talents"]) {
        selected += talent["selected"].asBool() ? 1 : 0;
    }
    EXPECT_EQ(selected, 1);
    const Json::Value& achievements = document["achievements"];
    // The two lists run side by side: the quantity at index i belongs to the criterion at index i,
    // so they need the same length before they are read together.
    ASSERT_EQ(achievements["criteria"].size(), achievements["criteriaQuantity"].size());
    // The keys are criterion ids written as text, hence the conversion before the comparison. The
    // flag catches an id the document leaves out, for which the inner loop compares nothing.
    for (const std::string& id : character["keystone"].getMemberNames()) {
        bool found = false;
        for (Json::ArrayIndex i = 0; i < achievements["criteria"].size(); ++i) {
            if (achievements["criteria"][i].asInt() == std::stoi(id)) {
                found = true;
                EXPECT_EQ(achievements["criteriaQuantity"][i], character["keystone"][id]) << id;
            }
        }
        EXPECT_TRUE(found) << id;
    }
}

TEST_F(SandboxTest, PageAndDocumentGiveTheSameKills) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return IsKoreanAt(c, 110); });
    const httplib::Result page =
        Get(PagePath(population_.RealmName(character), character["name"].asString()));
    const httplib::Result answer = Get(ProfilePath(character, "items,talents,progression"));
    ASSERT_TRUE(page && answer);
    CharacterRow row;
    // Here the page is read by the program's own reader and the document by hand, so the two forms
    // are compared with each other and not with the data files.
    BossTable::ReadKillCounts(QString::fromStdString(page->body), row);
    Json::Value document;
    ASSERT_TRUE(ParsesAsJson(answer->body, document));
    int legionBosses = 0;
    for (const Json::Value& raid : document["progression"]["raids"]) {
        const int id = raid["id"].asInt();
        // Other raids in the document are skipped. The counter runs on over these three and is
        // also the index into the boss table, so raids or bosses in another order would compare
        // the wrong pairs.
        if (id != 8026 && id != 8025 && id != 8440) {
            continue;
        }
        for (const Json::Value& boss : raid["bosses"]) {
            const BossKills fromDocument{boss["lfrKills"].asInt(), boss["normalKills"].asInt(),
                                         boss["heroicKills"].asInt(), boss["mythicKills"].asInt()};
            EXPECT_EQ(KillsAt(row, legionBosses), fromDocument) << boss["name"].asString();
            ++legionBosses;
        }
    }
    // Without this count a document that lacks these raids would pass, as the loop would have
    // compared nothing.
    EXPECT_EQ(legionBosses, BossTable::kBossCount) << "raids in the order of the boss table";
}

TEST_F(SandboxTest, WebApiRefusesMissingKeysAndUnknownCharacters) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return c["region"] == "us"; });
    struct Case {
        std::string path;
        int status;
        const char* member;
        const char* value;
    };
    // This address has no apikey parameter at all, next to the cases where it is present but
    // empty.
    const std::string missingKey = "/api/us/wow/character/" + character["realm"].asString() + "/" +
                                   character["name"].asString() + "?fields=items";
    for (const Case& c : std::vector<Case>{
             {ProfilePath(character, "items", ""), 403, "detail", "Account Inactive"},
             {missingKey, 403, "detail", "Account Inactive"},
             {"/api/us/wow/realm/status?locale=en_US&apikey=", 403, "detail", "Account Inactive"},
             {"/api/us/wow/character/" + character["realm"].asString() +
                  "/NoSuchCharacter?fields=items&locale=en_US&apikey=key",
              404, "status", "nok"},
         }) {
        SCOPED_TRACE(c.path);
        const httplib::Result answer = Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        Json::Value document;
        ASSERT_TRUE(ParsesAsJson(answer->body, document));
        // A refused key is explained in "detail", an unknown character in "status", so each case
        // names the member to look at.
        EXPECT_EQ(document[c.member], c.value);
    }
}

TEST_F(SandboxTest, RealmStatusListsTheKoreanRealmsAndOtherRegions) {
    const httplib::Result answer = Get("/api/kr/wow/realm/status?locale=ko_KR&apikey=key");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    Json::Value document;
    ASSERT_TRUE(ParsesAsJson(answer->body, document));
    const Json::Value& realms = document["realms"];
    // Together with the search for each table realm below, the equal count leaves no room for a
    // realm the table does not have, as long as the table holds no name twice.
    ASSERT_EQ(realms.size(), static_cast<Json::ArrayIndex>(ReferenceTables::kKoreanRealmCount));
    std::set<std::string> names;
    for (const Json::Value& realm : realms) {
        for (const char* member :
             {"type", "population", "name", "slug", "battlegroup", "locale", "timezone"}) {
            EXPECT_TRUE(realm[member].isString()) << member;
        }
        EXPECT_TRUE(realm["queue"].isBool());
        EXPECT_TRUE(realm["status"].isBool());
        EXPECT_GE(realm["connected_realms"].size(), 1u);
        EXPECT_EQ(realm["locale"], "ko_KR");
        names.insert(realm["name"].asString());
        // The realm with a blank in its name has a hyphen in its slug, so the two forms cannot be
        // made from each other by encoding alone.
        if (realm["name"] == ReferenceTables::kBurningLegionSpaceName) {
            EXPECT_EQ(realm["slug"], "burning-legion");
        }
    }
    // Realm lists write the one realm with a blank where the search's table has a hyphen.
    for (const ReferenceTables::KoreanRealm& realm : ReferenceTables::kKoreanRealms) {
        // One side is made a std::string so that the characters are compared and not two pointers.
        const std::string name =
            realm.name == std::string(ReferenceTables::kBurningLegionHyphenName)
                ? ReferenceTables::kBurningLegionSpaceName
                : realm.name;
        EXPECT_TRUE(names.contains(name)) << name;
    }

    for (const char* region : {"us", "eu", "tw", "cn"}) {
        const httplib::Result other =
            Get("/api/" + std::string(region) + "/wow/realm/status?locale=en_US&apikey=key");
        ASSERT_TRUE(other);
        Json::Value list;
        ASSERT_TRUE(ParsesAsJson(other->body, list));
        EXPECT_GE(list["realms"].size(), 2u) << region;
    }
}

TEST_F(SandboxTest, PopulationServesTheSearchScenarios) {
    // A name on three Korean realms at level 110 and on a fourth at level 100, found through
    // the realm names the search sends (with the hyphen form of the one realm with a blank).
    std::map<std::string, int> realmsPerName;
    // Counts on how many Korean realms each name occurs; the most frequent one is the shared name
    // the search is tried with.
    for (const Json::Value& character : population_.Characters()) {
        if (character["region"] == "kr") {
            ++realmsPerName[character["name"].asString()];
        }
    }
    const auto shared =
        std::max_element(realmsPerName.begin(), realmsPerName.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::string levelMarker = "<span class=\"level\"><strong>";
    std::multiset<std::string> levels;
    for (const ReferenceTables::KoreanRealm& realm : ReferenceTables::kKoreanRealms) {
        const httplib::Result page = Get(PagePath(realm.name, shared->first));
        ASSERT_TRUE(page);
        // Realms without a character of that name answer with another status and are passed over,
        // as in a real search.
        if (page->status == 200) {
            // Takes the text from the end of the marker to the next "<": "...<strong>110</strong>"
            // gives "110".
            const size_t at = page->body.find(levelMarker) + levelMarker.size();
            levels.insert(page->body.substr(at, page->body.find('<', at) - at));
        }
    }
    // A multiset keeps the three equal levels apart; a plain set would fold them into one and hide
    // a missing character.
    EXPECT_EQ(levels, (std::multiset<std::string>{"100", "110", "110", "110"}));

    std::set<int> classes;
    std::set<std::string> regions;
    for (const Json::Value& character : population_.Characters()) {
        classes.insert(character["class"].asInt());
        regions.insert(character["region"].asString());
    }
    EXPECT_EQ(classes.size(), 12u);
    EXPECT_TRUE(regions.contains("us") && regions.contains("eu"));
}

TEST_F(SandboxTest, EncodedNamesWithBlankOrSlashArriveIntact) {
    // A blank has to survive the encoding, and a slash must not be taken for the end of the name.
    for (const char separator : {' ', '/'}) {
        const Json::Value& character = population_.First([separator](const Json::Value& c) {
            return c["region"] == "kr" && c["name"].asString().find(separator) != std::string::npos;
        });
        const std::string name = character["name"].asString();
        const std::string realm = population_.RealmName(character);
        SCOPED_TRACE(name);
        // Leaves just this round's two requests in the log, so that index 0 is the page and index
        // 1 the document.
        sandbox_.ClearRequests();

        const httplib::Result page = Get(PagePath(realm, name));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        const httplib::Result answer = Get(ProfilePath(character, "items"));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        Json::Value document;
        ASSERT_TRUE(ParsesAsJson(answer->body, document));
        EXPECT_EQ(document["name"].asString(), name);

        const std::vector<SandboxRequest> log = sandbox_.Requests();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].method, "GET");
        // The log holds the path decoded, so a name with a slash reads as it was before encoding.
        EXPECT_EQ(log[0].path, "/site/kr/wow/ko/character/" + realm + "/" + name + "/advanced");
        EXPECT_EQ(log[1].query, "fields=items&locale=ko_KR&apikey=key");
    }
}

TEST_F(SandboxTest, FaultsReplaceTheAnswer) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return IsKoreanAt(c, 110); });
    const std::string name = character["name"].asString();
    // The rule is the part after the "=" of a fault rule; the check gets the body once the status
    // has been compared.
    struct Case {
        const char* rule;
        int status;
        std::function<void(const std::string&)> check;
    };
    // The returned check keeps its own copy of the value, since it runs long after this call. A
    // fatal failure inside it leaves the check and not the test.
    const auto parsesTo = [&](const char* member, const std::string& value) {
        return [member, value](const std::string& body) {
            Json::Value document;
            ASSERT_TRUE(ParsesAsJson(body, document));
            EXPECT_EQ(document[member].asString(), value);
        };
    };
    // A depth of 2 gives "[[]]". A rule without a number nests 2000 levels, as the first of the
    // two cases below shows.
    const auto nestedTo = [](size_t levels) {
        return [levels](const std::string& body) {
            EXPECT_EQ(body, std::string(levels, '[') + std::string(levels, ']'));
        };
    };
    // A number after the kind can replace the usual status: nok answers 404, nok:200 the same body
    // with 200. The status kind changes the status and leaves the body as it was.
    const std::vector<Case> cases{
        {"status:503", 503, parsesTo("name", name)},
        {"nok", 404, parsesTo("status", "nok")},
        {"inactive", 403, parsesTo("detail", "Account Inactive")},
        {"nok:200", 200, parsesTo("status", "nok")},
        {"malformed", 200,
         [](const std::string& body) {
             Json::Value document;
             EXPECT_FALSE(body.empty());
             EXPECT_FALSE(ParsesAsJson(body, document));
         }},
        {"html", 200, [](const std::string& body) { EXPECT_GT(body.find("server-error"), 0u); }},
        {"empty", 200, [](const std::string& body) { EXPECT_TRUE(body.empty()); }},
        {"oversized", 200,
         [&](const std::string& body) {
             EXPECT_GT(body.size(), 819200u);
             // Still a whole document: only a reader that stops at its buffer rejects it.
             parsesTo("name", name)(body);
         }},
        {"deep", 200, nestedTo(2000)},
        {"deep:3", 200, nestedTo(3)},
        // Only pages have the fields it pads.
        {"longfield", 200, parsesTo("name", name)},
        {"notobject", 200,
         [&](const std::string& body) {
             // The usual document is still there, as the one element of an array.
             Json::Value root;
             ASSERT_TRUE(ParsesAsJson(body, root));
             ASSERT_TRUE(root.isArray());
             ASSERT_EQ(root.size(), 1u);
             EXPECT_EQ(root[0]["name"].asString(), name);
         }},
        {"wrongtypes:500", 500,
         [&](const std::string& body) {
             Json::Value root;
             ASSERT_TRUE(ParsesAsJson(body, root));
             ASSERT_TRUE(root.isObject());
             // Numbers turn into their text, so the level 110 arrives as "110".
             EXPECT_EQ(root["level"], Json::Value("110"));
             ASSERT_TRUE(root["name"].isIntegral());
             // The length is in bytes of UTF-8 and not in letters: a name of three Hangul
             // syllables counts 9.
             EXPECT_EQ(root["name"].asUInt(), name.size()) << "text as its length";
             EXPECT_TRUE(root["lastModified"].isString());
             // Objects become arrays of their members, themselves of another type again.
             ASSERT_TRUE(root["items"].isArray());
             for (const Json::Value& item : root["items"]) {
                 EXPECT_TRUE(item.isArray() || item.isString());
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::optional<SandboxFaultRule> rule = ParseFaultRule("name:" + name + "=" + c.rule);
        ASSERT_TRUE(rule);
        // Rules stay until they are cleared, so the one of the round before has to go first.
        sandbox_.ClearFaults();
        sandbox_.AddFault(*rule);
        const httplib::Result answer = Get(ProfilePath(character, "items"));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        c.check(answer->body);
    }

    // A path rule reaches the pages too; other characters stay untouched.
    sandbox_.ClearFaults();
    // The rule text holds the realm's plain name, so it is compared with the decoded path.
    sandbox_.AddFault({SandboxFaultMatch::PathPart,
                       "/character/" + population_.RealmName(character),
                       {SandboxFaultKind::Status, 500, 0}});
    const httplib::Result page = Get(PagePath(population_.RealmName(character), name));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 500);
    // The second character has to live on another realm, as the rule above names the realm and not
    // the character.
    const Json::Value& other = population_.First([&](const Json::Value& c) {
        return IsKoreanAt(c, 110) && c["realm"] != character["realm"];
    });
    const httplib::Result untouched = Get(ProfilePath(other, "items"));
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->status, 200);

    // A deep answer is JSON with success even where the route had an error page.
    sandbox_.ClearFaults();
    sandbox_.AddFault(*ParseFaultRule("path:/site/=deep:2"));
    // The character does not exist, so without the rule this would be a 404 with an HTML page.
    const httplib::Result deep = Get(PagePath(population_.RealmName(character), "NoSuchCharacter"));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->status, 200);
    EXPECT_THAT(deep->get_header_value("Content-Type"), HasSubstr("application/json"));
    EXPECT_EQ(deep->body, "[[]]");

    // A page is no JSON document: nothing for the array to hold, no member to change.
    const std::string pagePath = PagePath(population_.RealmName(character), name);
    sandbox_.ClearFaults();
    // Taken without a fault, to compare with what wrongtypes leaves of a page.
    const httplib::Result usualPage = Get(pagePath);
    ASSERT_TRUE(usualPage);
    for (const auto& [rule, body] : std::vector<std::pair<std::string, std::string>>{
             {"notobject", "[]"}, {"wrongtypes", usualPage->body}}) {
        sandbox_.ClearFaults();
        sandbox_.AddFault(*ParseFaultRule("name:" + name + "=" + rule));
        const httplib::Result faulted = Get(pagePath);
        ASSERT_TRUE(faulted);
        // A plain comparison keeps the whole page out of a failure message.
        EXPECT_TRUE(faulted->body == body) << rule;
    }
}

// Gets a path, keeping what arrived of the body, in how many reads, and the length the server
// announced (0 when it announced none). The client closes once it holds enough.
struct PartialGet {
    httplib::Error error = httplib::Error::Success;
    std::string received;
    int reads = 0;
    // Stays 0 for a body sent without a Content-Length, which is how the endless bodies are
    // recognised.
    size_t announced = 0;
    std::chrono::milliseconds elapsed{};
};

// Reads the body through httplib's receiver, so what came before a broken transfer is kept,
// whereas a plain Get would give no response at all. The default for enough is the largest size_t,
// which no body reaches, so the client then reads until the server ends or an error comes.
// onHeaders runs once the headers are in and before the first piece of the body.
PartialGet GetPartly(
    httplib::Client client, const std::string& path, size_t enough = std::string::npos,
    const std::function<void()>& onHeaders = [] {}) {
    PartialGet result;
    const auto start = std::chrono::steady_clock::now();
    const httplib::Result answer = client.Get(
        path,
        [&](const httplib::Response& response) {
            if (response.has_header("Content-Length")) {
                result.announced = std::stoul(response.get_header_value("Content-Length"));
            }
            onHeaders();
            return true;
        },
        [&](const char* data, size_t length) {
            // The piece that crosses the limit is kept whole, so more than enough bytes may be
            // there. Returning false makes httplib close and report Canceled.
            result.received.append(data, length);
            ++result.reads;
            return result.received.size() < enough;
        });
    // The time covers connecting, waiting and reading, so tests can set a lower bound for a delay
    // on the server's side.
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    result.error = answer.error();
    return result;
}

TEST_F(SandboxTest, StalledAndDroppedBodiesEndHalfway) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return IsKoreanAt(c, 110); });
    const std::string path = ProfilePath(character, "items,stats");

    // The client gives up first: its stalled-transfer time-out fires while the server waits.
    sandbox_.AddFault({SandboxFaultMatch::CharacterName,
                       character["name"].asString(),
                       {SandboxFaultKind::Stall, 0, 60000}});
    // The server would stay silent for 60 seconds, the client waits for 1.5, so the error has to
    // come from the client's own time-out.
    const PartialGet timedOut = GetPartly(Client(1500), path);
    EXPECT_EQ(timedOut.error, httplib::Error::Read);
    EXPECT_GT(timedOut.announced, 0u);
    // The announced length is that of the whole body although half is sent; an odd length is
    // rounded down, 101 to 50.
    EXPECT_EQ(timedOut.received.size(), timedOut.announced / 2);

    // The server gives up first: the connection closes after the silence, not before.
    sandbox_.ClearFaults();
    sandbox_.AddFault({SandboxFaultMatch::CharacterName,
                       character["name"].asString(),
                       {SandboxFaultKind::Stall, 0, 400}});
    // With ten seconds of patience the client outlasts the 400 ms of silence, so it is the server
    // that ends this transfer.
    const PartialGet closed = GetPartly(Client(10000), path);
    EXPECT_NE(closed.error, httplib::Error::Success);
    EXPECT_EQ(closed.received.size(), closed.announced / 2);
    EXPECT_GE(closed.elapsed, std::chrono::milliseconds(400));

    sandbox_.ClearFaults();
    sandbox_.AddFault(*ParseFaultRule("path:/wow/character/=drop"));
    // Unlike a stall, a drop sends half and closes without a time of silence, so there is no lower
    // bound to check.
    const PartialGet dropped = GetPartly(Client(10000), path);
    EXPECT_NE(dropped.error, httplib::Error::Success);
    EXPECT_GT(dropped.announced, 0u);
    EXPECT_EQ(dropped.received.size(), dropped.announced / 2);
}

TEST_F(SandboxTest, TrickledBodiesArriveWholeOneByteAtATime) {
    // An unknown realm is asked for on purpose: the answer is small, and at 5 ms a byte it still
    // ends soon.
    const std::string path = "/api/kr/wow/character/NoSuchRealm/x?fields=items&apikey=key";
    const httplib::Result usual = Get(path);
    ASSERT_TRUE(usual);
    sandbox_.AddFault(*ParseFaultRule("path:/NoSuchRealm/=trickle:5"));
    const PartialGet trickled = GetPartly(Client(), path);
    EXPECT_EQ(trickled.error, httplib::Error::Success);
    EXPECT_EQ(trickled.announced, usual->body.size());
    EXPECT_EQ(trickled.received, usual->body);
    // Bytes sent one by one may still be read several at a time, so the number of reads has a
    // lower bound and no exact value.
    EXPECT_GT(trickled.reads, 10) << "of " << usual->body.size() << " bytes";
}

TEST_F(SandboxTest, StopEndsTrickledAndEndlessBodies) {
    // At the default pace the notice page would trickle for minutes.
    for (const char* rule : {"path:/notice=trickle", "path:/notice=endless"}) {
        SCOPED_TRACE(rule);
        sandbox_.ClearFaults();
        sandbox_.AddFault(*ParseFaultRule(rule));
        // A promise can be set just once, so each round has its own. It tells the test that the
        // headers have arrived, so that Stop meets a body that is already under way.
        std::promise<void> headers;
        PartialGet cut;
        std::thread client([&] {
            // With 60 seconds to wait, the client does not give up by itself before the stop. Its
            // result is read after the join, so the two threads need no lock.
            cut = GetPartly(Client(60000), "/notice", std::string::npos,
                            [&] { headers.set_value(); });
        });
        // Recorded without leaving the test: a fatal failure here would destroy a thread that has
        // not been joined, which ends the whole program.
        EXPECT_EQ(headers.get_future().wait_for(std::chrono::seconds(10)),
                  std::future_status::ready);
        const auto start = std::chrono::steady_clock::now();
        sandbox_.Stop();
        // Measured before the join, so this is the time Stop itself takes and not how long the
        // client needs to finish.
        const auto stopping = std::chrono::steady_clock::now() - start;
        client.join();
        EXPECT_LT(stopping, std::chrono::seconds(5));
        EXPECT_NE(cut.error, httplib::Error::Success);
        // The next round needs a running server, and the port may be another one.
        port_ = sandbox_.Start();
        ASSERT_GT(port_, 0) << sandbox_.Error();
    }
}

TEST_F(SandboxTest, SilentServerAnswersNothingUntilItStops) {
    sandbox_.AddFault(*ParseFaultRule("path:/notice=silent"));
    const PartialGet abandoned = GetPartly(Client(500), "/notice");
    EXPECT_EQ(abandoned.error, httplib::Error::Read) << "not even a status line";
    EXPECT_GE(abandoned.elapsed, std::chrono::milliseconds(500));

    // A client that waits on is let go by the stop, which does not wait for it.
    sandbox_.ClearRequests();
    PartialGet waiting;
    std::thread client([&] { waiting = GetPartly(Client(60000), "/notice"); });
    const auto asked = std::chrono::steady_clock::now();
    // No header will ever come to signal that the request has arrived, so the request log is
    // watched instead; a request is entered there while its answer is still held back. The ten
    // seconds keep a lost request from hanging the test.
    while (sandbox_.Requests().empty() &&
           std::chrono::steady_clock::now() - asked < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(sandbox_.Requests().size(), 1u);
    const auto start = std::chrono::steady_clock::now();
    sandbox_.Stop();
    // Well below the 60 seconds the client is ready to wait, so a Stop that waited for it would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    client.join();
    EXPECT_TRUE(waiting.received.empty());
    port_ = sandbox_.Start();
    ASSERT_GT(port_, 0) << sandbox_.Error();
}

TEST_F(SandboxTest, EndlessBodiesGoOnUntilTheClientCloses) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return IsKoreanAt(c, 110); });
    const std::string name = character["name"].asString();
    // 8 MiB, far more than the usual body, so most of what is compared is padding.
    constexpr size_t kEnough = 8 << 20;
    struct Case {
        std::string path;
        // What follows the usual body, up to the padding lines.
        std::string opening;
        // The padding has to fit the kind of answer: on a page it stands inside an HTML comment
        // that is never closed, and in a document it is blanks, which JSON allows after the end.
        char fill;
    };
    for (const Case& c : std::vector<Case>{
             {PagePath(population_.RealmName(character), name), "\n<!--\n", 'x'},
             {ProfilePath(character, "items"), "\n", ' '},
         }) {
        SCOPED_TRACE(c.path);
        sandbox_.ClearFaults();
        // Has to be fetched before the rule is added, as it is the beginning the endless body is
        // compared with.
        const httplib::Result usual = Get(c.path);
        ASSERT_TRUE(usual);
        sandbox_.AddFault(*ParseFaultRule("name:" + name + "=endless"));

        const PartialGet endless = GetPartly(Client(), c.path, kEnough);
        // Canceled is what httplib reports when the receiver asks to stop; Success would mean that
        // the server had ended the body.
        EXPECT_EQ(endless.error, httplib::Error::Canceled)
            << "the body ended before the client closed";
        EXPECT_EQ(endless.announced, 0u);
        ASSERT_GE(endless.received.size(), kEnough);
        // First the unchanged answer, then the opening, then nothing but padding.
        ASSERT_EQ(endless.received.substr(0, usual->body.size() + c.opening.size()),
                  usual->body + c.opening);
        const std::string padding = endless.received.substr(usual->body.size() + c.opening.size());
        // One line is 99 filling characters and a line feed, 100 bytes in all.
        const std::string line = std::string(99, c.fill) + "\n";
        // The client stops in the middle of a line as a rule, so the rest that is shorter than a
        // line is not compared.
        for (size_t at = 0; at + line.size() <= padding.size(); at += line.size()) {
            ASSERT_EQ(padding.compare(at, line.size(), line), 0) << "at " << at;
        }
    }

    // What has arrived of a document is still that document.
    const PartialGet document = GetPartly(Client(), ProfilePath(character, "items"), 1 << 20);
    // The rule of the last round is still in force, so this is 1 MiB or more of an endless
    // document: the usual one and blanks after it.
    Json::Value root;
    ASSERT_TRUE(ParsesAsJson(document.received, root));
    EXPECT_EQ(root["name"].asString(), name);
}

TEST_F(SandboxTest, LongFieldsRunOnWhileTheLevelStays) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return IsKoreanAt(c, 110); });
    const std::string name = character["name"].asString();
    const std::string path = PagePath(population_.RealmName(character), name);
    const httplib::Result usual = Get(path);
    ASSERT_TRUE(usual);
    const std::string lastUpdate = ReadJson("page-markers.json")["lastUpdate"].asString();
    // The text before and after each of the four padded fields; the date ends with its line, the
    // others with the closing tag.
    const std::vector<std::pair<std::string, std::string>> fields{
        {"class=\"race\">", "</a>"},
        {"class=\"spec tip\">", "</a>"},
        {"class=\"class\">", "</a>"},
        {lastUpdate, "\n"},
    };
    // The number counts letters and not bytes. Without one it is a million: three bytes a letter
    // in four fields make 12,000,000 bytes.
    for (const auto& [rule, letters] : std::vector<std::pair<std::string, size_t>>{
             {"longfield:50", 50}, {"longfield", 1000000}}) {
        SCOPED_TRACE(rule);
        sandbox_.ClearFaults();
        sandbox_.AddFault(*ParseFaultRule("name:" + name + "=" + rule));
        // Twelve megabytes take a while to build under a sanitizer on a busy machine.
        const httplib::Result page = Client(60000).Get(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_THAT(page->body, HasSubstr("<span class=\"level\"><strong>110</strong>"));
        std::string padding;
        for (size_t i = 0; i < letters; ++i) {
            padding += "가";
        }
        // Each field ends in the padding; without it the page is the usual one, every other
        // marker included.
        std::string restored = page->body;
        for (const auto& [open, close] : fields) {
            // The search starts behind the opening text, so the closing tag of an earlier field is
            // not taken.
            const size_t end = restored.find(close, restored.find(open) + open.size());
            ASSERT_NE(end, std::string::npos) << open;
            // Keeps the subtraction below from wrapping around when the field is shorter than the
            // padding.
            ASSERT_GE(end, padding.size());
            ASSERT_TRUE(restored.compare(end - padding.size(), padding.size(), padding) == 0)
                << open;
            // Cuts out the padding alone and leaves the real value in front of it. The next field
            // is searched anew in the shortened page, so no position has to be corrected.
            restored.erase(end - padding.size(), padding.size());
        }
        EXPECT_TRUE(restored == usual->body);
    }
}

TEST_F(SandboxTest, LatencyDelaysTheAnswers) {
    // Returns the time from asking to the whole answer. The checks set lower bounds, since a busy
    // machine may add to the delay but cannot shorten it.
    const auto timed = [&](const std::string& path) {
        const auto start = std::chrono::steady_clock::now();
        const httplib::Result answer = Get(path);
        EXPECT_TRUE(answer && answer->status == 200) << path;
        return std::chrono::steady_clock::now() - start;
    };
    sandbox_.SetLatency(300);
    EXPECT_GE(timed("/notice"), std::chrono::milliseconds(300));
    // With the general delay back at 0, the next measurement shows what the rule adds by itself.
    sandbox_.SetLatency(0);
    sandbox_.AddFault(*ParseFaultRule("path:/release=latency:400"));
    EXPECT_GE(timed("/release"), std::chrono::milliseconds(400));
}

// A new connection costs the handshake's round trip before the request's own; a kept-alive
// one only the request's. What crosses the relay arrives as it left.
TEST_F(SandboxTest, RoundTripsAreChargedPerConnectionAndPerFlight) {
    constexpr auto kRoundTrip = std::chrono::milliseconds(150);
    SandboxOptions options;
    options.roundTripMs = static_cast<int>(kRoundTrip.count());
    // A second server with a delay of its own. The fixture's server runs beside it without one and
    // later gives the same picture to compare with.
    Sandbox distant(options);
    const int port = distant.Start();
    ASSERT_GT(port, 0) << distant.Error();
    EXPECT_EQ(distant.Root(), QStringLiteral("http://127.0.0.1:%1").arg(port));

    const Json::Value& character =
        population_.First([](const Json::Value& c) { return c["region"] == "kr"; });
    std::string picture = character["thumbnail"].asString();
    // The thumbnail path ends in "avatar.jpg", ten characters; the large picture lies beside it
    // under another ending.
    picture.replace(picture.find("avatar.jpg"), 10, "profilemain.jpg");
    const std::string path = "/render/kr/character/" + picture;

    httplib::Client client("127.0.0.1", port);
    // Both measurements use this one client, so the second request can go over the connection the
    // first one opened.
    client.set_keep_alive(true);
    const auto timed = [&client, &path](std::string& body) {
        const auto start = std::chrono::steady_clock::now();
        const httplib::Result answer = client.Get(path);
        EXPECT_TRUE(answer && answer->status == 200);
        body = answer ? answer->body : std::string();
        return std::chrono::steady_clock::now() - start;
    };
    std::string first;
    std::string second;
    // 2 * 150 = 300 ms for handshake and request, then 150 ms for the request alone.
    EXPECT_GE(timed(first), 2 * kRoundTrip);
    EXPECT_GE(timed(second), kRoundTrip);
    // Proves that the connection was used again; the second time alone has just a lower bound and
    // would also allow a new handshake.
    EXPECT_EQ(distant.Connections(), 1);
    const httplib::Result direct = Get(path);
    ASSERT_TRUE(direct);
    // Prints the two sizes and not the pictures, which is enough to see whether bytes were lost on
    // the way.
    EXPECT_TRUE(first == direct->body) << first.size() << " of " << direct->body.size();
    EXPECT_TRUE(second == direct->body);
}

TEST_F(SandboxTest, CountsTheMostRequestsAnsweredAtOnce) {
    // Held unanswered, the five are under way together however slowly their threads start.
    sandbox_.AddFault(*ParseFaultRule("path:/notice=silent"));
    std::vector<std::thread> clients;
    for (int i = 0; i < 5; ++i) {
        // The outcome of these requests does not matter, they end when the server stops; the long
        // time-out keeps them from ending earlier.
        clients.emplace_back([this] { static_cast<void>(Client(60000).Get("/notice")); });
    }
    const auto start = std::chrono::steady_clock::now();
    // Waits until all five are in the log, for ten seconds at most, so the count below is not
    // taken while some are still on their way.
    while (sandbox_.Requests().size() < 5 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(sandbox_.MostAtOnce(), 5);
    // Releases the five held requests; without it the joins would wait for the clients' time-out.
    sandbox_.Stop();
    for (std::thread& client : clients) {
        client.join();
    }
    port_ = sandbox_.Start();
    ASSERT_GT(port_, 0) << sandbox_.Error();
    // Under the silent rule the next request would get no answer, and without the reset the
    // highest count would remain at 5.
    sandbox_.ClearFaults();
    sandbox_.ResetMostAtOnce();
    EXPECT_TRUE(Get("/notice"));
    EXPECT_EQ(sandbox_.MostAtOnce(), 1);
}

TEST_F(SandboxTest, PicturesNoticeAndLinkPages) {
    const Json::Value& character =
        population_.First([](const Json::Value& c) { return c["region"] == "kr"; });
    std::string picturePath = character["thumbnail"].asString();
    picturePath.replace(picturePath.find("avatar.jpg"), 10, "profilemain.jpg");
    const httplib::Result picture = Get("/render/kr/character/" + picturePath);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
    ASSERT_GT(picture->body.size(), 1024u) << "more than one read of the picture download";
    // A JPEG file starts with FF D8 and ends with FF D9, so both checks together show that neither
    // end was cut off.
    EXPECT_EQ(picture->body.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(picture->body.substr(picture->body.size() - 2), "\xFF\xD9");
    // The small picture itself, the right picture under the wrong region, and a file name without
    // its folder.
    for (const std::string& unknown : {"/render/kr/character/" + character["thumbnail"].asString(),
                                       "/render/us/character/" + picturePath,
                                       std::string("/render/kr/character/profilemain.jpg")}) {
        const httplib::Result missing = Get(unknown);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << unknown;
        EXPECT_THAT(missing->get_header_value("Content-Type"), HasSubstr("text/html"));
    }

    const httplib::Result notice = Get("/notice");
    ASSERT_TRUE(notice);
    EXPECT_THAT(notice->body, HasSubstr("LV:[1488766802]"));
    sandbox_.SetNoticeStamp(1700000000);
    // The new stamp shows in the next answer, with no restart of the server.
    EXPECT_THAT(Get("/notice")->body, HasSubstr("LV:[1700000000]"));

    // %3Cb%3E stands for <b>. The page repeats the search term, so it has to be escaped to appear
    // as text and not as a tag.
    const httplib::Result link = Get("/logs/search/?term=%3Cb%3E");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->status, 200);
    EXPECT_THAT(link->body, HasSubstr("/logs/search/?term=&lt;b&gt;"));
    EXPECT_THAT(link->body, Not(HasSubstr("<b>")));
}

// One request over a plain socket that asks the server to close first, read to its end. The
// connection is opened once every other client waiting on the latch is ready too.
struct RawExchange {
    bool connected = false;
    // The time of connect alone; setting up the socket, waiting for the others and the exchange
    // itself are not in it.
    std::chrono::milliseconds connecting{};
    std::string answer;
};

RawExchange ExchangeRaw(int port, std::latch* together = nullptr) {
    RawExchange result;
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    // Ten seconds without data make recv fail, so a server that stays silent cannot hang the test.
    const timeval patience{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Everything slow is done by now, so the threads released here call connect almost at the same
    // moment.
    if (together != nullptr) {
        together->arrive_and_wait();
    }
    const auto start = std::chrono::steady_clock::now();
    result.connected =
        ::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    result.connecting = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // "Connection: close" makes the server end the connection, and that end is what stops the
    // reading below.
    const std::string request =
        "GET /notice HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns writing to a closed connection into an error; otherwise the signal
    // SIGPIPE would end the test program.
    if (result.connected && ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) ==
                                static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t got = 0;
        // recv gives 0 once the server has closed and -1 on an error or time-out; both end the
        // loop, and what had arrived until then is kept.
        while ((got = ::recv(sock, buffer, sizeof buffer, 0)) > 0) {
            result.answer.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(sock);
    return result;
}

TEST_F(SandboxTest, TakesABurstOfConnectionsWithoutALostOne) {
    // A connection the listening queue has no room for loses its SYN, and the client only
    // tries again after a second: that jump is what this looks for.
    constexpr int kClients = 64;
    // The count must equal the number of threads that arrive at the latch: with fewer threads they
    // would all wait for ever.
    std::latch together(kClients);
    // Made in full size before the threads start. Each thread writes to its own element and the
    // vector does not grow, so no lock is needed.
    std::vector<RawExchange> exchanges(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back(
            [&, i] { exchanges[static_cast<size_t>(i)] = ExchangeRaw(port_, &together); });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    for (int i = 0; i < kClients; ++i) {
        const RawExchange& exchange = exchanges[static_cast<size_t>(i)];
        EXPECT_TRUE(exchange.connected) << i;
        // Lies below the second after which a lost SYN is sent again, with room left for a slow
        // machine.
        EXPECT_LT(exchange.connecting, std::chrono::milliseconds(700)) << i;
        EXPECT_THAT(exchange.answer, testing::StartsWith("HTTP/1.1 200")) << i;
    }
}

TEST_F(SandboxTest, ATakenPortIsAnError) {
    Sandbox second;
    // The fixture's server already listens on this port, so the second one has to report failure
    // and not move to another port.
    EXPECT_EQ(second.Start(port_), -1);
    EXPECT_THAT(second.Error(), HasSubstr("in use"));
    // The failed start must leave the first server as it was.
    const httplib::Result answer = Get("/notice");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

TEST_F(SandboxTest, RestartsOnItsPortWhileClosedConnectionsLinger) {
    // The server closes first, so its side of the connection waits out TIME_WAIT on the port.
    ASSERT_THAT(ExchangeRaw(port_).answer, testing::StartsWith("HTTP/1.1 200"));
    sandbox_.Stop();
    // Asks for the same port again. A bind to a port with connections in TIME_WAIT is refused
    // unless the socket asks for address reuse. On success Start returns the port it was given.
    ASSERT_EQ(sandbox_.Start(port_), port_) << sandbox_.Error();
    const httplib::Result answer = Get("/notice");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

// A rule reads "name:" or "path:", the text to match, "=", the kind, and for some kinds ":" and a
// number. The kind decides what the number is: a status for nok, html or endless, milliseconds for
// stall, trickle or latency, a count for deep or longfield. It lands in the field of that meaning,
// and the others stay 0.
TEST(SandboxFaultRule, ReadsTheCommandLineForm) {
    struct Case {
        const char* text;
        SandboxFaultMatch match;
        const char* matched;
        SandboxFaultKind kind;
        // A 0 here or in the two fields below also stands for a number left out, as with "stall"
        // or "deep".
        int status;
        int ms;
        int count;
    };
    for (const Case& c : std::vector<Case>{
             {"name:Shadowstep=nok", SandboxFaultMatch::CharacterName, "Shadowstep",
              SandboxFaultKind::Nok, 0, 0, 0},
             {"path:/wow/realm/status=status:503", SandboxFaultMatch::PathPart, "/wow/realm/status",
              SandboxFaultKind::Status, 503, 0, 0},
             {"path:/site/=stall:2500", SandboxFaultMatch::PathPart, "/site/",
              SandboxFaultKind::Stall, 0, 2500, 0},
             {"path:/site/=stall", SandboxFaultMatch::PathPart, "/site/", SandboxFaultKind::Stall,
              0, 0, 0},
             {"name:a=b=html:404", SandboxFaultMatch::CharacterName, "a=b",
              SandboxFaultKind::HtmlPage, 404, 0, 0},
             {"path:/notice=latency:0", SandboxFaultMatch::PathPart, "/notice",
              SandboxFaultKind::Latency, 0, 0, 0},
             {"path:/x=trickle", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::Trickle, 0, 0,
              0},
             {"path:/x=trickle:5", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::Trickle, 0,
              5, 0},
             {"path:/x=deep", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::Deep, 0, 0, 0},
             {"path:/x=deep:3", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::Deep, 0, 0, 3},
             {"path:/x=endless", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::Endless, 0, 0,
              0},
             {"path:/x=endless:503", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::Endless,
              503, 0, 0},
             {"name:x=longfield", SandboxFaultMatch::CharacterName, "x",
              SandboxFaultKind::LongField, 0, 0, 0},
             {"name:x=longfield:20", SandboxFaultMatch::CharacterName, "x",
              SandboxFaultKind::LongField, 0, 0, 20},
             {"path:/x=notobject", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::NotObject,
              0, 0, 0},
             {"name:x=wrongtypes:500", SandboxFaultMatch::CharacterName, "x",
              SandboxFaultKind::WrongTypes, 500, 0, 0},
             {"path:/x=silent", SandboxFaultMatch::PathPart, "/x", SandboxFaultKind::Silent, 0, 0,
              0},
         }) {
        SCOPED_TRACE(c.text);
        const std::optional<SandboxFaultRule> rule = ParseFaultRule(c.text);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->match, c.match);
        // The text reaches up to the last "=": in "name:a=b=html:404" it is "a=b" and the kind is
        // html.
        EXPECT_EQ(rule->text, c.matched);
        EXPECT_EQ(rule->fault.kind, c.kind);
        EXPECT_EQ(rule->fault.status, c.status);
        EXPECT_EQ(rule->fault.ms, c.ms);
        EXPECT_EQ(rule->fault.count, c.count);
    }
    // Refused are a missing or unknown match, an empty text and an unknown kind; status and
    // latency without their number; numbers that are negative, not numeric or out of range, such
    // as status 99, depth 0 or 99999999 letters; and a number or word after silent and notobject
    // in these forms. "endless:8" fails because the number of that kind is a status.
    for (const char* wrong :
         {"nok", "user:x=nok", "name:x=status", "path:x=latency", "name:x=nok:abc",
          "name:x=status:99", "path:=nok", "name:x=unknown", "name:x=stall:-1",
          "name:x=trickle:fast", "name:x=deep:0", "name:x=longfield:99999999", "name:x=endless:8",
          "path:/x=silent:5", "path:/x=notobject:ok"}) {
        EXPECT_FALSE(ParseFaultRule(wrong)) << wrong;
    }
}

}  // namespace
