#pragma once

#include "model/CharacterRow.h"

#include <json/value.h>

#include <QString>

#include <cstdint>

// Values that the detail window and the list rows both derive from several members of a
// character's profile document, so that both show the same text for the same document.
namespace ProfileDocument {

// Achievement criteria that count keystone dungeons cleared at level 2, 5, 10 and 15 or higher.
inline constexpr int32_t kKeystonePlus2Criterion = 33096;
inline constexpr int32_t kKeystonePlus5Criterion = 33097;
inline constexpr int32_t kKeystonePlus10Criterion = 33098;
inline constexpr int32_t kKeystonePlus15Criterion = 32028;

// "lastModified" (milliseconds since 1970 UTC) as local "YYYY-MM-DD hh:mm:ss".
QString LastModifiedText(const Json::Value& root);

// Whole seconds since 1970 UTC as local "YYYY-MM-DD hh:mm:ss"; a time the system cannot convert
// gives "0000-00-00 -1:-1:-1".
QString LocalTimeText(uint64_t seconds);

// Whether "items" holds an off-hand item.
bool HasOffHand(const Json::Value& root);

// Trait ranks of both weapons less their relics, as decimal digits.
QString ArtifactLevelText(const Json::Value& root);

// The mean item level of the 16 equipped slots with two decimals; without an off hand the main
// hand counts twice, as a two-handed weapon fills both slots.
QString EquippedItemLevelText(const Json::Value& root);

// Keystone clears from "achievements"; a criterion listed twice counts at its last position.
KeystoneClears KeystoneClearCounts(const Json::Value& root);

}  // namespace ProfileDocument
