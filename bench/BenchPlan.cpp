/*
 * Builds the fixed character rows and settings that the bench runs work with. Two constant tables
 * pass through one conversion into rows; the watch list cycles through both, the long list repeats
 * the watch list, and the weekly roster is computed from the run number. No result depends on
 * chance or an earlier call, so separate processes get equal rows.
 */
#include "BenchPlan.h"

#include <array>

namespace BenchPlan {

namespace {

struct Known {
    const char* locale;
    const char* slug;
    const char* realm;
    const char* name;
};

// Characters of the sandbox's population; a Korean row's slug is its realm's display name,
// as the search hands it on.
constexpr std::array<Known, 9> kKorean{{
    {"ko_KR", "가로나", "가로나", "서리불꽃"},
    {"ko_KR", "데스윙", "데스윙", "서리불꽃"},
    {"ko_KR", "불타는-군단", "불타는-군단", "서리불꽃"},
    {"ko_KR", "하이잘", "하이잘", "서리불꽃"},
    {"ko_KR", "아즈샤라", "아즈샤라", "검은방패"},
    {"ko_KR", "굴단", "굴단", "빛의수호자"},
    {"ko_KR", "헬스크림", "헬스크림", "그림자칼날"},
    {"ko_KR", "듀로탄", "듀로탄", "바람노래"},
    {"ko_KR", "렉사르", "렉사르", "죽음의손길"},
}};

// Slug and display name differ here, so both columns matter, unlike in the Korean rows.
constexpr std::array<Known, 2> kOther{{
    {"en_US", "stormrage", "Stormrage", "Deathbringer"},
    {"en_GB", "draenor", "Draenor", "Brightblade"},
}};

CharacterRow RowOf(const Known& known) {
    CharacterRow row;
    row.locale = QString::fromUtf8(known.locale);
    row.realmSlug = QString::fromUtf8(known.slug);
    row.realmName = QString::fromUtf8(known.realm);
    row.characterName = QString::fromUtf8(known.name);
    return row;
}

}  // namespace

CharacterRow DetailRow() {
    // Picked by position: reordering kKorean changes which character is opened.
    return RowOf(kKorean[4]);
}

std::vector<CharacterRow> WatchRows() {
    std::vector<CharacterRow> rows;
    size_t korean = 0;
    size_t other = 0;
    for (int i = 0; i < kWatchRows; ++i) {
        // True for i = 9, 19, ..., 99, which gives 10 rows of other regions and 90 Korean ones.
        // Each table has its own counter, so every Korean character comes up ten times and the
        // list holds duplicates.
        if (i % kOtherRegionEvery == kOtherRegionEvery - 1) {
            rows.push_back(RowOf(kOther[other++ % kOther.size()]));
        } else {
            rows.push_back(RowOf(kKorean[korean++ % kKorean.size()]));
        }
    }
    return rows;
}

std::vector<CharacterRow> LargeListRows() {
    const std::vector<CharacterRow> watched = WatchRows();
    std::vector<CharacterRow> rows;
    rows.reserve(kLargeListRows);
    for (int i = 0; i < kLargeListRows; ++i) {
        // The remainder needs a watch list that isn't empty; with 100 rows the list repeats 500
        // times.
        rows.push_back(watched[static_cast<size_t>(i) % watched.size()]);
    }
    return rows;
}

std::vector<CharacterRow> WeeklyRun(int run) {
    static const std::array<std::pair<const char*, const char*>, 6> kClasses{{
        {"냉기", "마법사"},
        {"방어", "전사"},
        {"신성", "사제"},
        {"야수", "사냥꾼"},
        {"회복", "드루이드"},
        {"혈기", "죽음의 기사"},
    }};
    std::vector<CharacterRow> rows;
    for (int i = 0; i < kWeeklyCharacters; ++i) {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmSlug = row.realmName = QStringLiteral("아즈샤라");
        row.characterName = QStringLiteral("공대원%1").arg(i + 1);
        row.level = QStringLiteral("110");
        const auto& [spec, name] = kClasses[static_cast<size_t>(i) % kClasses.size()];
        row.specName = QString::fromUtf8(spec);
        row.className = QString::fromUtf8(name);
        // Everyone gains, each at a pace of its own, with a step back now and then.
        const double equipped =
            800 + (i % 7) * 3 + run * (0.2 + (i % 5) * 0.05) - (run % 9 == i % 9);
        row.equippedItemLevel = QString::asprintf("%.2f", equipped);
        row.bestItemLevel = QString::asprintf("%.2f", equipped + 4);
        // Whole-number division: the level rises every fifth run.
        row.artifactLevel = QString::number(run / 5 + i % 4);
        row.read.keystones = true;
        row.keystoneClears.plus2 = run * 2 + i;
        rows.push_back(row);
    }
    return rows;
}

void Configure(Settings& settings) {
    settings.apiKey = QStringLiteral("bench");
    settings.onlyMaxLevel = 0;
    settings.quickSearch = 0;
    settings.only1Realm = 0;
}

}  // namespace BenchPlan
