/*
 * Builds the realm list a guild import offers, the filter it applies and the record it leaves
 * behind, in functions that share no state. Realms takes its preselected entry from the settings,
 * or from a count over the watch list when those name no single realm. ShownOrder borrows the
 * filtering of KeptMembers for the sort alone, and ImportedRows reduces four row lists to one by
 * set membership.
 */
#include "guild/GuildImportRules.h"

#include "service/ReferenceTables.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace GuildImportRules {
namespace {

const char* const kKoreanLocale = "ko_KR";

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

RealmChoices Realms(const Settings& settings, const std::vector<WatchedRealm>& watched) {
    RealmChoices realms;
    const QString korean = Text(kKoreanLocale);
    for (const ReferenceTables::KoreanRealm& realm : ReferenceTables::kKoreanRealms) {
        const QString name = Text(realm.name);
        realms.choices.push_back({name, korean, name, {}});
    }
    // A configured realm needs the switch, the realm and the locale together; lacking one of them,
    // the watch list decides.
    if (settings.only1Realm == 0 || settings.realm.isEmpty() || settings.locale.isEmpty()) {
        QHash<QString, size_t> counts;
        for (const WatchedRealm& where : watched) {
            if (where.locale == korean) {
                ++counts[where.realm];
            }
        }
        // The first of equals in the table's order; no Korean row leaves the first realm.
        size_t most = 0;
        for (size_t at = 0; at < realms.choices.size(); ++at) {
            const size_t count = counts.value(realms.choices[at].realm);
            if (count > most) {
                most = count;
                realms.selected = static_cast<int>(at);
            }
        }
        return realms;
    }
    if (settings.locale == korean) {
        // The lookup below compares whole names, so the spelling with a space is first exchanged
        // for the one with a hyphen.
        const QString name = settings.realm == Text(ReferenceTables::kBurningLegionSpaceName)
                                 ? Text(ReferenceTables::kBurningLegionHyphenName)
                                 : settings.realm;
        const auto found =
            std::find_if(realms.choices.begin(), realms.choices.end(),
                         [&name](const RealmChoice& choice) { return choice.realm == name; });
        if (found != realms.choices.end()) {
            realms.selected = static_cast<int>(found - realms.choices.begin());
            return realms;
        }
    }
    // A Korean realm that the table lacks gets here too and is offered like a realm of another
    // region.
    RealmChoice configured;
    configured.label =
        settings.region.isEmpty()
            ? QStringLiteral("%1 (%2)").arg(settings.realm, settings.locale)
            : QStringLiteral("%1 (%2, %3)").arg(settings.realm, settings.region, settings.locale);
    configured.locale = settings.locale;
    configured.realm = settings.slug.isEmpty() ? settings.realm : settings.slug;
    if (!settings.slug.isEmpty()) {
        configured.known.push_back({settings.realm, settings.slug});
    }
    // Put in front, it takes index 0, which selected still holds from its default; the Korean
    // realms each move down by one.
    realms.choices.insert(realms.choices.begin(), std::move(configured));
    return realms;
}

GuildFilter Filter(int32_t firstRank, int32_t lastRank, int32_t minimumLevel) {
    GuildFilter filter;
    filter.minimumLevel = minimumLevel;
    // Ranks 7 and 2 become 2 to 7. Ranks 0 and 9 equal a default Ranks, so no range is set and
    // unknown ranks pass; 0 to 8 sets one and drops them.
    const GuildFilter::Ranks ranks{std::min(firstRank, lastRank), std::max(firstRank, lastRank)};
    if (ranks != GuildFilter::Ranks{}) {
        filter.ranks = ranks;
    }
    return filter;
}

std::vector<size_t> ShownOrder(const std::vector<GuildMember>& members) {
    GuildFilter everyone;
    // The default minimum of 110 would hide lower levels, so it gives way to the smallest value
    // there is.
    everyone.minimumLevel = std::numeric_limits<int32_t>::min();
    return KeptMembers(members, everyone);
}

std::vector<CharacterRow> ImportedRows(const std::vector<CharacterRow>& list,
                                       const std::vector<CharacterRow>& earlier,
                                       const std::vector<CharacterRow>& checked,
                                       const std::vector<CharacterRow>& members) {
    const CharacterSet stayed(members);
    CharacterSet brought(earlier);
    for (const CharacterRow& row : checked) {
        brought.Insert(row);
    }
    CharacterSet taken;
    std::vector<CharacterRow> imported;
    for (const CharacterRow& row : list) {
        // With list A, B, C, members A, B, earlier A and checked C, only A is recorded: B was
        // brought by no import, and C is no longer a member.
        if (stayed.Contains(row) && brought.Contains(row) && taken.Insert(row)) {
            imported.push_back(row);
        }
    }
    return imported;
}

}  // namespace GuildImportRules
