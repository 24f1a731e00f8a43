/*
 * Turns cells and rows into JSON and checks which values survive and which become null. Single
 * texts go through RowJson::Number. A whole row is first filled from a web API answer by
 * FillRowFromProfile, then given cells and kills by hand, and at last handed to RowJson::Row.
 */
#include "lists/ProfileToRow.h"
#include "lists/RowJson.h"

#include "support/SeoulTimeZone.h"

#include <gmock/gmock.h>

namespace {

TEST(RowJsonTest, ANumberCellIsANumberOrNull) {
    struct Case {
        const char* text;
        Json::Value json;
    };
    // A leading space, as in " 905", must not cost the number. JSON has no way to write infinity
    // or NaN, so those words give null, and so does 1e+9999, which is too large for a double.
    for (const Case& c :
         {Case{"110", Json::Value(110)}, Case{" 905", Json::Value(905)},
          Case{"905.31", Json::Value(905.31)}, Case{"-3", Json::Value(-3)}, Case{"", Json::Value()},
          Case{"! NOK", Json::Value()}, Case{"???", Json::Value()}, Case{"inf", Json::Value()},
          Case{"-inf", Json::Value()}, Case{"NaN", Json::Value()},
          Case{"1e+9999", Json::Value()}}) {
        // Json::Value compares the type too, so 110 has to come back as an integer: 110.0 would
        // fail.
        EXPECT_EQ(RowJson::Number(QString::fromUtf8(c.text)), c.json) << c.text;
    }
}

// A server's "inf" and a check left off reach the row's JSON as nothing.
TEST(RowJsonTest, ValuesNotReadOrNotFiniteAreNullAndAMarkStandsApart) {
    SeoulTimeZone zone;
    Settings settings;
    settings.checkKeystone = 0;
    CharacterRow row;
    row.keystoneClears = {5, 5, 5, 5};  // an earlier run's, still shown in the panel
    ASSERT_TRUE(FillRowFromProfile(R"({"lastModified":1796760000000,"level":110,)"
                                   R"("items":{"averageItemLevel":"inf"}})",
                                   row, settings));
    row.artifactLevel = QStringLiteral("! NOK");
    KillsAt(row, 0) = {1, 2, 3, 4};  // as the page worker reads it
    row.read.SetBoss(0);
    KillsAt(row, 10) = {9, 9, 9, 9};  // not read by this run

    const Json::Value json = RowJson::Row(row);
    EXPECT_EQ(json["level"], Json::Value(110));
    EXPECT_TRUE(json["best_item_level"].isNull());
    EXPECT_TRUE(json["artifact_level"].isNull());
    EXPECT_EQ(json["mark"], Json::Value("! NOK"));
    // 1796760000000 ms is 20:00 UTC on 8 December 2026, nine hours behind Seoul, so the zone set
    // above moves the date to the 9th.
    EXPECT_EQ(json["last_updated"], Json::Value("2026-12-09T05:00:00+09:00"));
    EXPECT_TRUE(json["keystone_plus2"].isNull());
    const Json::Value& emerald = json["raids"][0];
    EXPECT_EQ(emerald["raid"], Json::Value("emerald_nightmare"));
    EXPECT_EQ(emerald["bosses"][0]["heroic"], Json::Value(3));
    EXPECT_TRUE(emerald["bosses"][1]["heroic"].isNull()) << "no count";
    EXPECT_EQ(json["raids"][2]["bosses"].size(), 10u);
    EXPECT_TRUE(json["raids"][2]["bosses"][0]["lfr"].isNull()) << "not read";
}

}  // namespace
