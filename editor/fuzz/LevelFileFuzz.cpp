// The editor's level file reader on any text: it never throws; what it takes lies inside the
// game's level bounds, its statistics and the packer's checks run on it, and written back it
// reads back to the same level.
#include <engine/Log.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Quill/LevelFiles.h"
#include "Quill/LevelStats.h"
#include "data/ContextHolder.h"
#include "data/LevelBounds.h"
#include "datapack/LevelChecker.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Exception);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ContextPool::Reset();  // every level made enters the pool of record holders
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Data::LevelData level;
    std::string error;
    if (!Quill::LevelFiles::ParseLevel(text, level, error)) {
        Require(!error.empty());
        return 0;
    }
    Require(Quill::LevelFiles::SizeProblem(level.width, level.height).empty());
    Require(level.visibleHeight >= 1 && level.visibleHeight <= Data::LevelBounds::kMaxVisibleHeight);
    const std::size_t tiles = level.tiles ? level.tiles->size() : 0;
    Require(tiles <= Data::LevelBounds::kMaxTiles);
    (void)Quill::LevelFiles::LoadNotes(level);
    if (level.tiles) {
        const Quill::BoardStats stats = Quill::BoardStats::Count(*level.tiles, level.width);
        Require(stats.totalBlock >= 0 && stats.totalBlock <= 4 * static_cast<int>(tiles));
        (void)stats.TotalText();
    }
    (void)datapack::CheckLevel(level, false);
    const std::string once = Quill::LevelFiles::LevelText(level);
    Data::LevelData again;
    Require(Quill::LevelFiles::ParseLevel(once, again, error));
    Require(Quill::LevelFiles::LevelText(again) == once);
    ContextPool::Reset();
    return 0;
}
