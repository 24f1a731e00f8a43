#pragma once

#include "model/CharacterRow.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// One specialisation of the character; an empty spec name marks an empty slot.
struct TalentEntry {
    int32_t selected = 0;
    QString specName;
    QString specRole;
    QString talentCode;  // "calcTalent"
    QString classCode;   // "calcClass"
    QString specCode;    // "calcSpec"

    bool operator==(const TalentEntry&) const = default;
};

struct DetailBoss {
    QString name;
    BossKills kills;

    bool operator==(const DetailBoss&) const = default;
};

struct DetailRaid {
    QString name;
    std::vector<DetailBoss> bosses;

    bool operator==(const DetailRaid&) const = default;
};

// The profile document's "stats" members, in the order the detail keeps them.
enum class Stat : uint8_t {
    Health,
    Str,
    Agi,
    Int,
    Sta,
    Crit,
    CritRating,
    Mana5,
    Mana5Combat,
    HasteRating,
    HasteRatingPercent,
    Mastery,
    MasteryRating,
    Leech,
    Versatility,
    VersatilityDamageDoneBonus,
    VersatilityDamageTakenBonus,
    AvoidanceRating,
    AvoidanceRatingBonus,
    SpellCrit,
    SpellCritRating,
    Armor,
    Dodge,
    DodgeRating,
    Parry,
    ParryRating,
    Block,
    BlockRating,
    MainHandDmgMin,
    MainHandDmgMax,
    MainHandSpeed,
    MainHandDps,
    OffHandDmgMin,
    OffHandDmgMax,
    OffHandSpeed,
    OffHandDps,
};

inline constexpr std::array<const char*, 36> kStatMembers{
    "health",
    "str",
    "agi",
    "int",
    "sta",
    "crit",
    "critRating",
    "mana5",
    "mana5Combat",
    "hasteRating",
    "hasteRatingPercent",
    "mastery",
    "masteryRating",
    "leech",
    "versatility",
    "versatilityDamageDoneBonus",
    "versatilityDamageTakenBonus",
    "avoidanceRating",
    "avoidanceRatingBonus",
    "spellCrit",
    "spellCritRating",
    "armor",
    "dodge",
    "dodgeRating",
    "parry",
    "parryRating",
    "block",
    "blockRating",
    "mainHandDmgMin",
    "mainHandDmgMax",
    "mainHandSpeed",
    "mainHandDps",
    "offHandDmgMin",
    "offHandDmgMax",
    "offHandSpeed",
    "offHandDps",
};
static_assert(static_cast<size_t>(Stat::OffHandDps) + 1 == kStatMembers.size());

// The most raids, and bosses of one raid, that a document can make a detail window hold and
// lay out; the game's whole history fits well inside both.
inline constexpr size_t kMostRaids = 100;
inline constexpr size_t kMostBossesPerRaid = 40;
inline constexpr size_t kTalentEntries = 4;

// Everything one detail window shows of its character.
struct CharacterDetail {
    int32_t hasOffHand = 0;
    QString lastModified;
    QString locale;
    QString realm;
    QString name;
    QString level;
    QString raceName;  // from the reference tables, for the command line's detail
    QString className;
    QString battlegroup;
    QString honorableKills;
    QString achievementPoints;
    QString thumbnail;
    QString averageItemLevel;
    QString equippedItemLevel;
    // Also where the request leaves its verdict markers; the window never shows them.
    QString artifactLevel;
    KeystoneClears keystoneClears{};
    std::array<QString, kStatMembers.size()> stats;
    std::array<TalentEntry, kTalentEntries> talents;
    std::vector<DetailRaid> raids;

    const QString& StatText(Stat stat) const { return stats[static_cast<size_t>(stat)]; }
    QString& StatText(Stat stat) { return stats[static_cast<size_t>(stat)]; }

    bool operator==(const CharacterDetail&) const = default;
};

// What the row already knows, shown until the document has been read.
void CopyFromRow(const CharacterRow& row, CharacterDetail& detail);

// Fills the detail from a character's profile document. A text that does not parse, or whose
// root is not an object, is refused and changes nothing. Talents and raids are replaced whole,
// so that reading the same document twice holds it once.
bool ParseProfile(std::string_view document, CharacterDetail& detail);
