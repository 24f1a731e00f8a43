/*
 * Checks the text, order and pixel positions a character's report is laid out with, and the
 * addresses built for it. A character comes from a recorded answer, from short JSON run through
 * ParseProfile or from fields set by hand; BuildReport then places it on a fixed geometry, and
 * helpers compare the labels in sequence or find one by rectangle or opening text. RaidRows is
 * tested apart, with a raid number and a rectangle of its own. The address tests need a known
 * service root, so their fixture swaps the current one and puts it back afterwards.
 */
#include "detail/DetailReport.h"

#include "service/ServiceAddresses.h"
#include "support/CommaLocale.h"
#include "support/SeoulTimeZone.h"

#include <QFile>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace DetailReport;

namespace {

// Decodes the literal as UTF-8, so the Korean text compares by character and not by byte.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A file that is missing or does not parse fails the test but does not stop it: EXPECT carries on,
// and the caller gets whatever ParseProfile left in the detail. The file name in the message tells
// which recording was at fault.
CharacterDetail RealDetail(const char* name) {
    QFile file(QStringLiteral(LUMENROOK_TEST_DATA "/realdata/character/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    CharacterDetail detail;
    EXPECT_TRUE(ParseProfile(file.readAll().toStdString(), detail)) << name;
    return detail;
}

CharacterDetail Parsed(const std::string& document) {
    CharacterDetail detail;
    EXPECT_TRUE(ParseProfile(document, detail)) << document;
    return detail;
}

// Label 1099 at (10, 30)-(360, 46): lines 17 pixels apart, the last general line ending at
// 30 + 9 * 17 + 16 = 199, so both columns start at 209.
const Geometry kGeometry{QRect(10, 30, 350, 16), QRect(408, 301, 184, 40),
                         QRect(408, 415, 381, 14)};

// Field order matters here, as the tables below fill this by position.
struct Expected {
    const char* text;
    QRect rect;
    bool centred;
};

// Order counts as well as content, since labels are compared index by index. The size check must
// be an ASSERT: it leaves this function before the loop can index past the shorter list. It does
// not leave the calling test, which goes on to its own checks.
void ExpectLabels(const std::vector<ReportLabel>& labels, const std::vector<Expected>& expected) {
    ASSERT_EQ(labels.size(), expected.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(labels[i].text, Text(expected[i].text));
        EXPECT_EQ(labels[i].rect, expected[i].rect);
        EXPECT_EQ(labels[i].centred, expected[i].centred);
    }
}

// Finds the first label at exactly this rectangle, or null. The pointer goes into the report's own
// list, so the report has to be a named object that outlives it.
const ReportLabel* LabelAt(const Report& report, const QRect& rect) {
    for (const ReportLabel& label : report.labels) {
        if (label.rect == rect) {
            return &label;
        }
    }
    return nullptr;
}

// Leading text is enough to find a line whose value is what the test wants to look at. The first
// match wins, so the start must be long enough to tell apart lines that share a prefix.
const ReportLabel* LabelStarting(const Report& report, const char* start) {
    for (const ReportLabel& label : report.labels) {
        if (label.text.startsWith(Text(start))) {
            return &label;
        }
    }
    return nullptr;
}

// The "%s" in the name has to come out unchanged, which would fail if the name were ever used as a
// format string.
TEST(WindowTitle, NamesLocaleCharacterAndRealm) {
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.characterName = Text("서리불꽃%s");
    row.realmName = Text("아즈샤라");
    EXPECT_EQ(WindowTitle(row), Text("[ ko_KR ] 서리불꽃%s - 아즈샤라"));
}

// Shared by two tests, so that the same expectations hold under the default locale and under one
// with a decimal comma.
void ExpectTheRoguesReport() {
    // The first line prints a local time, so the zone has to be set before the report is built.
    SeoulTimeZone zone;
    const Report report = BuildReport(RealDetail("legion-rogue-dual-wield.json"), kGeometry);
    EXPECT_EQ(report.firstLine, Text("- 마지막 수정시간 \t: 2017-05-14 11:56:09\r\n"));

    const auto general = [](int line) { return QRect(10, 30 + 17 * line, 350, 16); };
    // Both columns are 180 wide, with 10 pixels between them: the first covers x 10 to 190, the
    // second starts at 200. Lines are 20 high and 21 apart, so 209 is followed by 230.
    const auto first = [](int top) { return QRect(10, top, 180, 20); };
    const auto second = [](int top) { return QRect(200, top, 180, 20); };
    // The labels come as the general lines, then the whole first column, then the whole second.
    // Each column keeps its own running height: after the last line at 314, the next heading in
    // the first column stands at 314 + 21 + 10 = 345, while the second column reaches its next
    // heading at 377 + 21 + 10 = 408.
    ExpectLabels(report.labels, {
                                    {"- 서버 \t\t\t: Kil'jaeden", general(1), false},
                                    {"- 캐릭명 \t\t: Ginchey", general(2), false},
                                    {"- 레벨 \t\t\t: 110", general(3), false},
                                    {"- 업적 점수 \t\t: 11880", general(4), false},
                                    {"- 보유템 레벨 \t\t: 907", general(5), false},
                                    {"- 착용템 레벨 \t\t: 902.94", general(6), false},
                                    {"- 유물 레벨 \t\t: 43", general(7), false},
                                    {"- 전장 그룹 \t\t: Bloodlust", general(8), false},
                                    {"- 명예 승수 \t\t: 2035", general(9), false},

                                    {"=========== 능력치 ===========", first(209), true},
                                    {"- 힘     : 8478", first(230), false},
                                    {"- 민첩성 : 33469", first(251), false},
                                    {"- 지능   : 5003", first(272), false},
                                    {"- 체력   : 57092", first(293), false},
                                    {"- 생명력 : 3425520", first(314), false},
                                    // 10 pixels of gap, then one line down
                                    {"============ 공격 ============", first(345), true},
                                    {"- 주장비", first(366), false},
                                    {"└ 공격력      : 32231-37877", first(387), false},
                                    {"└ 공격 속도   : 1.693", first(408), false},
                                    {"└ 초당 공격력 : 20705.1", first(429), false},
                                    {"- 보조장비", first(450), false},
                                    {"└ 공격력      : 16115-18938", first(471), false},
                                    {"└ 공격 속도   : 1.693", first(492), false},
                                    {"└ 초당 공격력 : 10352.3", first(513), false},
                                    {"============ 주문 ============", first(544), true},
                                    {"- 주문 극대화 : 6920 (27.30%)", first(565), false},
                                    {"- 마나 회복", first(586), false},
                                    {"└ 비전투 : 0 / 5초", first(607), false},
                                    {"└ 전투중 : 0 / 5초", first(628), false},

                                    {"========== 강화 수치 =========", second(209), true},
                                    {"- 치명타   : 6920 (27.30%)", second(230), false},
                                    {"- 가속     : 1986 (5.296%)", second(251), false},
                                    {"- 특화     : 9743 (129.4%)", second(272), false},
                                    {"- 유연성   : 4871 (10.25%)", second(293), false},
                                    {"└ 공격력, 치유량 10.254% 증가", second(314), false},
                                    {"└ 받는 피해 5.1273% 감소", second(335), false},
                                    {"- 생기흡수 : 1.7%", second(356), false},
                                    {"- 광역회피 : 1.7% (+0%)", second(377), false},
                                    {"============ 방어 ============", second(408), true},
                                    {"- 방어도    : 2380", second(429), false},
                                    {"└ 물리피해 감소 : 24.360%", second(450), false},
                                    {"- 회피율    : 0 (16.32%)", second(471), false},
                                    {"- 무기 막기 : 0 (3%)", second(492), false},
                                    {"- 방패 막기 : 0 (0%)", second(513), false},
                                });

    EXPECT_EQ(report.keystoneLine,
              Text("쐐기돌 클리어 : 2+: 0     / 5+: 0     / 10+: 0     / 15+: 0    "));
    ASSERT_EQ(report.raidNames.size(), 38);
    EXPECT_EQ(report.raidNames.front(), QStringLiteral("Molten Core"));
    EXPECT_EQ(report.raidNames.back(), QStringLiteral("The Nighthold"));
    // The index counts from zero, so 37 is the last of the 38 names: a new report opens on the
    // latest raid in the list.
    EXPECT_EQ(report.selectedRaid, 37);
}

TEST(BuildReport, LaysOutEveryLineOfARealAnswer) {
    ExpectTheRoguesReport();
}

// Read and written with points, whatever the user's locale.
TEST(BuildReport, IsTheSameUnderACommaLocale) {
    const CommaLocale comma;
    // Without the locale the run would only repeat the previous test, so it is reported as
    // skipped, not as passed.
    if (!comma.Set()) {
        GTEST_SKIP() << kCommaLocale << " is not installed (scripts/setup generates it)";
    }
    ExpectTheRoguesReport();
}

TEST(BuildReport, LeavesOutTheOffHandWithoutOne) {
    // The hunter carries no off-hand item though its stats name off-hand damage; the
    // warrior's shield does no damage.
    for (const char* name : {"legion-hunter-raw.json", "legion-warrior-trimmed.json"}) {
        SCOPED_TRACE(name);
        const Report report = BuildReport(RealDetail(name), kGeometry);
        EXPECT_EQ(LabelStarting(report, "- 보조장비"), nullptr);
        // The off-hand block is four lines of 21 pixels. Without it the heading that stands at 544
        // in the rogue's report moves up by 84 to 460, which shows that no empty space is left
        // behind.
        const ReportLabel* spell = LabelAt(report, QRect(10, 460, 180, 20));
        ASSERT_NE(spell, nullptr);
        EXPECT_EQ(spell->text, Text("============ 주문 ============"));
        EXPECT_TRUE(spell->centred);
    }
    const Report hunter = BuildReport(RealDetail("legion-hunter-raw.json"), kGeometry);
    // The main hand still has its damage line at the usual height, so only the off-hand block was
    // dropped.
    const ReportLabel* damage = LabelAt(hunter, QRect(10, 387, 180, 20));
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->text, Text("└ 공격력      : 34118-34119"));
}

TEST(BuildReport, CutsPercentagesWithoutRounding) {
    const Report report = BuildReport(
        Parsed(R"({"stats":{"crit":25.36,"critRating":7000,"spellCrit":5}})"), kGeometry);
    ASSERT_NE(LabelStarting(report, "- 치명타"), nullptr);
    // The double nearest to 25.36 lies just below it, at 25.3599..., so cutting after four digits
    // gives 25.35 where rounding would give 25.36.
    EXPECT_EQ(LabelStarting(report, "- 치명타")->text, Text("- 치명타   : 7000 (25.35%)"));
    ASSERT_NE(LabelStarting(report, "- 주문 극대화"), nullptr);
    // No rating was given, so its place stays empty and two spaces remain before the bracket. A
    // whole percentage prints without a decimal point.
    EXPECT_EQ(LabelStarting(report, "- 주문 극대화")->text, Text("- 주문 극대화 :  (5%)"));
}

TEST(BuildReport, ReadsArmorAsTheLeadingDecimal) {
    struct Case {
        const char* armor;
        const char* reduction;
    };
    // The armor arrives as text, and only the number at its start is used. The results follow 100
    // * a / (a + 7390): 7390 gives 50.000, and "1e" is read as 1, giving 100 / 7391 = 0.01353,
    // which rounds to 0.014. Text without a number counts as zero. At -7390 the divisor would be
    // zero, and 1e999 is too large for a double; both must print 0.000 and not "inf" or "nan".
    for (const Case& c : std::vector<Case>{
             {"7390", "50.000"},
             {"", "0.000"},
             {"armor", "0.000"},
             {" 7390.0 armor", "50.000"},
             {"7.39e3", "50.000"},
             {"1e", "0.014"},     // an exponent without digits is no exponent
             {"-7390", "0.000"},  // no division by zero
             {"1e999", "0.000"},
         }) {
        CharacterDetail detail;
        detail.StatText(Stat::Armor) = Text(c.armor);
        const Report report = BuildReport(detail, kGeometry);
        const ReportLabel* line = LabelStarting(report, "└ 물리피해");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text, Text("└ 물리피해 감소 : ") + Text(c.reduction) + u'%') << c.armor;
    }
}

TEST(BuildReport, EmptyValuesPrintAsNothingOrZero) {
    const Report report = BuildReport(CharacterDetail{}, kGeometry);
    // Values kept as text print as nothing, even inside the brackets of a percentage, while values
    // kept as numbers print as zero with their usual count of decimals.
    for (const char* text :
         {"- 서버 \t\t\t: ", "- 힘     : ", "└ 공격력      : 0-0", "└ 공격 속도   : 0.000",
          "└ 초당 공격력 : 0.0", "- 치명타   :  (%)", "└ 물리피해 감소 : 0.000%"}) {
        const auto same = [text](const ReportLabel& label) { return label.text == Text(text); };
        EXPECT_TRUE(std::any_of(report.labels.begin(), report.labels.end(), same)) << text;
    }
    EXPECT_TRUE(report.buttons.empty());
    EXPECT_TRUE(report.raidNames.isEmpty());
    // One less than the number of raids, as above, which for an empty list is -1: nothing is
    // selected.
    EXPECT_EQ(report.selectedRaid, -1);
}

TEST(BuildReport, PlacesOneButtonPerSpecialisation) {
    // T1 is label 1100's rectangle; T2 the same size 10 pixels to its right.
    const QRect t1(408, 301, 184, 40);
    // One pixel separates the upper button from the lower: 301 + 40 + 1 = 342.
    const QRect t1Down(408, 342, 184, 40);
    const QRect t2(602, 301, 184, 40);
    const QRect t2Down(602, 342, 184, 40);
    // Builds a profile with the given number of talent entries, named by their index. Entry 1
    // alone is marked as selected, so a document with one entry has no selected one.
    const auto document = [](int entries) {
        std::string talents;
        for (int i = 0; i < entries; ++i) {
            talents += std::string(i == 0 ? "" : ",") + R"({"spec":{"name":"Spec)" +
                       std::to_string(i) + R"(","role":"DPS"})" +
                       (i == 1 ? R"(,"selected":true})" : "}");
        }
        return R"({"talents":[)" + talents + "]}";
    };
    const auto caption = [](int entry, bool selected) {
        return QStringLiteral("Spec%1 (DPS)").arg(entry) +
               (selected ? QStringLiteral("  Selected") : QString()) +
               Text("\n특성 계산기에서 보기");
    };
    struct Case {
        int entries;
        std::vector<QRect> rects;
    };
    // Buttons fill the left pair from top to bottom, then the right pair. Five entries still give
    // four buttons: there is no place for a fifth, and it is left out without an error.
    for (const Case& c :
         std::vector<Case>{{1, {t1}}, {3, {t1, t1Down, t2}}, {5, {t1, t1Down, t2, t2Down}}}) {
        SCOPED_TRACE(c.entries);
        const Report report = BuildReport(Parsed(document(c.entries)), kGeometry);
        ASSERT_EQ(report.buttons.size(), c.rects.size());
        for (size_t i = 0; i < c.rects.size(); ++i) {
            const int entry = static_cast<int>(i);
            // The id is tied to the entry's slot and not to the button's position in the list; the
            // two agree here only because no slot is empty.
            EXPECT_EQ(report.buttons[i].id, 30000 + entry);
            EXPECT_EQ(report.buttons[i].entry, entry);
            EXPECT_EQ(report.buttons[i].caption, caption(entry, entry == 1));
            EXPECT_EQ(report.buttons[i].rect, c.rects[i]);
        }
    }

    // A slot left empty keeps its place and its id unused.
    CharacterDetail gap;
    // Only slot 2 is filled, so the single button takes id 30002 and the upper right place, not
    // the first free one.
    gap.talents[2] = {0, Text("Arms"), Text("DPS"), {}, {}, {}};
    const Report report = BuildReport(gap, kGeometry);
    ASSERT_EQ(report.buttons.size(), 1u);
    EXPECT_EQ(report.buttons[0].id, 30002);
    EXPECT_EQ(report.buttons[0].rect, t2);
}

