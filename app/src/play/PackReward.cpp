#include "tarnwhistle/PackReward.h"

#include <algorithm>

#include "Quorvane/Wallet.h"
#include "engine/Preferences.h"
#include "tarnwhistle/AppServices.h"

namespace tarnwhistle::PackReward {

void StorePending(int levelsDone, int coins) {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs) return;
    engine::Preferences::Batch batch(prefs);  // both keys, or neither
    prefs->StoreInt(kPendingKey, std::max(0, coins));
    prefs->StoreInt(kPendingCountKey, std::max(0, (levelsDone - 10) / 15 + 1));
    prefs->Save();
}

bool HasPending() {
    engine::Preferences* prefs = engine::Preferences::Current();
    return prefs && prefs->HasEntry(kPendingKey);
}

bool SettlePending(int multiplier, const std::string& reason) {
    engine::Preferences* prefs = engine::Preferences::Current();
    if (!prefs || !prefs->HasEntry(kPendingKey)) return false;
    const int coins = prefs->IntValue(kPendingKey, 0) * std::max(1, multiplier);
    const int count = prefs->IntValue(kPendingCountKey, 0);
    // The coins and the end of the pending mark are one commit; the cloud copies follow it.
    engine::Preferences::Batch batch(prefs);
    if (coins > 0) Quorvane::Wallet::Gain("coin", coins, reason);
    // The counter never goes back (a replayed pack cannot lower it).
    prefs->StoreInt("REWARD_GET_COUNT", std::max(count, prefs->IntValue("REWARD_GET_COUNT", 0)));
    prefs->RemoveEntry(kPendingKey);
    prefs->RemoveEntry(kPendingCountKey);
    Quorvane::Wallet::SaveAndCopyToCloud("coin");
    prefs->AfterCommit([] { AppServices::Cloud().SaveStoredInt("REWARD_GET_COUNT", 0); });
    return true;
}

}  // namespace tarnwhistle::PackReward
