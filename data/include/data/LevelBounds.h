#pragma once
// The sizes within which the game lays a level out. Every shipped level lies far inside them (the
// packer checks it); a data file beyond them is broken or hostile, and the data container refuses
// that level rather than let the board ask for gigabytes or overflow its cell count.
#include <cstddef>
#include <string>

#include "data/Contracts.h"

namespace Data {

struct LevelBounds {
    static constexpr int kMaxWidth = 16;             // shipped levels: 9
    static constexpr int kMaxVisibleHeight = 32;     // shipped levels: 8
    static constexpr int kMaxHeight = 1000;          // shipped levels: up to 22
    static constexpr int kMaxBallCount = 1000;       // shipped levels: up to 72
    static constexpr std::size_t kMaxTiles = 10000;  // shipped levels: up to 198

    // Why the level cannot be laid out (a size outside the bounds, no full first row of tiles),
    // or the empty text when it can.
    static std::string Problem(const LevelData& level);

    // Refuses every level with a problem, with an error line "<who> refuses level <number>
    // (<key>): <problem>". A refused level keeps its place in the list, so that the indices hold,
    // but loses its tiles; each size outside the bounds goes back to the contract's default.
    static void RefuseOutOfBounds(Root& root, const std::string& who);
};

}  // namespace Data
