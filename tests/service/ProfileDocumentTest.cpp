/*
 * Checks the values derived from a character document: its modification time as local text, the
 * average item level, the artifact level, the presence of an off hand and the keystone clear
 * counts. Parameterised cases turn JSON text into a tree through Parsed and compare the derived
 * value with a fixed expectation, so missing or oddly typed members take the same path as good
 * ones. RealDocument feeds stored files into that path for the last suite. Tests that print times
 * hold a SeoulTimeZone while they run, because their expected texts are UTC+9.
 */
#include "service/ProfileDocument.h"

#include "service/JsonText.h"
#include "support/SeoulTimeZone.h"

#include <QFile>

#include <gmock/gmock.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

using namespace ProfileDocument;

namespace {

// A gtest ASSERT needs a function returning void, so a failed parse is recorded with EXPECT and
// the test goes on with whatever root then holds.
Json::Value Parsed(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(ParseJson(text, root)) << text;
    return root;
}

// LUMENROOK_TEST_DATA must be a string literal, as it is joined to the path by literal
// concatenation. A file that does not open is reported by name here, then parsed as empty text.
Json::Value RealDocument(const char* name) {
    QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/realdata/character/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return Parsed(file.readAll().toStdString());
}

// "items" with the given item level in each of the first 15 slots and, when given, an off hand.
std::string Items(int64_t level, const std::string& offHand = {}) {
    std::string items = R"({"items":{)";
    for (const char* slot :
         {"head", "neck", "shoulder", "back", "chest", "wrist", "hands", "waist", "legs", "feet",
          "finger1", "finger2", "trinket1", "trinket2", "mainHand"}) {
        items += '"' + std::string(slot) + R"(":{"itemLevel":)" + std::to_string(level) + "},";
    }
    if (!offHand.empty()) {
        // Inserted as raw JSON, so the caller passes a whole value such as an object, not just a
        // level.
        items += R"("offHand":)" + offHand + ',';
    }
    // Each entry above ends in a comma; the last one is overwritten with the brace that closes
    // "items".
    items.back() = '}';
    return items + '}';
}

struct TextCase {
    std::string document;
    const char* text;
};

class LastModified : public testing::TestWithParam<TextCase> {
protected:
    // As a fixture member it exists before the test body runs, so second 0 prints 09:00:00.
    SeoulTimeZone zone_;
};

TEST_P(LastModified, IsLocalTimeOfTheWholeSeconds) {
    EXPECT_EQ(LastModifiedText(Parsed(GetParam().document)), QString::fromUtf8(GetParam().text));
}

// Milliseconds are cut, not rounded: 1493874306999 gives second 1493874306 and 1999 gives second
// 1. A value whose text does not start with a digit, such as one with a leading blank or minus
// sign, counts as 0 and prints the epoch.
INSTANTIATE_TEST_SUITE_P(
    Documents, LastModified,
    testing::Values(TextCase{R"({"lastModified":1493874306000})", "2017-05-04 14:05:06"},
                    TextCase{R"({"lastModified":1493874306999})", "2017-05-04 14:05:06"},
                    TextCase{R"({"lastModified":1999})", "1970-01-01 09:00:01"},
                    TextCase{R"({"lastModified":0})", "1970-01-01 09:00:00"},
                    TextCase{"{}", "1970-01-01 09:00:00"},
                    TextCase{"[1493874306000]", "1970-01-01 09:00:00"},
                    // whatever the member's type, its text's leading digits decide
                    TextCase{R"({"lastModified":"1493874306000 ms"})", "2017-05-04 14:05:06"},
                    TextCase{R"({"lastModified":1493874306000.0})", "2017-05-04 14:05:06"},
                    TextCase{R"({"lastModified":" 1493874306000"})", "1970-01-01 09:00:00"},
                    TextCase{R"({"lastModified":-1493874306000})", "1970-01-01 09:00:00"},
                    TextCase{R"({"lastModified":{"ms":1493874306000}})", "1970-01-01 09:00:00"},
                    TextCase{R"({"lastModified":true})", "1970-01-01 09:00:00"}));

