#include "service/ReferenceTables.h"
#include "service/ServiceAddresses.h"

#include <gmock/gmock.h>

using namespace ReferenceTables;

namespace {

struct LocaleCase {
    const char* locale;
    const char* region;
};

class RegionOfLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(RegionOfLocale, FollowsTheTableAndDefaultsToKorea) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(RegionCodeForLocale(QString::fromUtf8(c.locale)), QString::fromLatin1(c.region));
    // The address table is shared by the whole process, so it is set here and does not depend on
    // which test ran before. The expectations below are taken from the same table, so they test
    // the choice of region and not the text of the addresses.
    ServiceAddresses::Configure({});
    EXPECT_EQ(ApiBaseForLocale(QString::fromUtf8(c.locale)),
              ServiceAddresses::Current().WebApiBase(QString::fromLatin1(c.region)));
    EXPECT_EQ(PictureHostForLocale(QString::fromUtf8(c.locale)),
              ServiceAddresses::Current().PictureServer(QString::fromLatin1(c.region)));
}

// The language part alone does not decide: pt_BR belongs to us and pt_PT to eu. Neither case nor
// blanks are normalised, so "en_us" and "en_US " fall back to kr.
INSTANTIATE_TEST_SUITE_P(Locales, RegionOfLocale,
                         testing::Values(LocaleCase{"en_US", "us"}, LocaleCase{"es_MX", "us"},
                                         LocaleCase{"pt_BR", "us"}, LocaleCase{"en_GB", "eu"},
                                         LocaleCase{"pt_PT", "eu"}, LocaleCase{"it_IT", "eu"},
                                         LocaleCase{"ko_KR", "kr"}, LocaleCase{"zh_TW", "tw"},
                                         LocaleCase{"zh_CN", "cn"},
                                         // unknown codes, compared exactly
                                         LocaleCase{"", "kr"}, LocaleCase{"KO_KR", "kr"},
                                         LocaleCase{"en_us", "kr"}, LocaleCase{"en_US ", "kr"}));

TEST(ReferenceTables, RegionsAndLocalesKeepTheirOrder) {
    std::vector<std::string> regions;
    for (const auto& region : kRegions) {
        regions.push_back(region.name);
    }
    EXPECT_THAT(regions, testing::ElementsAre("US", "Europe", "Korea", "Taiwan", "China"));
    EXPECT_STREQ(kLocales.front().code, "en_US");
    // Fixed positions: an entry inserted ahead of ko_KR would shift it and fail here.
    EXPECT_STREQ(kLocales[10].code, "ko_KR");
    EXPECT_STREQ(kLocales.back().code, "zh_CN");
}

TEST(ReferenceTables, ClassNamesByIdWithUnknownIds) {
    EXPECT_EQ(ClassName(1), QStringLiteral("전사"));
    EXPECT_EQ(ClassName(6), QStringLiteral("죽음의 기사"));
    EXPECT_EQ(ClassName(12), QStringLiteral("악마사냥꾼"));
    // 4294967295 is what -1 becomes as an unsigned int, so the lookup must check its range before
    // using the id as an index.
    for (unsigned int unknown : {0u, 13u, 4294967295u}) {
        EXPECT_EQ(ClassName(unknown), QStringLiteral("???")) << unknown;
    }
}

TEST(ReferenceTables, RaceNamesByIdWithGapsAndThreePandaren) {
    EXPECT_EQ(RaceName(1), QStringLiteral("인간"));
    EXPECT_EQ(RaceName(11), QStringLiteral("드레나이"));
    EXPECT_EQ(RaceName(22), QStringLiteral("늑대인간"));
    for (unsigned int pandaren : {24u, 25u, 26u}) {
        EXPECT_EQ(RaceName(pandaren), QStringLiteral("판다렌"));
    }
    for (unsigned int unknown : {0u, 12u, 21u, 23u, 27u}) {
        EXPECT_EQ(RaceName(unknown), QStringLiteral("???")) << unknown;
    }
}

TEST(ReferenceTables, KoreanRealmsInSearchOrder) {
    // Fatal on a wrong size, because the lines below index into the table.
    ASSERT_EQ(kKoreanRealms.size(), 18u);
    EXPECT_STREQ(kKoreanRealms.front().name, "가로나");
    EXPECT_STREQ(kKoreanRealms[8].name, "불타는-군단");
    EXPECT_STREQ(kKoreanRealms.back().name, "헬스크림");
}

struct SlugCase {
    const char* realm;
    RealmNameForm form;
    const char* slug;
};

class ProgressSlug : public testing::TestWithParam<SlugCase> {};

TEST_P(ProgressSlug, LooksUpTheRealmInItsForm) {
    const SlugCase& c = GetParam();
    EXPECT_EQ(ProgressSlugForRealm(QString::fromUtf8(c.realm), c.form), QString::fromUtf8(c.slug));
}

// The form says how the caller writes a realm of several words, and only that spelling matches:
// "불타는-군단" is found as Hyphen but not as Space. A miss gives "azshara", so that slug alone does
// not tell whether a realm was found.
INSTANTIATE_TEST_SUITE_P(
    Realms, ProgressSlug,
    testing::Values(SlugCase{"가로나", RealmNameForm::Hyphen, "garona"},
                    SlugCase{"굴단", RealmNameForm::Space, "gul-dan"},
                    SlugCase{"노르간논", RealmNameForm::Hyphen, "azshara"},
                    SlugCase{"불타는-군단", RealmNameForm::Hyphen, "burning-legion"},
                    SlugCase{"불타는 군단", RealmNameForm::Hyphen, "azshara"},
                    SlugCase{"불타는 군단", RealmNameForm::Space, "burning-legion"},
                    SlugCase{"불타는-군단", RealmNameForm::Space, "azshara"},
                    SlugCase{"헬스크림", RealmNameForm::Space, "hellscream"},
                    SlugCase{"Azshara", RealmNameForm::Hyphen, "azshara"},
                    SlugCase{"", RealmNameForm::Hyphen, "azshara"}));

}  // namespace