TEST(BuildReport, KeystoneLineAlignsEachCount) {
    CharacterDetail detail;
    // Each count is padded on the right to five characters, so 12 gets three spaces and 3 gets
    // four, and the text after it keeps its place as long as the font is of fixed width.
    detail.keystoneClears = {12, 3, 0, 0};
    EXPECT_EQ(BuildReport(detail, kGeometry).keystoneLine,
              Text("쐐기돌 클리어 : 2+: 12    / 5+: 3     / 10+: 0     / 15+: 0    "));
}

// Label 1102 at (408, 415)-(789, 429): the middle is 789 - 381 / 2 = 599, so names end at 579;
// the header stands one line below, at 430, each boss 15 pixels further down.
const QRect kRaidRow(408, 415, 381, 14);

QRect Names(int line) {
    return {408, 430 + 15 * line, 171, 14};
}

// Counts run from the middle at 599 to the row's right edge: 599 + 190 = 789.
QRect Counts(int line) {
    return {599, 430 + 15 * line, 190, 14};
}

struct ExpectedRow {
    const char* text;
    QRect rect;
    bool rightAligned;
};

void ExpectRows(const std::vector<RaidLabel>& rows, const std::vector<ExpectedRow>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(rows[i].text, Text(expected[i].text));
        EXPECT_EQ(rows[i].rect, expected[i].rect);
        EXPECT_EQ(rows[i].rightAligned, expected[i].rightAligned);
    }
}

