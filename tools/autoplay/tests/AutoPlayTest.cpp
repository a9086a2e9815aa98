#include <gtest/gtest.h>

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
