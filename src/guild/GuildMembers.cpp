/*
 * Turns a guild answer into a roster and picks the members an import keeps. ReadGuildMembers
 * judges each member separately, so an unusable one raises leftOut and the rest of the guild still
 * stands. KeptMembers returns indexes into the caller's list, which it neither copies nor
 * reorders; they hold good only while that list stays unchanged.
 */
#include "guild/GuildMembers.h"

#include "model/CharacterRow.h"
#include "service/JsonRead.h"
#include "service/JsonText.h"
#include "service/LineSafeText.h"

#include <json/value.h>

#include <algorithm>
#include <tuple>

namespace {

using JsonRead::Count;
using JsonRead::Element;
using JsonRead::Integer;
using JsonRead::Member;
using JsonRead::Text;

// A name or realm goes into watch list lines and addresses as it is: one that would be cut or
// would break its line is refused rather than turned into another character's.
bool Usable(const QString& text) {
    return !text.isEmpty() && text.size() <= kLongestRowText && LineSafeText::FitsALine(text);
}

int32_t Rank(const Json::Value& value) {
    // Rank 0 is the guild master, so a missing or textual rank has to be told apart before it is
    // read as a number.
    if (!value.isNumeric()) {
        return GuildMember::kUnknownRank;
    }
    const int32_t rank = Integer(value);
    return rank >= 0 ? rank : GuildMember::kUnknownRank;
}

}  // namespace

std::optional<GuildRoster> ReadGuildMembers(std::string_view answer) {
    Json::Value root;
    if (!ParseJson(answer, root) || !Member(root, "members").isArray()) {
        return std::nullopt;
    }
    GuildRoster roster;
    roster.name = RowText(Text(Member(root, "name")));
    roster.realm = RowText(Text(Member(root, "realm")));
    const Json::Value& members = Member(root, "members");
    roster.members.reserve(Count(members));
    for (Json::ArrayIndex i = 0; i < Count(members); ++i) {
        const Json::Value& entry = Element(members, i);
        const Json::Value& character = Member(entry, "character");
        GuildMember member;
        // Name and realm are taken without RowText, unlike the guild's own, so that Usable judges
        // the text just as the answer gave it.
        member.name = Text(Member(character, "name"));
        member.realm = Text(Member(character, "realm"));
        // The guild's realm steps in before the check below, so a missing realm alone does not
        // leave a member out.
        if (member.realm.isEmpty()) {
            member.realm = roster.realm;
        }
        if (!Usable(member.name) || !Usable(member.realm)) {
            ++roster.leftOut;
            continue;
        }
        member.rank = Rank(Member(entry, "rank"));
        member.level = Integer(Member(character, "level"));
        member.classId = Integer(Member(character, "class"));
        member.raceId = Integer(Member(character, "race"));
        member.specName = RowText(Text(Member(Member(character, "spec"), "name")));
        roster.members.push_back(std::move(member));
    }
    return roster;
}

bool GuildFilter::Keeps(const GuildMember& member) const {
    if (member.level < minimumLevel) {
        return false;
    }
    // Both ends belong to the range: 2 to 4 keeps 2, 3 and 4. The unknown rank has a test of its
    // own, so that even a range starting below zero does not admit it.
    return !ranks || (member.rank != GuildMember::kUnknownRank && member.rank >= ranks->first &&
                      member.rank <= ranks->last);
}

std::vector<size_t> KeptMembers(const std::vector<GuildMember>& members,
                                const GuildFilter& filter) {
    std::vector<size_t> kept;
    for (size_t index = 0; index < members.size(); ++index) {
        if (filter.Keeps(members[index])) {
            kept.push_back(index);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [&members](size_t left, size_t right) {
        const GuildMember& a = members[left];
        const GuildMember& b = members[right];
        // Unsigned, an unknown rank (-1) sorts after every known one.
        const auto rankA = static_cast<uint32_t>(a.rank);
        const auto rankB = static_cast<uint32_t>(b.rank);
        if (rankA != rankB) {
            return rankA < rankB;
        }
        // Levels fall while ranks rise: rank 1 at level 110, rank 1 at 120 and rank 0 at 100 come
        // out as 0/100, 1/120, 1/110.
        if (a.level != b.level) {
            return a.level > b.level;
        }
        // The realm settles the order of namesakes; members equal in all four values stay in the
        // answer's order.
        return std::tie(a.name, a.realm) < std::tie(b.name, b.realm);
    });
    return kept;
}
