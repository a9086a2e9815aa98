// The texture cache's byte budget: an overrun evicts the least recent textures, never one drawn
// in this frame (it may be named by the frame being drawn) nor, within twice the budget, one drawn
// in the last (art shown every other frame would otherwise be made again each time it comes back);
// and what may be destroyed before the frame is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/MediaInternal.h"

namespace engine::testing {
namespace {

using media::TextureCache;

constexpr int kSide = 10;                          // every entry 10 x 10 pixels
constexpr std::size_t kEntry = kSide * kSide * 4;  // bytes of one entry

// Draws each frame's keys (a miss makes a texture) and checks after every frame that all keys
// drawn in it (and, unless told, the frame before) are still held; returns how many textures were made.
int DrawFrames(TextureCache& cache, std::vector<SDL_Texture*>& retired,
               const std::vector<std::vector<std::string>>& frames, bool keepsLast) {
    int made = 0;
    const std::vector<std::string>* last = nullptr;
    for (const auto& keys : frames) {
        ++cache.frame;
        for (const std::string& k : keys)
            if (!cache.Find(k)) {
                cache.Put(k, nullptr, kSide, kSide);
                ++made;
            }
        for (const std::string& k : keys)
            EXPECT_TRUE(cache.Holds(k)) << k << " drawn in frame " << cache.frame;
        if (last && keepsLast) {
            for (const std::string& k : *last)
                EXPECT_TRUE(cache.Holds(k)) << k << " drawn in the frame before " << cache.frame;
        }
        last = &keys;
        retired.clear();  // destroyed after the frame (null textures here)
    }
    return made;
}

TEST(TextureCacheTest, BudgetOverrunSparesTheArtOfThisAndTheLastFrame) {
    struct Case {
        const char* name;
        std::size_t budgetEntries;
        std::vector<std::vector<std::string>> frames;
        int made;               // textures made over all frames
        std::size_t endBytes;   // bytes held after the last frame
        bool keepsLast = true;  // the last frame's art is all kept
    };
    const std::vector<Case> cases = {
        // Two sets shown in turn, together over the budget: each is made once, not every time.
        {"alternating",
         3,
         {{"a1", "a2"}, {"b1", "b2"}, {"a1", "a2"}, {"b1", "b2"}, {"a1", "a2"}, {"b1", "b2"}},
         4,
         4 * kEntry},
        // A screen larger than the budget all by itself keeps its art.
        {"one large screen",
         2,
         {{"a", "b", "c", "d"}, {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
         4,
         4 * kEntry},
        // Art left two frames behind goes at the next overrun: back within the budget.
        {"old art goes", 3, {{"a", "b"}, {"c"}, {"d"}, {"e"}}, 5, 3 * kEntry},
        // A sequence that moves on a key a frame: only the last two frames' keys are kept over it.
        {"moving on", 1, {{"a"}, {"b"}, {"c"}, {"d"}, {"c"}, {"d"}}, 4, 2 * kEntry},
        // Two frames together past twice the budget (art growing through sizes): the last frame's
        // art goes, this frame's stays.
        {"far past the budget", 1, {{"a", "b"}, {"c", "d"}, {"a", "b"}}, 6, 2 * kEntry, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SDL_Texture*> retired;
        TextureCache cache(1024, c.budgetEntries * kEntry, &retired);
        EXPECT_EQ(DrawFrames(cache, retired, c.frames, c.keepsLast), c.made);
        EXPECT_EQ(cache.Bytes(), c.endBytes);
    }
}

// An evicted texture that the frame being recorded does not draw may be destroyed at once; one it
// draws (a frame with more textures than the count allows) waits for the frame's end.
TEST(TextureCacheTest, OnlyTexturesThisFrameDoesNotDrawAreHandedOverAtOnce) {
    struct Case {
        const char* name;
        std::size_t capacity;
        std::size_t budgetEntries;
        std::vector<std::vector<std::string>> frames;
        std::size_t idle;     // handed over to be destroyed at once
        std::size_t retired;  // kept until the frame is drawn
    };
    const std::vector<Case> cases = {
        {"old art past the budget", 1024, 1, {{"a"}, {"b"}, {"c"}}, 1, 0},
        {"more than the count in one frame", 2, 1024, {{"a", "b", "c"}}, 0, 1},
        {"the count reached by a later frame", 2, 1024, {{"a", "b"}, {"c"}}, 1, 0},
        {"a frame drawing what it evicted", 1, 1024, {{"a"}, {"b", "a"}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SDL_Texture*> retired, idle;
        TextureCache cache(c.capacity, c.budgetEntries * kEntry, &retired, &idle);
        std::size_t idleSeen = 0, retiredSeen = 0;
        for (const auto& keys : c.frames) {
            ++cache.frame;
            for (const std::string& k : keys)
                if (!cache.Find(k)) cache.Put(k, nullptr, kSide, kSide);
            idleSeen += idle.size();
            retiredSeen += retired.size();
            idle.clear();
            retired.clear();
        }
        EXPECT_EQ(idleSeen, c.idle);
        EXPECT_EQ(retiredSeen, c.retired);
    }
}

}  // namespace
}  // namespace engine::testing
