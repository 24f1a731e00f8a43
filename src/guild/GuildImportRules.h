#pragma once

#include "guild/GuildMembers.h"
#include "guild/GuildRows.h"
#include "model/CharacterRow.h"
#include "settings/Settings.h"

#include <QString>

#include <cstdint>
#include <vector>

// What the guild import window decides: where a guild may be looked for, which members it
// keeps, and what an import leaves recorded for the next one.
namespace GuildImportRules {

// A realm the window offers: the text it shows, and the locale and realm the request takes.
struct RealmChoice {
    QString label;
    QString locale;
    QString realm;
    // The realms the answer's members may name beyond the Korean ones.
    std::vector<KnownRealm> known;
};

struct RealmChoices {
    std::vector<RealmChoice> choices;
    int selected = 0;
};

// Where a watched character is, as the watch list shows it.
struct WatchedRealm {
    QString locale;
    QString realm;
};

// The eighteen Korean realms as the search writes them and, while the settings search one
// realm of another region, that realm first; a configured Korean realm is chosen among the
// eighteen instead of being offered twice. Without a configured realm, the Korean realm most of
// the watch list is on is chosen: a raid's guild is usually its members' realm.
RealmChoices Realms(const Settings& settings, const std::vector<WatchedRealm>& watched);

// The ranks from first to last in either order; the whole range keeps unknown ranks too.
GuildFilter Filter(int32_t firstRank, int32_t lastRank, int32_t minimumLevel);

// Every member in the order the window shows them: by rank, then level, then name.
std::vector<size_t> ShownOrder(const std::vector<GuildMember>& members);

// What the guild's record holds after an import: the rows of the list as it now stands that
// are still members and that this import checked or an earlier one brought, each once. Those
// who left are asked about once; the user's answer stands after that.
std::vector<CharacterRow> ImportedRows(const std::vector<CharacterRow>& list,
                                       const std::vector<CharacterRow>& earlier,
                                       const std::vector<CharacterRow>& checked,
                                       const std::vector<CharacterRow>& members);

}  // namespace GuildImportRules
