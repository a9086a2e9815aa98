/*
 * Checks each level of a pack against fixed bounds and refuses those that break them. Problem
 * looks at one level and returns the first broken rule as text, or an empty string when there is
 * none. RefuseOutOfBounds runs it over the pack, logs the reason, drops the level's tiles and
 * replaces only the numbers that are out of range. A refused level keeps its slot, so the
 * positions of the others do not shift.
 */
#include "data/LevelBounds.h"

#include <engine/Log.h>

namespace Data {
namespace {

std::string Outside(const char* what, long long value, long long low, long long high) {
    return std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + " to " +
           std::to_string(high);
}

// A text of the data file for a log line: cut short.
std::string Clip(const std::string& text) {
    constexpr std::size_t kLongest = 64;
    return text.size() <= kLongest ? text : text.substr(0, kLongest) + "...";
}

}  // namespace

std::string LevelBounds::Problem(const LevelData& level) {
    if (level.width < 1 || level.width > kMaxWidth) return Outside("width", level.width, 1, kMaxWidth);
    if (level.visibleHeight < 1 || level.visibleHeight > kMaxVisibleHeight)
        return Outside("visibleHeight", level.visibleHeight, 1, kMaxVisibleHeight);
    if (level.height < 0 || level.height > kMaxHeight) return Outside("height", level.height, 0, kMaxHeight);
    if (level.ballCount < 0 || level.ballCount > kMaxBallCount)
        return Outside("ballCount", level.ballCount, 0, kMaxBallCount);
    // A missing tile list counts as zero tiles; width is at least 1 by now, so such a level fails
    // the comparison with width below.
    const std::size_t tiles = level.tiles ? level.tiles->size() : 0;
    if (tiles > kMaxTiles) return std::to_string(tiles) + " tiles, more than " + std::to_string(kMaxTiles);
    if (tiles < static_cast<std::size_t>(level.width))
        return std::to_string(tiles) + " tiles for a width of " + std::to_string(level.width);
    return {};
}

void LevelBounds::RefuseOutOfBounds(Root& root, const std::string& who) {
    if (!root.pack) return;
    for (std::size_t i = 0; i < root.pack->levels.size(); ++i) {
        LevelData* level = root.pack->levels[i].get();
        if (!level) continue;
        const std::string reason = Problem(*level);
        if (reason.empty()) continue;
        // Log lines count levels from 1, so index 0 is reported as level 1.
        std::string name = std::to_string(i + 1);
        if (level->key && !level->key->empty()) name += " (" + Clip(*level->key) + ")";
        engine::Log::Error(who + " refuses level " + name + ": " + reason);
        // The tiles go even when only a number was wrong; their absence is what marks the level as
        // refused.
        level->tiles.reset();
        if (level->width < 1 || level->width > kMaxWidth) level->width = 9;
        if (level->visibleHeight < 1 || level->visibleHeight > kMaxVisibleHeight) level->visibleHeight = 8;
        if (level->height < 0 || level->height > kMaxHeight) level->height = 0;
        if (level->ballCount < 0 || level->ballCount > kMaxBallCount) level->ballCount = 0;
    }
}

}  // namespace Data
