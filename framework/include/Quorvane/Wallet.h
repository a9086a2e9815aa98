#pragma once
// The wallet of in-game items (coins, boosters, gift packages), each with a count.
//
// Every change goes through Wallet::Gain or Wallet::Use with a reason text, raises the item-changed
// event (item, signed change) inside the call and is reported to analytics. The wallet never saves
// inside Gain or Use. The order of a coin change: Gain/Use, then Wallet::Save, then the cloud copy
// (Wallet::SaveAndCopyToCloud does the last two; the copy waits until the count is committed).
// A payment and its mark are one commit: inside an engine::Preferences::Batch, store the mark,
// Gain/Use and Wallet::Save. A batch rolled back by an exception does not undo the wallet's counts
// in memory; callers do not throw between a Gain and its Save.
//
// Stored as one JSON array under "wallet_inventory": ["coin", 120, "hammer", 2].
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Quorvane {

struct Catalogue;
struct ShopItem;

struct InventoryItem {
    static constexpr int kInfinite = INT_MAX;
    // The largest finite count: gains stop here instead of turning into "infinite".
    static constexpr int kMaxFinite = INT_MAX - 1;

    std::string id;
    std::string name;
    int count = 0;
    bool consumable = false;
    bool hidden = true;

    bool IsInfinite() const { return IsInfiniteCount(count); }
    static bool IsInfiniteCount(int c) { return c < 0 || c == kInfinite; }
    // From the catalogue's entry of that id (a negative catalogue count becomes kInfinite), else
    // only the id (count 0, not consumable, not hidden).
    static InventoryItem FromId(const std::string& id, const Catalogue* catalogue);
};

using InventoryItemRef = std::shared_ptr<InventoryItem>;

class WalletInstance {
public:
    explicit WalletInstance(std::shared_ptr<const Catalogue> cntx);

    bool Load();
    bool Save();
    InventoryItemRef Get(const std::string& id);
    int GetItemCount(const std::string& id);
    void Gain(const std::string& id, int count, const std::string& where);
    void Gain(const ShopItem& item, const std::string& where);
    bool Use(const std::string& id, int count, const std::string& where);
    const std::vector<InventoryItemRef>& inventory();
    bool loaded() const { return _loaded; }
    void MigrationFromBalanceToInventory(const std::string& id);

    // The store format of the current items.
    std::string StoreText() const;
    const Catalogue* catalogue() const { return _cntx.get(); }

private:
    InventoryItemRef Find(const std::string& id) const;
    InventoryItemRef FindOrAdd(const std::string& id);
    void WarnIfUnloaded() const;

    std::shared_ptr<const Catalogue> _cntx;
    std::vector<InventoryItemRef> _items;
    bool _loaded = false;
};

class Wallet {
public:
    using ItemChanged = std::function<void(const InventoryItem& item, int change)>;
    using LoadingDone = std::function<void()>;

    // The live wallet, or none with the error line "Wallet.current is null".
    static WalletInstance* current();
    // Saves the previous wallet first when it was loaded, then replaces it.
    static void SetCurrent(std::unique_ptr<WalletInstance> wallet);
    static bool IsValid();

    static InventoryItemRef Get(const std::string& id);
    static int GetItemCount(const std::string& id);
    static void Gain(const std::string& id, int count, const std::string& where);
    static void Gain(const ShopItem& item, const std::string& where);
    static bool Use(const std::string& id, int count, const std::string& where);
    static bool Save();
    static std::vector<InventoryItemRef> inventory();
    static void MigrationFromBalanceToInventory(const std::string& id);

    // Save, then the cloud copy of that item's count (the subsystem's cloud seam) once it is committed.
    static bool SaveAndCopyToCloud(const std::string& itemId);

    // Unpacks a gift package ("<shop id>_pkg"): while one is held, gains the rewards of the shop
    // entry and uses one package; stops when the entry is missing or a round leaves the package
    // count where it was. Then saves. Safe to call from an item-changed listener.
    static void UnpackPackages(const std::string& packageId, const std::string& reason = "PUSH_NOTIFICATION");

    // Events; subscribing and unsubscribing are safe from any thread.
    static int SubscribeItemChanged(ItemChanged handler);
    static void UnsubscribeItemChanged(int id);
    static int SubscribeLoadingDone(LoadingDone handler);
    static void UnsubscribeLoadingDone(int id);
    static void FireItemChangedEvent(const InventoryItem& item, int change);
    static void FireLoadingDoneEvent();

    // Drops the wallet without saving and clears the subscribers (tests, a new engine).
    static void Reset();
};

}  // namespace Quorvane