TEST(LocalTime, SecondsTheSystemCannotConvertPrintTheFailureForm) {
    SeoulTimeZone zone;
    EXPECT_EQ(LocalTimeText(0), QStringLiteral("1970-01-01 09:00:00"));
    // Read as a signed count the first value would be -1, one second before the epoch, and print
    // an ordinary date. The second is a valid count, but its year does not fit the int in struct
    // tm.
    for (uint64_t seconds : {std::numeric_limits<uint64_t>::max(),
                             static_cast<uint64_t>(std::numeric_limits<int64_t>::max())}) {
        EXPECT_EQ(LocalTimeText(seconds), QStringLiteral("0000-00-00 -1:-1:-1")) << seconds;
    }
}

TEST(LocalTime, YearsBeyondTheLargestIntPrintTheFailureForm) {
    SeoulTimeZone zone;
    // struct tm counts years from 1900, so its int can hold year 2147485547 as 2147483647, while
    // adding 1900 back would overflow. The first value lies in the last year that prints; the
    // second is the last second struct tm can express in Seoul.
    EXPECT_EQ(LocalTimeText(67767976233316800), QStringLiteral("2147483647-12-29 21:00:00"));
    // The system converts it, to a year 1900 past the largest int.
    EXPECT_EQ(LocalTimeText(67768036191644399), QStringLiteral("0000-00-00 -1:-1:-1"));
}

TEST(LocalTime, MillisecondsTooLongForSixtyFourBitsStayInRange) {
    SeoulTimeZone zone;
    // Stops at the largest 64-bit count instead of wrapping round to some ordinary date.
    const QString text =
        LastModifiedText(Parsed(R"({"lastModified":"99999999999999999999999999"})"));
    // 9223372036854775807 ms are cut to 9223372036854775 s, which still converts. The check after
    // this one rules out that both sides agree only because both failed.
    EXPECT_EQ(text, LocalTimeText(std::numeric_limits<int64_t>::max() / 1000));
    EXPECT_NE(text, QStringLiteral("0000-00-00 -1:-1:-1"));
}

class EquippedItemLevel : public testing::TestWithParam<TextCase> {};

TEST_P(EquippedItemLevel, AveragesSixteenSlotsWithTwoDecimals) {
    EXPECT_EQ(EquippedItemLevelText(Parsed(GetParam().document)),
              QString::fromUtf8(GetParam().text));
}

// The divisor stays 16 however few slots are filled. A main hand of 920 alone counts twice, 1840 /
// 16 = 115.00; beside an off hand object it counts once, so 880 gives 1800 / 16 = 112.50 and an
// empty object 920 / 16 = 57.50. Null or a bare number is no off hand. A level of 920.9 is cut to
// 920, while a string or an array counts as 0. In the last case the exact average is 2147483647,
// and the expected text is its nearest single precision value.
INSTANTIATE_TEST_SUITE_P(
    Documents, EquippedItemLevel,
    testing::Values(
        TextCase{Items(900, R"({"itemLevel":900})"), "900.00"},
        // 14 slots of 904, main hand 905, off hand 904: a sum of 14465
        TextCase{R"({"items":{"head":{"itemLevel":904},"neck":{"itemLevel":904},)"
                 R"("shoulder":{"itemLevel":904},"back":{"itemLevel":904},)"
                 R"("chest":{"itemLevel":904},"wrist":{"itemLevel":904},)"
                 R"("hands":{"itemLevel":904},"waist":{"itemLevel":904},)"
                 R"("legs":{"itemLevel":904},"feet":{"itemLevel":904},)"
                 R"("finger1":{"itemLevel":904},"finger2":{"itemLevel":904},)"
                 R"("trinket1":{"itemLevel":904},"trinket2":{"itemLevel":904},)"
                 R"("mainHand":{"itemLevel":905},"offHand":{"itemLevel":904}}})",
                 "904.06"},
        // a two-handed weapon fills both hands
        TextCase{R"({"items":{"mainHand":{"itemLevel":920}}})", "115.00"},
        TextCase{R"({"items":{"mainHand":{"itemLevel":920},"offHand":{"itemLevel":880}}})",
                 "112.50"},
        TextCase{R"({"items":{"mainHand":{"itemLevel":920},"offHand":{}}})", "57.50"},
        TextCase{R"({"items":{"mainHand":{"itemLevel":920},"offHand":null}})", "115.00"},
        TextCase{R"({"items":{"mainHand":{"itemLevel":920},"offHand":880}})", "115.00"},
        // item levels of odd types
        TextCase{R"({"items":{"mainHand":{"itemLevel":920.9}}})", "115.00"},
        TextCase{R"({"items":{"mainHand":{"itemLevel":"920"}}})", "0.00"},
        TextCase{R"({"items":{"mainHand":{"itemLevel":[920]}}})", "0.00"},
        TextCase{R"({"items":[]})", "0.00"}, TextCase{"{}", "0.00"},
        // sixteen levels at the 32-bit limit add up beyond it without wrapping
        TextCase{Items(2147483647, R"({"itemLevel":2147483647})"), "2147483648.00"}));

