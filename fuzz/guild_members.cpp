// A guild's answer as an import reads it: its members, the filter, the rows on each member's
// realm, and the decisions against a list that holds some of them.
#include "FuzzSupport.h"

#include "guild/GuildMembers.h"
#include "guild/GuildRows.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<GuildRoster> roster =
        ReadGuildMembers(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!roster) {
        return 0;
    }
    const std::vector<size_t> kept =
        KeptMembers(roster->members, {GuildFilter::Ranks{0, 4}, GuildFilter::kDefaultMinimumLevel});
    KeptMembers(roster->members, {std::nullopt, 0});

    // Korean members through the realm table, the others through known realms and as they are.
    const std::vector<CharacterRow> korean =
        MemberRows(roster->members, {QStringLiteral("ko_KR"), {}});
    const std::vector<CharacterRow> rows =
        MemberRows(roster->members,
                   {QStringLiteral("en_GB"), {{roster->realm, roster->realm.toLower()}, {{}, {}}}});

    std::vector<CharacterRow> list;
    for (const size_t index : kept) {
        list.push_back(rows[index]);
    }
    list.insert(list.end(), korean.begin(), korean.begin() + std::min<size_t>(korean.size(), 3));
    const GuildAddition addition = RowsToAdd(list, rows);
    LeftTheGuild(list, addition.added, korean);
    return 0;
}
