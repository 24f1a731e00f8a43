/*
 * Derives display texts and keystone counts from a profile document. Values are fetched through
 * JsonRead, so a missing or mistyped member counts as 0 or as no elements rather than stopping the
 * calculation. The functions share no state and each starts again from the root; HasOffHand also
 * decides which slot completes the item level mean.
 */
#include "service/ProfileDocument.h"

#include "platform/CRuntimeText.h"
#include "platform/LocalTime.h"
#include "service/JsonRead.h"

#include <array>
#include <ctime>
#include <limits>
#include <optional>

namespace ProfileDocument {

namespace {

using JsonRead::Count;
using JsonRead::Element;
using JsonRead::Integer;
using JsonRead::Member;

// Slots summed before the off hand, which has its own rule.
constexpr std::array<const char*, 15> kSlotsBeforeOffHand{
    "head", "neck", "shoulder", "back",    "chest",    "wrist",    "hands",    "waist",
    "legs", "feet", "finger1",  "finger2", "trinket1", "trinket2", "mainHand",
};

// The leading decimal digits of a text; a number too long for 64 bits stays at the largest one
// instead of wrapping into some other time.
int64_t LeadingDigits(const QString& text) {
    // A text that does not start with a digit, a minus sign included, gives 0.
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            break;
        }
        const int digit = c.unicode() - u'0';
        // The test runs before the multiplication, which could overflow. With value
        // 922337203685477580, a digit 7 gives exactly the largest number, while an 8 exceeds the
        // limit and gives kLargest, where further digits leave it.
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    return value;
}

int64_t ItemLevel(const Json::Value& items, const char* slot) {
    return Integer(Member(Member(items, slot), "itemLevel"));
}

int64_t TraitRanks(const Json::Value& weapon) {
    const Json::Value& traits = Member(weapon, "artifactTraits");
    int64_t ranks = 0;
    for (Json::ArrayIndex i = 0; i < Count(traits); ++i) {
        ranks += Integer(Member(Element(traits, i), "rank"));
    }
    return ranks;
}

}  // namespace

QString LastModifiedText(const Json::Value& root) {
    const int64_t milliseconds = LeadingDigits(JsonRead::Text(Member(root, "lastModified")));
    // The division drops the milliseconds: "1500000000123" becomes 1500000000 seconds. Without the
    // member the text shows second 0, the start of 1970 UTC.
    return LocalTimeText(static_cast<uint64_t>(milliseconds) / 1000u);
}

QString LocalTimeText(uint64_t seconds) {
    int year = 0;
    int month = 0;
    int day = 0;
    // These starting values are what gets printed when there is no local time; %02d writes -1 as
    // "-1".
    int hour = -1;
    int minute = -1;
    int second = -1;
    const std::optional<std::tm> local =
        seconds > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
            ? std::nullopt
            : LocalCalendarTime(static_cast<int64_t>(seconds));
    if (local) {
        year = local->tm_year + 1900;
        month = local->tm_mon + 1;
        day = local->tm_mday;
        hour = local->tm_hour;
        minute = local->tm_min;
        second = local->tm_sec;
    }
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                             second);
}

bool HasOffHand(const Json::Value& root) {
    return Member(Member(root, "items"), "offHand").isObject();
}

QString ArtifactLevelText(const Json::Value& root) {
    const Json::Value& items = Member(root, "items");
    const Json::Value& mainHand = Member(items, "mainHand");
    const Json::Value& offHand = Member(items, "offHand");
    // Each relic socketed adds a rank to a trait without being a trait the player bought.
    const int64_t level = TraitRanks(mainHand) + TraitRanks(offHand) -
                          Count(Member(mainHand, "relics")) - Count(Member(offHand, "relics"));
    // The sum is signed, so a document with more relics than ranks gives a negative number instead
    // of wrapping.
    return QString::number(level);
}

QString EquippedItemLevelText(const Json::Value& root) {
    const Json::Value& items = Member(root, "items");
    int64_t sum = 0;
    for (const char* slot : kSlotsBeforeOffHand) {
        sum += ItemLevel(items, slot);
    }
    // This is the sixteenth summand, and 0.0625 is 1/16. With 15 slots at 900 and no off hand, the
    // main hand is added again: 14400 * 0.0625 gives 900. An empty slot adds 0 but the divisor
    // stays 16.
    sum += ItemLevel(items, HasOffHand(root) ? "offHand" : "mainHand");
    const float level = static_cast<float>(sum) * 0.0625f;
    return CFormat("%.2f", static_cast<double>(level));
}

KeystoneClears KeystoneClearCounts(const Json::Value& root) {
    const Json::Value& achievements = Member(root, "achievements");
    const Json::Value& criteria = Member(achievements, "criteria");
    const Json::Value& quantities = Member(achievements, "criteriaQuantity");

    // Remembers where a criterion was last seen; last stays empty if it never appears, which is
    // distinct from index 0.
    struct Position {
        int32_t criterion;
        std::optional<Json::ArrayIndex> last;
    };
    std::array<Position, 4> positions{{
        {kKeystonePlus2Criterion, {}},
        {kKeystonePlus5Criterion, {}},
        {kKeystonePlus10Criterion, {}},
        {kKeystonePlus15Criterion, {}},
    }};
    // The two arrays are parallel: criteria[i] is counted by criteriaQuantity[i]. The loop runs to
    // the end so that later entries overwrite earlier ones: criteria 33096, 5, 33096 with
    // quantities 3, 9, 7 give 7.
    for (Json::ArrayIndex i = 0; i < Count(criteria); ++i) {
        const int32_t criterion = Integer(Element(criteria, i));
        for (Position& position : positions) {
            if (position.criterion == criterion) {
                position.last = i;
            }
        }
    }
    // A quantities array shorter than the criteria gives 0 here, since Element returns null past
    // its end.
    const auto quantity = [&quantities](const Position& position) {
        return position.last ? Integer(Element(quantities, *position.last)) : 0;
    };
    // The order of positions decides which count lands in which member of KeystoneClears.
    return {quantity(positions[0]), quantity(positions[1]), quantity(positions[2]),
            quantity(positions[3])};
}

}  // namespace ProfileDocument