class ArtifactLevel : public testing::TestWithParam<TextCase> {};

TEST_P(ArtifactLevel, IsTraitRanksOfBothHandsLessRelics) {
    EXPECT_EQ(ArtifactLevelText(Parsed(GetParam().document)), QString::fromUtf8(GetParam().text));
}

// The first case is 3 + 3 + 20 ranks less 3 relics = 23. Nothing clamps the result, so two relics
// without traits give -2. Ranks that are not numbers add 0 and 2.5 adds 2; relics held in an
// object subtract nothing. The last sum, 2 * 2147483647, exceeds a signed 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Documents, ArtifactLevel,
    testing::Values(
        TextCase{R"({"items":{"mainHand":{"artifactTraits":[{"rank":3},{"rank":3},{"rank":20}],)"
                 R"("relics":[{},{},{}]}}})",
                 "23"},
        // a warrior's shield carries the traits and relics
        TextCase{R"({"items":{"mainHand":{"artifactTraits":[],"relics":[]},)"
                 R"("offHand":{"artifactTraits":[{"rank":4},{"rank":7}],"relics":[{}]}}})",
                 "10"},
        TextCase{R"({"items":{"mainHand":{"artifactTraits":[{"rank":5}],"relics":[{}]},)"
                 R"("offHand":{"artifactTraits":[{"rank":6}],"relics":[{}]}}})",
                 "9"},
        TextCase{R"({"items":{"mainHand":{"relics":[{},{}]}}})", "-2"},
        TextCase{R"({"items":{"mainHand":{"artifactTraits":[{"rank":"3"},{"rank":2.5},)"
                 R"({"rank":{}},{},7],"relics":{"a":{}}}}})",
                 "2"},
        TextCase{R"({"items":{"mainHand":{"artifactTraits":{"rank":3}}}})", "0"},
        TextCase{"{}", "0"}, TextCase{"[]", "0"},
        TextCase{R"({"items":{"mainHand":{"artifactTraits":[{"rank":2147483647},)"
                 R"({"rank":2147483647}]}}})",
                 "4294967294"}));

TEST(ProfileDocument, HasOffHandOnlyForAnOffHandObject) {
    // An empty object is enough, in line with the 57.50 average above, where it stops the main
    // hand from counting twice.
    EXPECT_TRUE(HasOffHand(Parsed(R"({"items":{"offHand":{}}})")));
    for (const char* items : {"{}", R"({"offHand":null})", R"({"offHand":902})",
                              R"({"offHand":[{}]})", R"({"offHand":"shield"})"}) {
        EXPECT_FALSE(HasOffHand(Parsed(std::string(R"({"items":)") + items + "}"))) << items;
    }
    EXPECT_FALSE(HasOffHand(Parsed(R"([{"items":{"offHand":{}}}])")));
}

struct KeystoneCase {
    std::string achievements;
    // Ordered by criteria 33096, 33097, 33098 and 32028.
    KeystoneClears clears;
};

class KeystoneCounts : public testing::TestWithParam<KeystoneCase> {};

TEST_P(KeystoneCounts, TakeTheQuantityAtEachCriterionsLastPosition) {
    const Json::Value root = Parsed(R"({"achievements":)" + GetParam().achievements + "}");
    EXPECT_EQ(KeystoneClearCounts(root), GetParam().clears);
}

