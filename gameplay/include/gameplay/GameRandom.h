#pragma once
// The play field's random numbers: the nudge of a ball caught in a loop, the random bomb's
// targets, the item blocks' chances. Seeded from the device unless someone seeds it; the
// auto-player seeds it at the start of each level so that a game replays exactly.
// Main thread only, as the play field is.
#include <cstdint>
#include <random>

namespace GameRandom {

std::mt19937& Generator();
void Seed(std::uint32_t seed);

}  // namespace GameRandom
