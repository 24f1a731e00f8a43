/*
 * Checks how JSON text is parsed and how the resulting values are read when documents are
 * malformed, oddly typed or incomplete. Texts go through ParseJson into a JsonCpp value, Member
 * and Element step down into it, and Text, Integer, Flag and Count convert what they find. The
 * expectations fix one rule throughout: a missing or unsuitable value reads as null, empty text,
 * zero or false instead of failing.
 */
#include "service/JsonRead.h"
#include "service/JsonText.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace JsonRead;

namespace {

// A failed parse is recorded but does not stop the test, so the caller's checks still run on
// whatever root holds.
Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(ParseJson(text, root)) << text;
    return root;
}

TEST(JsonText, ReadsTheFirstValueLikeThePlainReaderAndNeverThrows) {
    Json::Value root;
    for (const char* good : {R"({"status":"nok"})", "[1,2]\r\n", R"({"status":"nok"} x)",
                             "// note\n{\"status\": /* why */ \"nok\"}", R"({"status":"nok"}{)"}) {
        EXPECT_TRUE(ParseJson(good, root)) << good;
        // The array check comes first because JsonCpp's lookup by key throws on an array, which
        // "[1,2]" produces.
        EXPECT_TRUE(root.isArray() || root["status"].asString() == "nok") << good;
    }
    // Both nested texts are well formed, so only their depth can make them fail. JsonCpp's readers
    // throw by default beyond 1000 levels, and this text has 1001.
    const std::string deep = std::string(1001, '[') + std::string(1001, ']');
    const std::string deepObject = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i) {
            text += R"({"a":)";
        }
        return text + "1" + std::string(5000, '}');
    }();
    for (const std::string& bad : {std::string(), std::string("   "), std::string("<html></html>"),
                                   std::string("{\"a\":"), deep, deepObject}) {
        // Starts as true so that a throw, which skips the assignment, also fails the check for
        // false.
        bool parsed = true;
        EXPECT_NO_THROW(parsed = ParseJson(bad, root)) << bad.substr(0, 20);
        EXPECT_FALSE(parsed) << bad.substr(0, 20);
        // root is shared by both loops: on the first bad text it still holds the last good object,
        // so this also shows that a failed parse clears the earlier result.
        EXPECT_TRUE(root.isNull());
    }
}

// One document value and what each conversion makes of it.
struct Conversion {
    // Raw JSON placed after "v":, so a string row must bring its own quotes.
    const char* json;
    const char* text;
    // Zero also stands for a number out of range: 2147483648 gives 0 while its text and flag keep
    // the value.
    int32_t integer;
    bool flag;
    Json::ArrayIndex count;
};

class Conversions : public testing::TestWithParam<Conversion> {};