TEST(RaidRows, ShowTheKillsOfTheChosenRaid) {
    const CharacterDetail detail = RealDetail("legion-rogue-dual-wield.json");
    const char* header = " 공찾   일반   영웅   신화";

    // RaidRows counts raids from 1, unlike selectedRaid, so the raid with index 37 is asked for as
    // 38. Its 21 rows are the header and a name and a count row for each of ten bosses, which puts
    // the tenth at indexes 19 and 20.
    const std::vector<RaidLabel> last = RaidRows(detail, 38, kRaidRow);
    ASSERT_EQ(last.size(), 21u);
    ExpectRows({last[0], last[1], last[2], last[19], last[20]},
               {{header, Counts(0), false},
                {"Skorpyron :", Names(1), true},
                {"   1      6      5      2", Counts(1), false},
                {"Gul'dan :", Names(10), true},
                {"   7      9      5      0", Counts(10), false}});

    ExpectRows(RaidRows(detail, 37, kRaidRow), {{header, Counts(0), false},
                                                {"Odyn :", Names(1), true},
                                                {"   3      1      2      0", Counts(1), false},
                                                {"Guarm :", Names(2), true},
                                                {"   3      0      2      0", Counts(2), false},
                                                {"Helya :", Names(3), true},
                                                {"   3      0      1      0", Counts(3), false}});

    // 1 or less is the first raid; past the last there is none to show.
    for (const int n : {1, 0, -5}) {
        const std::vector<RaidLabel> rows = RaidRows(detail, n, kRaidRow);
        ASSERT_EQ(rows.size(), 3u) << n;
        EXPECT_EQ(rows[1].text, QStringLiteral("Ragnaros :")) << n;
    }
    EXPECT_TRUE(RaidRows(detail, 39, kRaidRow).empty());
}

