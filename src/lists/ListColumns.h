/*
 * Gives each column a fixed index and, at the same index in one table, its header, alignment and
 * width. ListLineModel takes its column count, headers and alignments from here, and LineCellsFor
 * places a row's texts by the same constants.
 */
#pragma once

#include <Qt>

#include <array>

// The thirteen columns both list views show.
namespace ListColumns {

inline constexpr int kCount = 13;
inline constexpr int kNumber = 0;
inline constexpr int kLocale = 1;
inline constexpr int kSlug = 2;
inline constexpr int kRealm = 3;
inline constexpr int kCharacter = 4;
inline constexpr int kBestItemLevel = 5;
inline constexpr int kEquippedItemLevel = 6;
inline constexpr int kArtifactLevel = 7;
inline constexpr int kDescription = 8;
inline constexpr int kFirstLink = 9;
inline constexpr int kLastLink = 12;

struct Column {
    const char* header;
    Qt::Alignment alignment;
    int width;  // pixels; 0 hides the column
};

// An entry's position is its column index: kSlug is 2, so the third entry must be Slug. Reordering
// this table means changing the constants above with it.
inline constexpr std::array<Column, kCount> kColumns{{
    {"No.", Qt::AlignCenter, 30},
    {"지역", Qt::AlignCenter, 45},
    {"Slug", Qt::AlignCenter, 0},
    {"서버", Qt::AlignCenter, 100},
    {"캐릭명", Qt::AlignCenter, 120},
    {"보유템렙", Qt::AlignCenter, 60},
    {"착용템렙", Qt::AlignCenter, 60},
    {"유물레벨", Qt::AlignCenter, 60},
    {"기타", Qt::AlignLeft | Qt::AlignVCenter, 240},
    {"Lumenrook", Qt::AlignCenter, 60},
    {"Progress", Qt::AlignCenter, 60},
    {"Sim", Qt::AlignCenter, 60},
    {"WCL", Qt::AlignCenter, 60},
}};

}  // namespace ListColumns
