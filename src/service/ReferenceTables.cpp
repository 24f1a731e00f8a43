/*
 * Maps locales, realm names and numeric ids to the codes, addresses and Korean names used
 * elsewhere. Every lookup is a linear search for an exact match in a constant table, and a miss
 * gives a fallback value instead of an error. The address functions first turn the locale into a
 * region code and then ask the current ServiceAddresses.
 */
#include "service/ReferenceTables.h"

#include "service/ServiceAddresses.h"

namespace ReferenceTables {

// Two spellings of one realm. kKoreanRealms holds only the hyphenated one; ProgressSlugForRealm
// swaps in the other for RealmNameForm::Space.
const char* const kBurningLegionSpaceName = "불타는 군단";
const char* const kBurningLegionHyphenName = "불타는-군단";

const std::array<KoreanRealm, kKoreanRealmCount> kKoreanRealms{{
    {"가로나", "garona"},
    {"굴단", "gul-dan"},
    {"노르간논", nullptr},
    {"달라란", "dalaran"},
    {"데스윙", "deathwing"},
    {"듀로탄", "durotan"},
    {"렉사르", "rexxar"},
    {"말퓨리온", "malfurion"},
    {kBurningLegionHyphenName, "burning-legion"},
    {"세나리우스", "cenarius"},
    {"스톰레이지", "stormrage"},
    {"아즈샤라", "azshara"},
    {"알렉스트라자", "alexstrasza"},
    {"와일드해머", "wildhammer"},
    {"윈드러너", "windrunner"},
    {"줄진", "zul-jin"},
    {"하이잘", "hyjal"},
    {"헬스크림", "hellscream"},
}};

namespace {

// Used both for a realm that is not in the table and for one listed with a null slug.
const char* const kDefaultProgressSlug = "azshara";
const char* const kUnknownName = "???";

struct NamedId {
    unsigned int id;
    const char* name;
};

constexpr std::array<NamedId, 12> kClassNames{{
    {1, "전사"},
    {2, "성기사"},
    {3, "사냥꾼"},
    {4, "도적"},
    {5, "사제"},
    {6, "죽음의 기사"},
    {7, "주술사"},
    {8, "마법사"},
    {9, "흑마법사"},
    {10, "수도사"},
    {11, "드루이드"},
    {12, "악마사냥꾼"},
}};

// The ids have gaps, so the table is searched by id and not indexed: 12 to 21 and 23 give
// kUnknownName. Three ids share one name, so a name does not lead back to a single id.
constexpr std::array<NamedId, 15> kRaceNames{{
    {1, "인간"},
    {2, "오크"},
    {3, "드워프"},
    {4, "나이트엘프"},
    {5, "언데드"},
    {6, "타우렌"},
    {7, "노움"},
    {8, "트롤"},
    {9, "고블린"},
    {10, "블러드엘프"},
    {11, "드레나이"},
    {22, "늑대인간"},
    {24, "판다렌"},
    {25, "판다렌"},
    {26, "판다렌"},
}};

template <std::size_t N>
QString NameForId(const std::array<NamedId, N>& table, unsigned int id) {
    for (const NamedId& entry : table) {
        if (entry.id == id) {
            return QString::fromUtf8(entry.name);
        }
    }
    return QString::fromUtf8(kUnknownName);
}

}  // namespace

QString RegionCodeForLocale(QStringView locale) {
    for (const Locale& entry : kLocales) {
        if (locale == QLatin1StringView(entry.code)) {
            return QString::fromLatin1(entry.regionCode);
        }
    }
    // An unknown or empty locale counts as Korean, and ApiBaseForLocale and PictureHostForLocale
    // inherit that choice.
    return QStringLiteral("kr");
}

QString ApiBaseForLocale(QStringView locale) {
    return ServiceAddresses::Current().WebApiBase(RegionCodeForLocale(locale));
}

QString PictureHostForLocale(QStringView locale) {
    return ServiceAddresses::Current().PictureServer(RegionCodeForLocale(locale));
}

QString ProgressSlugForRealm(QStringView realmName, RealmNameForm form) {
    for (const KoreanRealm& realm : kKoreanRealms) {
        QString name = QString::fromUtf8(realm.name);
        // Only this realm's spelling depends on the form. "불타는 군단" gives "burning-legion" with
        // Space; with another form it matches no entry and gives "azshara".
        if (form == RealmNameForm::Space && name == QString::fromUtf8(kBurningLegionHyphenName)) {
            name = QString::fromUtf8(kBurningLegionSpaceName);
        }
        if (realmName == name) {
            return QString::fromUtf8(realm.progressSlug ? realm.progressSlug
                                                        : kDefaultProgressSlug);
        }
    }
    return QString::fromUtf8(kDefaultProgressSlug);
}

QString ClassName(unsigned int id) {
    return NameForId(kClassNames, id);
}

QString RaceName(unsigned int id) {
    return NameForId(kRaceNames, id);
}

}  // namespace ReferenceTables
