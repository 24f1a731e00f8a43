/*
 * Builds the address behind a link cell from the other cells of the same line. SearchListLink and
 * WatchListLink settle the region, language and realm form for their list, then share one builder
 * per site. A line that does not exist, a column without a link, or a checked path part made of
 * dots alone gives an empty string. Nothing is kept between calls, so an address follows the cells
 * as they stand.
 */
#include "watch/ListLinks.h"

#include "lists/ListColumns.h"
#include "service/AddressEncoding.h"
#include "service/ReferenceTables.h"
#include "service/ServiceAddresses.h"

#include <algorithm>
#include <initializer_list>

namespace ListLinks {

namespace {

using namespace ListColumns;
using ReferenceTables::RealmNameForm;

const char* const kKoreanLocale = "ko_KR";
const char* const kKoreanRegion = "kr";
const char* const kKoreanLanguage = "ko";

// With the link columns at 9 to 12 these are 9, 10, 11 and 12; the switches below need them
// distinct.
constexpr int kProfileLink = kFirstLink;
constexpr int kProgressLink = kFirstLink + 1;
constexpr int kGearLink = kFirstLink + 2;
constexpr int kCombatLogLink = kLastLink;

// A browser reads "%2E" as a dot too, so a segment of dots alone would step out of its place
// however it is encoded: a link with one opens nothing.
bool OpensSafely(std::initializer_list<QStringView> segments) {
    return std::none_of(segments.begin(), segments.end(), [](QStringView segment) {
        // all_of is true for an empty segment, so without the first test a blank cell would count
        // as dots. ".." is refused, "a.." passes.
        return !segment.isEmpty() &&
               std::all_of(segment.begin(), segment.end(), [](QChar c) { return c == u'.'; });
    });
}

QString ProfileLink(const QString& region, const QString& language, const QString& realm,
                    const QString& name) {
    if (!OpensSafely({language, realm, name})) {
        return {};
    }
    return ServiceAddresses::Current().CharacterPage(region, language, realm, name);
}

QString ProgressLink(const QString& region, const QString& slug, const QString& name) {
    if (!OpensSafely({region, slug, name})) {
        return {};
    }
    return ServiceAddresses::Current().ProgressSite() + QStringLiteral("/character/") + region +
           u'/' + PathSegment(slug) + u'/' + PathSegment(name);
}

QString GearLink(const QString& region, const QString& realm, const QString& name) {
    if (!OpensSafely({region, realm, name})) {
        return {};
    }
    return ServiceAddresses::Current().GearSite() + QStringLiteral("/wow/gear/") + region + u'/' +
           PathSegment(realm) + u'/' + PathSegment(name);
}

QString CombatLogLink(const QString& name) {
    // The name goes into the query, where dots do not step through a path, so it needs no dot
    // check; encoding keeps an "&" or "#" from ending the term.
    return ServiceAddresses::Current().CombatLogSite() + QStringLiteral("/search/?term=") +
           PercentEncoded(name);
}

// A watch line may carry no slug; the progress site only knows its own slugs for Korean
// realms, and never apostrophes or blanks.
QString WatchProgressSlug(const QString& locale, const QString& slug, const QString& realm) {
    QString prepared = slug;
    // The realm name stands in for a missing slug. The name swapped here has to be in its hyphen
    // form, because the Korean lookup below is asked for that form.
    if (prepared.isEmpty()) {
        prepared = realm == QString::fromUtf8(ReferenceTables::kBurningLegionSpaceName)
                       ? QString::fromUtf8(ReferenceTables::kBurningLegionHyphenName)
                       : realm;
    }
    if (locale == QLatin1StringView(kKoreanLocale)) {
        prepared = ReferenceTables::ProgressSlugForRealm(prepared, RealmNameForm::Hyphen);
    }
    // Runs after the lookup, so its result is covered too. Outside the Korean locale, an empty
    // slug with realm "Aerie Peak" gives "Aerie-Peak", and "Kil'jaeden" gives "Kil-jaeden".
    prepared.replace(u'\'', u'-');
    prepared.replace(u' ', u'-');
    return prepared;
}

}  // namespace

QString SearchListLink(const ListLineModel& lines, int line, int column) {
    if (!lines.HasLine(line)) {
        return {};
    }
    const QString region = QString::fromLatin1(kKoreanRegion);
    const QString realm = lines.Cell(line, kRealm);
    const QString name = lines.Cell(line, kCharacter);
    switch (column) {
        case kProfileLink:
            return ProfileLink(region, QString::fromLatin1(kKoreanLanguage), realm, name);
        case kProgressLink:
            // The realm cell holds the display name, so the lookup is asked for the form with
            // blanks, not the hyphen form used for watch lines.
            return ProgressLink(
                region, ReferenceTables::ProgressSlugForRealm(realm, RealmNameForm::Space), name);
        case kGearLink:
            return GearLink(region, realm, name);
        case kCombatLogLink:
            return CombatLogLink(name);
        default:
            return {};
    }
}

QString WatchListLink(const ListLineModel& lines, int line, int column) {
    if (!lines.HasLine(line)) {
        return {};
    }
    const QString locale = lines.Cell(line, kLocale);
    const QString region = ReferenceTables::RegionCodeForLocale(locale);
    const QString slug = lines.Cell(line, kSlug);
    const QString name = lines.Cell(line, kCharacter);
    switch (column) {
        case kProfileLink:
            // The language is the first two characters of the locale: "ko_KR" gives "ko". The slug
            // cell is used as it is here and for the gear link; only the progress link falls back
            // to the realm name.
            return ProfileLink(region, locale.left(2), slug, name);
        case kProgressLink:
            return ProgressLink(region, WatchProgressSlug(locale, slug, lines.Cell(line, kRealm)),
                                name);
        case kGearLink:
            return GearLink(region, slug, name);
        case kCombatLogLink:
            return CombatLogLink(name);
        default:
            return {};
    }
}

}  // namespace ListLinks
