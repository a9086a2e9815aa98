/*
 * Translates between tile codes and their names, and tells which codes count toward a clear. Codes
 * start at -1 and kNames at 0, so both lookups shift by one and depend on the table keeping the
 * order of the enum.
 */
#include "data/TileType.h"

#include <array>

namespace Data {
namespace {

constexpr std::array<std::string_view, 39> kNames = {
    "NONE",
    "NORMAL",
    "LD",
    "LU",
    "RD",
    "RU",
    "ROWHIT",
    "COLUMNHIT",
    "MOVEUP",
    "FIXED",
    "INFINITYFIXED",
    "CO",
    "CC",
    "FCO",
    "FCC",
    "BOMB",
    "BALLADD",
    "BOOSTER",
    "COINADD",
    "KEY",
    "LOCK",
    "GO",
    "GC",
    "CHAIN",
    "TXT",
    "BALLADD2",
    "BALLADD3",
    "COLUMNBOMB",
    "CROSSBOMB",
    "AROUNDBOMB",
    "ROT",
    "ALLBOMB",
    "RANDOMBOMB",
    "LOCKDROP1",
    "BALLCOPY",
    "LOCKDROP2",
    "LOCKDROP3",
    "PORTALIN",
    "PORTALOUT",
};

}  // namespace

// Code -1 gives entry 0, "NONE"; a code outside the range gives an empty view.
std::string_view TileTypeName(int code) {
    return IsTileCode(code) ? kNames[static_cast<std::size_t>(code + 1)] : std::string_view();
}

// The match is exact, including case: "LD" at index 2 gives code 1.
std::optional<TileType> TileTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<TileType>(static_cast<int>(i) - 1);
    return std::nullopt;
}

bool CountsTowardClear(int code) {
    if (!IsTileCode(code)) return false;
    switch (static_cast<TileType>(code)) {
        case TileType::NONE:
        case TileType::ROWHIT:
        case TileType::COLUMNHIT:
        case TileType::MOVEUP:
        case TileType::INFINITYFIXED:
        case TileType::BALLADD:
        case TileType::BALLADD2:
        case TileType::BALLADD3:
        case TileType::BOOSTER:
        case TileType::BALLCOPY:
        case TileType::PORTALIN:
        case TileType::PORTALOUT: return false;
        // A valid type not listed above counts, so a new tile that should not must be added there.
        default: return true;
    }
}

}  // namespace Data
