#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// One member of a guild as the web API's guild answer lists it.
struct GuildMember {
    static constexpr int32_t kUnknownRank = -1;

    QString name;
    QString realm;  // the member's own realm (display name), which may be a connected one
    int32_t rank = kUnknownRank;  // 0 is the guild master, higher numbers lower ranks
    int32_t level = 0;
    int32_t classId = 0;
    int32_t raceId = 0;
    QString specName;  // empty when the answer gives none (low levels, older answers)

    bool operator==(const GuildMember&) const = default;
};

// A guild with its members, in the answer's order.
struct GuildRoster {
    QString name;
    QString realm;  // the guild's own realm (display name)
    std::vector<GuildMember> members;
    // Members left out: no name, or a name or realm that could not stand in a watch list line.
    int leftOut = 0;
};

// Reads a guild answer asked for with its members. Values of an unexpected type read as
// absent; a member without a realm of its own is on the guild's. Nothing when the answer is
// not a JSON object with a "members" array.
std::optional<GuildRoster> ReadGuildMembers(std::string_view answer);

// Which members an import keeps: a range of ranks (none: every rank, an unknown one too) and a
// lowest level.
struct GuildFilter {
    static constexpr int32_t kLowestRank = 9;  // the game's ranks run from 0 to 9
    static constexpr int32_t kDefaultMinimumLevel = 110;

    struct Ranks {
        int32_t first = 0;
        int32_t last = kLowestRank;

        bool operator==(const Ranks&) const = default;
    };

    std::optional<Ranks> ranks;
    int32_t minimumLevel = kDefaultMinimumLevel;

    bool Keeps(const GuildMember& member) const;
};

// The indexes of the members the filter keeps, highest rank first (unknown ranks last), then
// by level from the highest, then by name: the order in which an import shows and adds them.
std::vector<size_t> KeptMembers(const std::vector<GuildMember>& members, const GuildFilter& filter);
