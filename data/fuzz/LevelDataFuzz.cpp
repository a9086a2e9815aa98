// The level data reader on any bytes: what decodes passes the game's level bounds, after which
// every level lies inside them, and it writes back to bytes that read back to the same bytes.
#include <engine/Log.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "data/ContextHolder.h"
#include "data/DataBuilder.h"
#include "data/LevelBounds.h"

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
    ContextPool::Reset();  // every holder of a decoded tree enters the pool
    std::string error;
    auto root = Data::DataBuilder::Deserialize<Data::Root>(std::span<const std::uint8_t>(data, size), &error);
    if (!root) return 0;
    Data::LevelBounds::RefuseOutOfBounds(*root, "fuzz");
    if (root->pack)
        for (const auto& level : root->pack->levels) {
            if (!level) continue;
            const std::string problem = Data::LevelBounds::Problem(*level);
            // Refused levels keep no tiles; their sizes are inside the bounds.
            Require(problem.empty() || !level->tiles);
            Require(level->width >= 1 && level->width <= Data::LevelBounds::kMaxWidth);
            Require(level->visibleHeight >= 1 &&
                    level->visibleHeight <= Data::LevelBounds::kMaxVisibleHeight);
            Require(level->ballCount >= 0 && level->ballCount <= Data::LevelBounds::kMaxBallCount);
        }
    // Zeros written too: the plain form leaves out 0 where a field's default is not 0.
    const std::string once = Data::DataBuilder::Serialize(*root, {.writeZeros = true});
    auto again = Data::DataBuilder::Deserialize<Data::Root>(std::string_view(once), &error);
    Require(again != nullptr);
    Require(Data::DataBuilder::Serialize(*again, {.writeZeros = true}) == once);
    ContextPool::Reset();
    return 0;
}