TEST_P(Conversions, MatchTheLibraryAndReadOddTypesAsAbsent) {
    const Conversion& c = GetParam();
    const Json::Value root = Parsed(std::string(R"({"v":)") + c.json + "}");
    // value may refer into root, so root needs a name and must outlive the checks.
    const Json::Value& value = Member(root, "v");
    EXPECT_EQ(Text(value), QString::fromUtf8(c.text));
    EXPECT_EQ(Integer(value), c.integer);
    EXPECT_EQ(Flag(value), c.flag);
    EXPECT_EQ(Count(value), c.count);
}

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    DocumentValues, Conversions,
    testing::Values(
        // strings are text only, even when they hold digits
        Conversion{R"("Beast Mastery")", "Beast Mastery", 0, false, 0},
        Conversion{R"("굴단")", "굴단", 0, false, 0},
        Conversion{R"("\uAD74\uB2E8\n")", "굴단\n", 0, false, 0},
        Conversion{R"("12")", "12", 0, false, 0}, Conversion{R"("true")", "true", 0, false, 0},
        Conversion{R"("")", "", 0, false, 0},
        // integers, and those beyond 32 bits that a 32-bit reader cannot take
        Conversion{"110", "110", 110, true, 0}, Conversion{"-5", "-5", -5, true, 0},
        Conversion{"0", "0", 0, false, 0}, Conversion{"2147483647", "2147483647", kMax, true, 0},
        Conversion{"-2147483648", "-2147483648", kMin, true, 0},
        Conversion{"2147483648", "2147483648", 0, true, 0},
        Conversion{"-2147483649", "-2147483649", 0, true, 0},
        Conversion{"309486817343", "309486817343", 0, true, 0},
        Conversion{"18446744073709551615", "18446744073709551615", 0, true, 0},
        // reals: 17 significant digits, ".0" when the digits alone would look whole
        Conversion{"25.36", "25.359999999999999", 25, true, 0},
        Conversion{"30.0", "30.0", 30, true, 0},
        Conversion{"2.6", "2.6000000000000001", 2, true, 0},
        Conversion{"21.410715", "21.410715", 21, true, 0},
        Conversion{"-3.9", "-3.8999999999999999", -3, true, 0},
        Conversion{"-1.0", "-1.0", -1, true, 0}, Conversion{"0.0", "0.0", 0, false, 0},
        Conversion{"0.25", "0.25", 0, true, 0}, Conversion{"1e21", "1e+21", 0, true, 0},
        Conversion{"2147483647.0", "2147483647.0", kMax, true, 0},
        Conversion{"2147483647.5", "2147483647.5", 0, true, 0},
        Conversion{"-2147483648.5", "-2147483648.5", 0, true, 0},
        // booleans and null
        Conversion{"true", "true", 1, true, 0}, Conversion{"false", "false", 0, false, 0},
        Conversion{"null", "", 0, false, 0},
        // containers where a text, a number or a flag is expected
        Conversion{"{}", "", 0, false, 0}, Conversion{R"({"rank":3})", "", 0, false, 0},
        Conversion{"[]", "", 0, false, 0}, Conversion{"[1,2,3]", "", 0, false, 3},
        Conversion{"[[],{}]", "", 0, false, 2}));

TEST(JsonRead, AbsentMembersReadAsNull) {
    const Json::Value root = Parsed(R"({"items":{"mainHand":{"itemLevel":924}}})");
    EXPECT_EQ(Integer(Member(Member(Member(root, "items"), "mainHand"), "itemLevel")), 924);
    EXPECT_TRUE(Member(root, "level").isNull());
    // The gap is in the middle of the chain: a member of null is null again, so callers need no
    // check at each step.
    EXPECT_TRUE(Member(Member(Member(root, "items"), "offHand"), "itemLevel").isNull());
    EXPECT_TRUE(Member(Member(root, "progression"), "raids").isNull());
    // Qt treats null and empty strings as equal, so this accepts either.
    EXPECT_EQ(Text(Member(root, "level")), QString());
}

TEST(JsonRead, MemberOfSomethingOtherThanAnObjectIsNull) {
    for (const char* parent : {"[1,2]", R"("items")", "12", "1.5", "true", "null"}) {
        const Json::Value root = Parsed(std::string(R"({"p":)") + parent + "}");
        EXPECT_TRUE(Member(Member(root, "p"), "itemLevel").isNull()) << parent;
    }
    // A root that is not an object is a document without members.
    EXPECT_TRUE(Member(Parsed(R"([{"level":110}])"), "level").isNull());
}

TEST(JsonRead, ElementOnlyOfArraysAndWithinTheirLength) {
    const Json::Value root = Parsed(R"({"a":[10,[20],{"x":30}],"o":{"0":1},"s":"abc"})");
    const Json::Value& array = Member(root, "a");
    EXPECT_EQ(Integer(Element(array, 0)), 10);
    EXPECT_EQ(Integer(Element(Element(array, 1), 0)), 20);
    EXPECT_EQ(Integer(Member(Element(array, 2), "x")), 30);
    EXPECT_TRUE(Element(array, 3).isNull());
    // The largest index catches a bounds check that adds one to it, since the unsigned sum would
    // wrap to 0 and pass.
    EXPECT_TRUE(Element(array, std::numeric_limits<Json::ArrayIndex>::max()).isNull());
    // The key "0" of an object does not count as position 0.
    EXPECT_TRUE(Element(Member(root, "o"), 0).isNull());
    EXPECT_TRUE(Element(Member(root, "s"), 0).isNull());
    EXPECT_TRUE(Element(Member(root, "absent"), 0).isNull());
}

}  // namespace
