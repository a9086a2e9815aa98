/*
 * Shares one Mersenne Twister, seeded randomly at first use; equal Seed values repeat its
 * sequence.
 */
#include "gameplay/GameRandom.h"

namespace GameRandom {

std::mt19937& Generator() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

void Seed(std::uint32_t seed) { Generator().seed(seed); }

}  // namespace GameRandom