// The two arrays run in parallel: an id's position in criteria selects its quantity. In the first
// case id 72 takes 463 and is ignored, while 33096 at position 1 takes 120. 4295000392 is 33096 +
// 2^32, so a read that dropped the high bits would take it for 33096 and report 3 clears.
INSTANTIATE_TEST_SUITE_P(
    Documents, KeystoneCounts,
    testing::Values(
        KeystoneCase{R"({"criteria":[72,33096,33097,33098,32028],)"
                     R"("criteriaQuantity":[463,120,80,31,4]})",
                     {120, 80, 31, 4}},
        KeystoneCase{R"({"criteria":[32028,33098,33097,33096],"criteriaQuantity":[1,2,3,4]})",
                     {4, 3, 2, 1}},
        KeystoneCase{R"({"criteria":[33096,33096],"criteriaQuantity":[11,22]})", {22, 0, 0, 0}},
        // the second listing counts even when its quantity is missing
        KeystoneCase{R"({"criteria":[33096,33097,33096],"criteriaQuantity":[11,22]})",
                     {0, 22, 0, 0}},
        KeystoneCase{R"({"criteria":[33097],"criteriaQuantity":[]})", {0, 0, 0, 0}},
        KeystoneCase{R"({"criteria":[33097]})", {0, 0, 0, 0}},
        // quantities a 32-bit count cannot hold, or that are not numbers
        KeystoneCase{R"({"criteria":[33096,33097,33098],)"
                     R"("criteriaQuantity":[309486817343,"7",12.9]})",
                     {0, 0, 12, 0}},
        // criteria read as integers: a string or a number beyond 32 bits matches no id
        KeystoneCase{R"({"criteria":["33096",33097.0,4295000392],"criteriaQuantity":[1,2,3]})",
                     {0, 2, 0, 0}},
        KeystoneCase{R"({"criteria":{"33096":1},"criteriaQuantity":[1]})", {0, 0, 0, 0}},
        KeystoneCase{"{}", {0, 0, 0, 0}}, KeystoneCase{"null", {0, 0, 0, 0}}));

// What real answers of the web API give.
struct RealCase {
    const char* file;
    const char* lastModified;
    const char* artifactLevel;
    const char* equippedItemLevel;
    bool hasOffHand;
};

class RealDocuments : public testing::TestWithParam<RealCase> {
protected:
    SeoulTimeZone zone_;
};

TEST_P(RealDocuments, GiveTheirDerivedValues) {
    const RealCase& c = GetParam();
    const Json::Value root = RealDocument(c.file);
    EXPECT_EQ(LastModifiedText(root), QString::fromLatin1(c.lastModified));
    EXPECT_EQ(ArtifactLevelText(root), QString::fromLatin1(c.artifactLevel));
    EXPECT_EQ(EquippedItemLevelText(root), QString::fromLatin1(c.equippedItemLevel));
    EXPECT_EQ(HasOffHand(root), c.hasOffHand);
    // None of the stored documents has keystone clears, so the expectation is the same for each
    // and needs no field in RealCase.
    EXPECT_EQ(KeystoneClearCounts(root), KeystoneClears{});
}

// 13994 / 16 is 874.625, which binary floating point holds exactly, so the tie in the warrior's
// case is real and 874.62 depends on the rounding rule alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, RealDocuments,
    testing::Values(
        // a bow: no off hand, the main hand counts twice
        RealCase{"legion-hunter-raw.json", "2017-05-04 14:05:06", "45", "906.75", false},
        // both daggers present, only the main hand carries traits
        RealCase{"legion-rogue-dual-wield.json", "2017-05-14 11:56:09", "43", "902.94", true},
        // the shield carries traits and relics; the sum 13994 lies exactly halfway between
        // hundredths, and "%.2f" rounds such a tie to the even digit as the C runtime does
        RealCase{"legion-warrior-trimmed.json", "2017-05-15 05:44:52", "41", "874.62", true},
        // 3258 criteria with quantities beyond 32 bits, none of them keystones
        RealCase{"earlier-expansion-full-achievements.json", "2014-11-24 08:33:58", "0", "632.06",
                 true}));

}  // namespace
