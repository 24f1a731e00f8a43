#pragma once

#include "guild/GuildMembers.h"
#include "model/CharacterRow.h"

#include <QSet>
#include <QString>

#include <vector>

// A realm by the display name the guild answer gives its members and the slug a watch list
// line keeps for it: an entry of a downloaded realm list, the configured realm, or the realm
// a guild was asked for under.
struct KnownRealm {
    QString name;
    QString slug;
};

// Where a member's realm is looked up. Korean realms come from the realm table, as the search
// writes them; the others from the known realms, by display name regardless of case. A realm
// found in neither keeps the answer's name as its slug, as a watch list line without a slug
// is read.
struct GuildRealms {
    QString locale;  // the locale the guild was asked for in, and each row's
    std::vector<KnownRealm> known;
};

// The member as a row of the lists: locale, realm slug and name, character name, level,
// class, race and specialisation ("???" for what the answer does not give).
CharacterRow MemberRow(const GuildMember& member, const GuildRealms& realms);
std::vector<CharacterRow> MemberRows(const std::vector<GuildMember>& members,
                                     const GuildRealms& realms);

// The same character: the same locale, and realm slug and name regardless of case, as the game
// has it.
bool SameCharacter(const CharacterRow& a, const CharacterRow& b);

// Characters as SameCharacter tells them apart, looked up in constant time.
class CharacterSet {
public:
    CharacterSet() = default;
    explicit CharacterSet(const std::vector<CharacterRow>& rows);

    bool Contains(const CharacterRow& row) const;
    // False when the character was there already.
    bool Insert(const CharacterRow& row);

private:
    QSet<QString> keys_;
};

// The rows an import adds to a list, in their order: those not in the list already, each
// once.
struct GuildAddition {
    std::vector<CharacterRow> added;
    int alreadyThere = 0;  // rows that the list held already (a repeat among the rows as well)
};
GuildAddition RowsToAdd(const std::vector<CharacterRow>& list,
                        const std::vector<CharacterRow>& rows);

// The indexes into the list of the rows that the guild's last import brought and that are no
// longer among its members (every member, whatever an import keeps): those who have left.
// Rows the user added otherwise, from the same realm too, are never among them.
std::vector<int> LeftTheGuild(const std::vector<CharacterRow>& list,
                              const std::vector<CharacterRow>& imported,
                              const std::vector<CharacterRow>& members);
