/*
 * Turns guild members into character rows and compares lists of such rows. MemberRow finds a
 * member's realm through RealmOf and fills in the row; SameCharacter, CharacterSet, RowsToAdd and
 * LeftTheGuild rest on the text Key builds, so they agree on what counts as one character. The
 * only state kept between calls is the keys inside a CharacterSet.
 */
#include "guild/GuildRows.h"

#include "service/ReferenceTables.h"

#include <algorithm>
#include <optional>

namespace {

const char* const kUnknown = "???";
const char* const kKoreaRegion = "kr";

// A Korean realm as the realm table writes it, or nothing for a name the table lacks.
std::optional<QString> KoreanRealm(const QString& name) {
    // Rewritten rather than looked up, so this spelling is accepted whether or not the table lists
    // it.
    if (name == QString::fromUtf8(ReferenceTables::kBurningLegionSpaceName)) {
        return QString::fromUtf8(ReferenceTables::kBurningLegionHyphenName);
    }
    const auto& table = ReferenceTables::kKoreanRealms;
    const bool listed = std::any_of(table.begin(), table.end(), [&name](const auto& realm) {
        return name == QString::fromUtf8(realm.name);
    });
    return listed ? std::optional<QString>(name) : std::nullopt;
}

// The realm table is asked first, and only for a locale of the Korean region; there the name
// serves as the slug too. Names it lacks fall through to the known realms and at last to the name
// itself, so there is always a result.
KnownRealm RealmOf(const QString& name, const GuildRealms& realms) {
    if (ReferenceTables::RegionCodeForLocale(realms.locale) == QLatin1StringView(kKoreaRegion)) {
        if (const std::optional<QString> korean = KoreanRealm(name)) {
            return {*korean, *korean};
        }
    }
    const auto known =
        std::find_if(realms.known.begin(), realms.known.end(), [&name](const KnownRealm& realm) {
            // An entry without a slug is passed over, as its row's key would have an empty realm
            // part.
            return !realm.slug.isEmpty() && realm.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    if (known != realms.known.end()) {
        return *known;
    }
    return {name, name};
}

QString OrUnknown(const QString& text) {
    return text.isEmpty() ? QString::fromLatin1(kUnknown) : text;
}

// One text per character, whatever the case of its slug and name; each part with its length
// first, so that no text can pass for two.
QString Key(const CharacterRow& row) {
    QString key;
    for (const QString& part :
         {row.locale, row.realmSlug.toCaseFolded(), row.characterName.toCaseFolded()}) {
        // "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; without the lengths both
        // would be "abc".
        key += QString::number(part.size()) + u':' + part;
    }
    return key;
}

}  // namespace

CharacterRow MemberRow(const GuildMember& member, const GuildRealms& realms) {
    const KnownRealm realm = RealmOf(member.realm, realms);
    CharacterRow row;
    row.locale = realms.locale;
    row.realmSlug = realm.slug;
    row.realmName = realm.name;
    row.characterName = member.name;
    row.level = QString::number(member.level);
    row.className = ReferenceTables::ClassName(static_cast<unsigned>(member.classId));
    row.raceName = ReferenceTables::RaceName(static_cast<unsigned>(member.raceId));
    row.specName = OrUnknown(member.specName);
    return row;
}

std::vector<CharacterRow> MemberRows(const std::vector<GuildMember>& members,
                                     const GuildRealms& realms) {
    std::vector<CharacterRow> rows;
    rows.reserve(members.size());
    for (const GuildMember& member : members) {
        rows.push_back(MemberRow(member, realms));
    }
    return rows;
}

bool SameCharacter(const CharacterRow& a, const CharacterRow& b) {
    return Key(a) == Key(b);
}

CharacterSet::CharacterSet(const std::vector<CharacterRow>& rows) {
    keys_.reserve(static_cast<qsizetype>(rows.size()));
    for (const CharacterRow& row : rows) {
        keys_.insert(Key(row));
    }
}

bool CharacterSet::Contains(const CharacterRow& row) const {
    return keys_.contains(Key(row));
}

bool CharacterSet::Insert(const CharacterRow& row) {
    const qsizetype before = keys_.size();
    keys_.insert(Key(row));
    // Inserting a key that is present leaves the size alone, so growth alone tells a new
    // character, with the key built once.
    return keys_.size() != before;
}

GuildAddition RowsToAdd(const std::vector<CharacterRow>& list,
                        const std::vector<CharacterRow>& rows) {
    CharacterSet present(list);
    GuildAddition addition;
    for (const CharacterRow& row : rows) {
        // The set takes in each row as it goes: for a list of A and rows B, B, A, only one B is
        // added and alreadyThere ends at 2.
        if (present.Insert(row)) {
            addition.added.push_back(row);
        } else {
            ++addition.alreadyThere;
        }
    }
    return addition;
}

std::vector<int> LeftTheGuild(const std::vector<CharacterRow>& list,
                              const std::vector<CharacterRow>& imported,
                              const std::vector<CharacterRow>& members) {
    const CharacterSet before(imported);
    const CharacterSet now(members);
    std::vector<int> left;
    for (size_t index = 0; index < list.size(); ++index) {
        // The indexes come out ascending, so a caller that erases by them has to start from the
        // last, or the later ones shift.
        if (before.Contains(list[index]) && !now.Contains(list[index])) {
            left.push_back(static_cast<int>(index));
        }
    }
    return left;
}
