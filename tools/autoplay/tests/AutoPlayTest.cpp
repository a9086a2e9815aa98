#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "AutoPlayer.h"

// The first levels teach the game: the greedy player must clear every one of them, with at
// least one star, in a handful of turns.
TEST(AutoPlay, ClearsTheFirstLevels) {
    autoplay::AutoPlayer player;
    ASSERT_TRUE(player.Ready());
    ASSERT_GE(player.LevelCount(), 5);
    autoplay::Options options;
    options.candidates = 8;
    options.maxTurns = 40;
    for (int n = 1; n <= 5; ++n) {
        const autoplay::LevelResult r = player.Play(n, options);
        SCOPED_TRACE(autoplay::Describe(r));
        EXPECT_TRUE(r.cleared);
        EXPECT_GE(r.stars, 1);
        EXPECT_GT(r.turns, 0);
    }
}

// A level outside the set is refused, and the player can still play afterwards.
TEST(AutoPlay, RefusesALevelOutsideTheSet) {
    autoplay::AutoPlayer player;
    ASSERT_TRUE(player.Ready());
    const autoplay::LevelResult outside = player.Play(player.LevelCount() + 1, {});
    EXPECT_FALSE(outside.cleared);
    EXPECT_EQ(outside.reason, "no level");
    EXPECT_TRUE(player.Play(1, {}).cleared);
}

// The human-like player has a shaky hand: over a few seeds the first level goes differently, and
// it still clears it in most of them.
TEST(AutoPlay, TheHumanLikePlayerVariesWithItsSeed) {
    autoplay::AutoPlayer player;
    ASSERT_TRUE(player.Ready());
    autoplay::Options options;
    options.style = autoplay::Style::Human;
    std::set<std::pair<int, int>> outcomes;  // (turns, score)
    int cleared = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        options.seed = seed;
        const autoplay::LevelResult r = player.Play(1, options);
        SCOPED_TRACE(autoplay::Describe(r));
        EXPECT_GT(r.turns, 0);
        cleared += r.cleared;
        outcomes.insert({r.turns, r.score});
    }
    EXPECT_GE(outcomes.size(), 3u);
    EXPECT_GE(cleared, 4);
}
