#pragma once
// A pack reward that is due but not paid yet. The play page stores it before the pack-reward popup
// shows; paying it (the popup, or the next launch after a kill) adds the coins, advances
// "REWARD_GET_COUNT" and forgets it, so a reward is paid exactly once.
//   "PACK_REWARD_PENDING"        coins of the reward (absent: none pending)
//   "PACK_REWARD_PENDING_COUNT"  the value "REWARD_GET_COUNT" takes when it is paid
#include <string>

namespace tarnwhistle::PackReward {

constexpr const char* kPendingKey = "PACK_REWARD_PENDING";
constexpr const char* kPendingCountKey = "PACK_REWARD_PENDING_COUNT";

// For a first clear that leaves `levelsDone` levels done and pays `coins`.
void StorePending(int levelsDone, int coins);
bool HasPending();
// Pays a pending reward (coins times `multiplier`, with the wallet reason), advances the counter,
// copies coins and counter to the cloud and forgets it. False when none was pending.
bool SettlePending(int multiplier = 1, const std::string& reason = "packclear");

}  // namespace tarnwhistle::PackReward
