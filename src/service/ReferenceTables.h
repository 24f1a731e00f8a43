#pragma once

#include <QString>
#include <QStringView>

#include <array>

// Fixed tables of the game's regions, locales, Korean realms, classes and races.
namespace ReferenceTables {

struct Region {
    const char* name;  // as the settings file and the region list show it
    const char* code;  // as addresses use it
};

inline constexpr std::array<Region, 5> kRegions{{
    {"US", "us"},
    {"Europe", "eu"},
    {"Korea", "kr"},
    {"Taiwan", "tw"},
    {"China", "cn"},
}};

struct Locale {
    const char* code;
    const char* regionCode;
};

inline constexpr std::array<Locale, 13> kLocales{{
    {"en_US", "us"},
    {"es_MX", "us"},
    {"pt_BR", "us"},
    {"en_GB", "eu"},
    {"es_ES", "eu"},
    {"fr_FR", "eu"},
    {"ru_RU", "eu"},
    {"de_DE", "eu"},
    {"pt_PT", "eu"},
    {"it_IT", "eu"},
    {"ko_KR", "kr"},
    {"zh_TW", "tw"},
    {"zh_CN", "cn"},
}};

inline constexpr int kKoreanRealmCount = 18;

// Realm name as the search uses it (the Burning Legion realm in its hyphen form), progress-site
// slug or null.
struct KoreanRealm {
    const char* name;
    const char* progressSlug;
};

extern const std::array<KoreanRealm, kKoreanRealmCount> kKoreanRealms;

// The one realm whose display name holds a space where the table writes a hyphen.
extern const char* const kBurningLegionSpaceName;
extern const char* const kBurningLegionHyphenName;

// Region code of a locale; a code not in the table (exact, case-sensitive) counts as kr.
QString RegionCodeForLocale(QStringView locale);

QString ApiBaseForLocale(QStringView locale);
QString PictureHostForLocale(QStringView locale);

// Which spelling of the Burning Legion realm the lookup recognises.
enum class RealmNameForm { Hyphen, Space };

// Progress-site slug of a Korean realm; names not in the table give "azshara".
QString ProgressSlugForRealm(QStringView realmName, RealmNameForm form);

QString ClassName(unsigned int id);
QString RaceName(unsigned int id);

}  // namespace ReferenceTables