TEST(RaidRows, RaidWithoutBossesShowsTheHeaderAlone) {
    CharacterDetail detail;
    // With no raids at all not even the header appears, so an empty result means "no such raid"
    // and a lone header means a raid without bosses.
    EXPECT_TRUE(RaidRows(detail, 1, kRaidRow).empty());
    detail.raids.push_back({Text("Empty"), {}});
    ExpectRows(RaidRows(detail, 1, kRaidRow), {{" 공찾   일반   영웅   신화", Counts(0), false}});
}

// The service root is shared by the whole process. The old one is read in the initialiser, before
// the body replaces it, and the destructor restores it even when a test fails.
class OutsideAddresses : public testing::Test {
protected:
    OutsideAddresses() : previous_(ServiceAddresses::Current().ServiceRoot()) {
        ServiceAddresses::Configure(QStringLiteral("http://127.0.0.1:1"));
    }
    ~OutsideAddresses() override { ServiceAddresses::Configure(previous_); }

private:
    QString previous_;
};

TEST_F(OutsideAddresses, TalentCalculatorTakesTheChoicesAfterTheHash) {
    const CharacterDetail rogue = RealDetail("legion-rogue-dual-wield.json");
    EXPECT_EQ(TalentCalculatorAddress(rogue.talents[2]),
              QStringLiteral("http://127.0.0.1:1/talents#cZa!0002111"));
    // Codes cannot end the fragment or the address.
    const TalentEntry odd{0, Text("Spec"), Text("DPS"), Text("0.1#2 3%4/?"), Text("가"), Text("a")};
    // A "#", space or "%" inside a code is escaped, while "/" and "?" may stand in a fragment and
    // stay. The fifth member comes first in the fragment, and the fourth follows the "!".
    EXPECT_EQ(TalentCalculatorAddress(odd),
              QStringLiteral("http://127.0.0.1:1/talents#%EA%B0%80aa!0.1%232%203%254/?"));
}

