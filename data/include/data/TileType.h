#pragma once
// Tile codes carried by TileData::type. The value names are the level editor's palette names.
#include <optional>
#include <string_view>

namespace Data {

enum class TileType : int {
    NONE = -1,
    NORMAL = 0,
    LD = 1,
    LU = 2,
    RD = 3,
    RU = 4,
    ROWHIT = 5,
    COLUMNHIT = 6,
    MOVEUP = 7,
    FIXED = 8,
    INFINITYFIXED = 9,
    CO = 10,
    CC = 11,
    FCO = 12,
    FCC = 13,
    BOMB = 14,
    BALLADD = 15,
    BOOSTER = 16,
    COINADD = 17,
    KEY = 18,
    LOCK = 19,
    GO = 20,
    GC = 21,
    CHAIN = 22,
    TXT = 23,
    BALLADD2 = 24,
    BALLADD3 = 25,
    COLUMNBOMB = 26,
    CROSSBOMB = 27,
    AROUNDBOMB = 28,
    ROT = 29,
    ALLBOMB = 30,
    RANDOMBOMB = 31,
    LOCKDROP1 = 32,
    BALLCOPY = 33,
    LOCKDROP2 = 34,
    LOCKDROP3 = 35,
    PORTALIN = 36,
    PORTALOUT = 37,
};

constexpr int kFirstTileCode = -1;
constexpr int kLastTileCode = 37;

constexpr bool IsTileCode(int code) { return code >= kFirstTileCode && code <= kLastTileCode; }

// "NORMAL" for 0; empty for a code outside the table.
std::string_view TileTypeName(int code);
std::optional<TileType> TileTypeFromName(std::string_view name);

// Whether a block of this code must be destroyed to clear the level (twelve codes do not).
bool CountsTowardClear(int code);

}  // namespace Data