TEST_F(OutsideAddresses, PictureIsBesideTheThumbnail) {
    struct Case {
        const char* thumbnail;
        const char* locale;
        const char* address;
    };
    // The thumbnail is kept up to its first "avatar.jpg", and the rest is dropped:
    // "a/avatar.jpg/b-avatar.jpg" leaves only "a/". Without that ending, as with the .png, none of
    // it is used. The locale picks the region, and an unknown one falls back to "kr". Slashes stay
    // as separators, but dots of a ".." part are escaped so that it is not resolved as a step
    // upwards.
    for (const Case& c : std::vector<Case>{
             {"kiljaeden/36/106335780-avatar.jpg", "en_US",
              "http://127.0.0.1:1/render/us/character/kiljaeden/36/106335780-profilemain.jpg"},
             {"azshara/1/2-avatar.jpg", "ko_KR",
              "http://127.0.0.1:1/render/kr/character/azshara/1/2-profilemain.jpg"},
             {"azshara/1/2-avatar.png", "ko_KR",
              "http://127.0.0.1:1/render/kr/character/profilemain.jpg"},
             {"", "xx_XX", "http://127.0.0.1:1/render/kr/character/profilemain.jpg"},
             {"a/avatar.jpg/b-avatar.jpg", "zh_TW",
              "http://127.0.0.1:1/render/tw/character/a/profilemain.jpg"},
             // nothing in a thumbnail leaves "/character/" or starts a query
             {"../../x-avatar.jpg", "ko_KR",
              "http://127.0.0.1:1/render/kr/character/%2E%2E/%2E%2E/x-profilemain.jpg"},
             {"a b/c?d#-avatar.jpg", "ko_KR",
              "http://127.0.0.1:1/render/kr/character/a%20b/c%3Fd%23-profilemain.jpg"},
         }) {
        EXPECT_EQ(PictureAddress(Text(c.thumbnail), Text(c.locale)), Text(c.address))
            << c.thumbnail;
    }
}

}  // namespace
