/*
 * Holds the player's item counts, keeps them in the preference store as one JSON array and tells
 * listeners and analytics about changes. Wallet is a static facade over the single WalletInstance
 * in g_current; with none set, its calls log an error and return a neutral value. An instance
 * starts from the catalogue's counts and must be loaded before it can be saved. Gain and Use
 * change a count in memory, then fire the event, then report; storing takes a separate Save.
 * Listeners run inside these calls and may call back into the wallet.
 */
#include "Quorvane/Wallet.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Profile.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "platform/BoundedJson.h"

namespace Quorvane {
namespace {

constexpr const char* kStoreKey = "wallet_inventory";

// Handlers are called from a Copy, outside the lock, so a handler may subscribe or unsubscribe
// without deadlocking on the mutex. The price is that a handler removed during a firing can still
// get that one call. Ids start at 1 and are not reused.
template <class Fn>
struct Subscribers {
    std::mutex mutex;
    std::vector<std::pair<int, Fn>> list;
    int lastId = 0;
    int Add(Fn fn) {
        std::lock_guard lock(mutex);
        list.emplace_back(++lastId, std::move(fn));
        return lastId;
    }
    void Remove(int id) {
        std::lock_guard lock(mutex);
        std::erase_if(list, [id](auto& p) { return p.first == id; });
    }
    std::vector<std::pair<int, Fn>> Copy() {
        std::lock_guard lock(mutex);
        return list;
    }
};

std::unique_ptr<WalletInstance> g_current;
Subscribers<Wallet::ItemChanged> g_itemChanged;
Subscribers<Wallet::LoadingDone> g_loadingDone;
std::set<std::string> g_unpacking;  // packages being unpacked now (re-entry from listeners)

// Finite counts stay finite: the sum is cut to 0 .. kMaxFinite.
int AddFinite(int held, long long change) {
    // Added in 64 bits so that two large ints cannot overflow before the cut. Holding 3 with a
    // change of -5 gives -2, which becomes 0.
    long long sum = static_cast<long long>(held) + change;
    return static_cast<int>(std::clamp<long long>(sum, 0, InventoryItem::kMaxFinite));
}

// A stored count as a 32-bit integer; none when it is not a number or out of range.
std::optional<int> StoredCount(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        // The JSON library keeps unsigned and signed integers apart, and each needs its own range
        // test: 3000000000 is above INT_MAX and gives none, while -1 passes as it is.
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
            return static_cast<int>(u);
        }
        auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        // Rounded first, then tested, then cast, because casting a double outside the int range is
        // undefined. 2.7 gives 3; 1e12 gives none.
        double d = std::nearbyint(v.get<double>());
        if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX) return std::nullopt;
        return static_cast<int>(d);
    }
    return std::nullopt;
}

// A short account of a stored value for a warning. Bad stored text may be huge or nested tens of
// thousands deep: writing it out (or copying it) would be as large, or recurse as deep.
std::string Describe(const nlohmann::json& v) {
    constexpr std::size_t kLongest = 48;
    switch (v.type()) {
        case nlohmann::json::value_t::array: return "an array of " + std::to_string(v.size()) + " elements";
        case nlohmann::json::value_t::object: return "an object of " + std::to_string(v.size()) + " members";
        case nlohmann::json::value_t::string: {
            // Taken by reference, so a huge string is not copied just to be cut.
            const std::string& text = v.get_ref<const std::string&>();
            if (text.size() <= kLongest)
                return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return nlohmann::json(text.substr(0, kLongest))
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                   "... (" + std::to_string(text.size()) + " bytes)";
        }
        default: return v.dump();  // a number, a boolean, null or a binary value: short
    }
}

// An item id as it may appear in a warning: cut to a bounded length.
std::string Clip(const std::string& id) {
    constexpr std::size_t kLongest = 64;
    if (id.size() <= kLongest) return id;
    return id.substr(0, kLongest) + "... (" + std::to_string(id.size()) + " bytes)";
}

// Does nothing without an analytics service. A kind other than "buy" or "earn" is logged as a use.
void Report(const char* kind, const std::string& id, int count, int total, const std::string& where) {
    IAnalytics* a = Context::ZELTH.Get();
    if (!a) return;
    std::string k = kind;
    if (k == "buy")
        a->logItemBuy(id, count, total, where);
    else if (k == "earn")
        a->logItemEarn(id, count, total, where);
    else
        a->logItemUse(id, count, total, where);
}

}  // namespace

// ---------------------------------------------------------------- item

InventoryItem InventoryItem::FromId(const std::string& id, const Catalogue* catalogue) {
    InventoryItem item;
    item.hidden = false;
    item.id = id;
    // An id the catalogue lacks, or a null catalogue, gives a bare item with just its id set.
    // Otherwise the whole entry is copied, starting count included, and a negative count is turned
    // into kInfinite.
    if (const InventoryItem* entry = catalogue ? catalogue->GetInventoryItemByID(id) : nullptr) {
        item = *entry;
        if (item.count < 0) item.count = kInfinite;
    }
    return item;
}

// ---------------------------------------------------------------- instance

WalletInstance::WalletInstance(std::shared_ptr<const Catalogue> cntx) : _cntx(std::move(cntx)) {
    if (!_cntx) return;
    // Only consumables are present from the start. Other items join when a stored pair or a gain
    // names them.
    for (auto& entry : _cntx->inventoryItems)
        if (entry.consumable)
            _items.push_back(std::make_shared<InventoryItem>(InventoryItem::FromId(entry.id, _cntx.get())));
}

void WalletInstance::WarnIfUnloaded() const {
    if (!_loaded) engine::Log::Error("Accessing Unloaded Wallet");
}

// Hands out the wallet's own shared item, not a copy, so a change made through it is a change to
// the wallet.
InventoryItemRef WalletInstance::Find(const std::string& id) const {
    for (auto& item : _items)
        if (item->id == id) return item;
    return nullptr;
}

InventoryItemRef WalletInstance::FindOrAdd(const std::string& id) {
    if (auto item = Find(id)) return item;
    auto item = std::make_shared<InventoryItem>(InventoryItem::FromId(id, _cntx.get()));
    _items.push_back(item);
    return item;
}

bool WalletInstance::Load() {
    // Set before the walk because listeners called from it may read the wallet, which would
    // otherwise log an error for each access. It stays set when the stored text is unreadable, so
    // the wallet is usable with the catalogue's counts.
    _loaded = true;
    auto* prefs = engine::Preferences::Current();
    std::string text = prefs ? prefs->TextValue(kStoreKey, "") : "";
    nlohmann::json doc = nlohmann::json::array();
    std::string why;
    // Nothing stored yet is a first run, not an error: the catalogue's counts stand.
    // The walk below never recurses into a value and drops a damaged pair alone, so a deeply nested
    // count costs only its pair: the nesting bound here is far above the usual one.
    const platform::JsonBounds bounds{.maxBytes = std::size_t{4} << 20, .maxDepth = 1 << 20};
    if ((!text.empty() && !platform::ReadJson(text, doc, why, bounds)) || !doc.is_array()) {
        engine::Log::Warning("Error loading wallet_inventory" + (why.empty() ? "" : ": " + why));
    } else {
        // Each dropped pair is named up to a few; a text full of them gets one line for the rest.
        constexpr std::size_t kNamedDrops = 10;
        std::size_t dropped = 0;
        auto drop = [&](const std::string& line) {
            if (++dropped <= kNamedDrops) engine::Log::Warning(line);
        };
        // The array is flat, id then count: ["coin", 500, "hammer", 2] is read at i = 0 and i = 2.
        // Writing the test as i + 1 < size skips an odd last element and does not underflow on an
        // empty array.
        for (std::size_t i = 0; i + 1 < doc.size(); i += 2) {
            const nlohmann::json& storedId = doc[i];  // never copied: a copy recurses as deep as it is nested
            const std::string id = storedId.is_string() ? storedId.get<std::string>() : std::string();
            std::optional<int> count = StoredCount(doc[i + 1]);
            if (!count) {
                // One damaged pair must not cost the player the rest of the wallet.
                drop("Wallet.Load count of " + Clip(id) + " is not a number: " + Describe(doc[i + 1]) +
                     ", the pair is dropped");
                continue;
            }
            // Held as a shared pointer, so the item outlives a listener that makes _items grow and
            // move.
            InventoryItemRef item = Find(id);
            if (!item && _cntx && _cntx->GetInventoryItemByID(id)) {
                item = std::make_shared<InventoryItem>(InventoryItem::FromId(id, _cntx.get()));
                _items.push_back(item);
            }
            if (!item) {
                drop("Wallet.Load ItemID Not Found : " + Clip(id));
                continue;
            }
            // The stored count replaces the current one, so for a repeated id the last pair wins.
            // The event passes the full count as the change, not the difference from before.
            item->count = *count;
            Wallet::FireItemChangedEvent(*item, *count);
        }
        // With 13 dropped pairs, ten are named and this line reports 3 more.
        if (dropped > kNamedDrops)
            engine::Log::Warning("Wallet.Load dropped " + std::to_string(dropped - kNamedDrops) +
                                 " more pairs");
    }
    // Fired after a failed read too, so listeners waiting for the wallet are not left hanging.
    Wallet::FireLoadingDoneEvent();
    return _loaded;
}

// Writes the flat id and count list that Load walks. Ids go through the JSON library so that
// quotes and backslashes are escaped; an infinite item is stored as its plain count value.
std::string WalletInstance::StoreText() const {
    std::string out = "[";
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (i) out += ", ";
        out += nlohmann::json(_items[i]->id).dump();
        out += ", ";
        out += std::to_string(_items[i]->count);
    }
    return out + "]";
}

bool WalletInstance::Save() {
    // Before Load the counts are only the catalogue's starting ones, and writing them would wipe
    // the player's stored wallet.
    if (!_loaded) {
        engine::Log::Error("Can't Save non initialized Wallet");
        return false;
    }
    auto* prefs = engine::Preferences::Current();
    if (!prefs) {
        engine::Log::Error("Wallet.Save: no preference store");
        return false;
    }
    prefs->StoreText(kStoreKey, StoreText());
    prefs->Save();
    return true;
}

// Does not add a missing item: the result is null, where Gain would create it.
InventoryItemRef WalletInstance::Get(const std::string& id) {
    WarnIfUnloaded();
    return Find(id);
}

int WalletInstance::GetItemCount(const std::string& id) {
    WarnIfUnloaded();
    auto item = Find(id);
    return item ? item->count : 0;
}

// Refers to the live list. A gain of a new item can move its elements, so do not iterate over it
// while calling Gain.
const std::vector<InventoryItemRef>& WalletInstance::inventory() {
    WarnIfUnloaded();
    return _items;
}

void WalletInstance::Gain(const std::string& id, int count, const std::string& where) {
    WarnIfUnloaded();
    engine::Log::Info("wallet.Gain : " + id + "  count:" + std::to_string(count));
    InventoryItemRef item = FindOrAdd(id);
    // An infinite item stays infinite whatever is added. The event below still carries the
    // requested count, even when the sum was cut.
    if (!item->IsInfinite()) item->count = AddFinite(item->count, count);
    Wallet::FireItemChangedEvent(*item, count);
    // The source decides the report: "iap" is a purchase, "restore" is not reported because it
    // gives back what was already owned, and other sources count as earned.
    if (where == "iap")
        Report("buy", id, count, item->count, where);
    else if (where != "restore")
        Report("earn", id, count, item->count, where);
}

void WalletInstance::Gain(const ShopItem& shopItem, const std::string& where) {
    WarnIfUnloaded();
    engine::Log::Info("wallet.Gain : " + shopItem.id);
    // Each reward is applied, announced and reported by itself, so the "booster" item of the
    // default catalogue makes four events.
    for (const auto& package : shopItem.rewards) {
        InventoryItemRef item = FindOrAdd(package.itemId);
        // An infinite package overwrites the held count, while a finite one is added only to a
        // finite count. A finite reward thus cannot end an infinite item.
        if (package.IsInfinite())
            item->count = package.count;
        else if (!item->IsInfinite())
            item->count = AddFinite(item->count, package.count);
        Wallet::FireItemChangedEvent(*item, package.count);
        if (where == "iap" || where == "recovery")
            Report("buy", item->id, package.count, item->count, where);
        else if (where != "restore")
            Report("earn", item->id, package.count, item->count, where);
    }
}

bool WalletInstance::Use(const std::string& id, int count, const std::string& where) {
    WarnIfUnloaded();
    InventoryItemRef item = Find(id);
    if (!item) {
        engine::Log::Error("Wallet Error : Use of non-existing item [" + id + "]");
        return false;
    }
    // Tested before the infinite case and before any event: an empty item fails silently, and an
    // infinite one succeeds with no event and no report. With 2 held, using 5 succeeds, leaves 0
    // and announces a change of -5.
    if (item->count == 0) return false;
    if (item->IsInfinite()) return true;
    // No balance test: callers check the balance first; the floor keeps the count at 0.
    item->count = AddFinite(item->count, -static_cast<long long>(count));
    Wallet::FireItemChangedEvent(*item, -count);
    Debugger::Assert(where != "iap", "WalletInstance.Use where is iap!!");
    Report("use", id, count, item->count, where);
    return true;
}

// Moves the older single balance into an inventory item, but only while that item's count is 0, so
// a count already in use is not added to. The item must already be in the wallet. Call it after
// Load, which would replace the count with the stored one. No event is fired, and the result lasts
// only once Save has run.
void WalletInstance::MigrationFromBalanceToInventory(const std::string& id) {
    InventoryItemRef item = Find(id);
    Debugger::Assert(
        item != nullptr,
        "MigrationFromBalanceToInventory : you must prepare Inventory Item at Context _ Id : " + id);
    if (!item) return;
    if (item->count != 0) {
        Debugger::Log("MigrationFromBalanceToInventory : inventoryItemId Already exist _ now count is : " +
                      std::to_string(item->count));
        return;
    }
    Debugger::Assert(item->consumable,
                     "MigrationFromBalaceToInventory : plz set GameMoney's consumable to true ");
    auto* prefs = engine::Preferences::Current();
    int balance = prefs ? prefs->IntValue("wallet_balance", 0) : 0;
    item->count = AddFinite(item->count, balance);
}

// ---------------------------------------------------------------- facade

WalletInstance* Wallet::current() {
    if (!g_current) engine::Log::Error("Wallet.current is null");
    return g_current.get();
}

void Wallet::SetCurrent(std::unique_ptr<WalletInstance> wallet) {
    // The outgoing wallet is saved while it still exists; one that was never loaded is skipped,
    // since its Save would refuse. Pointers obtained from current() are dead after this.
    if (g_current && g_current->loaded()) g_current->Save();
    g_current = std::move(wallet);
}

bool Wallet::IsValid() { return g_current && g_current->loaded(); }

InventoryItemRef Wallet::Get(const std::string& id) {
    auto* w = current();
    return w ? w->Get(id) : nullptr;
}
int Wallet::GetItemCount(const std::string& id) {
    auto* w = current();
    return w ? w->GetItemCount(id) : 0;
}
void Wallet::Gain(const std::string& id, int count, const std::string& where) {
    if (auto* w = current()) w->Gain(id, count, where);
}
void Wallet::Gain(const ShopItem& item, const std::string& where) {
    if (auto* w = current()) w->Gain(item, where);
}
bool Wallet::Use(const std::string& id, int count, const std::string& where) {
    auto* w = current();
    return w ? w->Use(id, count, where) : false;
}
bool Wallet::Save() {
    auto* w = current();
    return w ? w->Save() : false;
}
// Returns a copy of the list, unlike the instance's reference, but the items in it are still the
// shared live ones.
std::vector<InventoryItemRef> Wallet::inventory() {
    auto* w = current();
    return w ? w->inventory() : std::vector<InventoryItemRef>{};
}
void Wallet::MigrationFromBalanceToInventory(const std::string& id) {
    if (auto* w = current()) w->MigrationFromBalanceToInventory(id);
}

// The result speaks for the local save alone, not for the cloud copy. The lambda takes itemId by
// value because it may run after this call has returned.
bool Wallet::SaveAndCopyToCloud(const std::string& itemId) {
    bool saved = Save();
    // The cloud copy never gets ahead of this device: it goes once the count is committed (at the
    // end of an open batch, after a failed save at the next good one).
    if (engine::Preferences* prefs = engine::Preferences::Current())
        prefs->AfterCommit([itemId] { ExternalServices::CloudWallet()->SaveWallet(itemId); });
    else
        ExternalServices::CloudWallet()->SaveWallet(itemId);
    return saved;
}

void Wallet::UnpackPackages(const std::string& packageId, const std::string& reason) {
    static constexpr std::string_view kSuffix = "_pkg";
    // The text must be longer than the suffix, so a bare "_pkg", which would leave an empty shop
    // id, is ignored.
    if (packageId.size() <= kSuffix.size() || !packageId.ends_with(kSuffix)) return;
    WalletInstance* w = current();
    // Gain fires its events before Use has taken the package, so a listener that calls back here
    // would find it still in stock and unpack it again, without end.
    if (!w || g_unpacking.count(packageId)) return;  // the outer call of this package goes on
    g_unpacking.insert(packageId);
    const std::string shopId = packageId.substr(0, packageId.size() - kSuffix.size());
    // Counted afresh each round because listeners may change the stock. Two "coin_pkg" under the
    // default catalogue give 500 coins twice and end at 0. The same wallet must stay current
    // throughout, as w is kept across listener calls.
    while (w->GetItemCount(packageId) >= 1) {
        const int before = w->GetItemCount(packageId);
        engine::Log::Info("shopItem: " + shopId);
        const ShopItem* entry = w->catalogue() ? w->catalogue()->GetShopItemByID(shopId) : nullptr;
        // With no matching shop item the package stays in the wallet unspent.
        if (!entry) break;
        for (const auto& package : entry->rewards) w->Gain(package.itemId, package.count, reason);
        w->Use(packageId, 1, reason);
        if (w->GetItemCount(packageId) >= before) {
            // An infinite package, or one whose rewards give itself back: it would never end.
            engine::Log::Warning("Wallet.UnpackPackages: " + packageId + " did not go down, unpacking stops");
            break;
        }
    }
    // Reached from both breaks as well; an id left in the set would block this package until
    // Reset.
    g_unpacking.erase(packageId);
    // One save after the loop covers all rewards and used packages together.
    w->Save();
}

// Keep the returned id: it is the only handle for unsubscribing.
int Wallet::SubscribeItemChanged(ItemChanged handler) { return g_itemChanged.Add(std::move(handler)); }
void Wallet::UnsubscribeItemChanged(int id) { g_itemChanged.Remove(id); }
int Wallet::SubscribeLoadingDone(LoadingDone handler) { return g_loadingDone.Add(std::move(handler)); }
void Wallet::UnsubscribeLoadingDone(int id) { g_loadingDone.Remove(id); }

void Wallet::FireItemChangedEvent(const InventoryItem& item, int change) {
    // Without a current wallet the event is dropped in silence, which is why a new wallet is made
    // current before it is loaded.
    if (!g_current) return;
    for (auto& [id, fn] : g_itemChanged.Copy())
        if (fn) fn(item, change);
}

void Wallet::FireLoadingDoneEvent() {
    if (!g_current) return;
    for (auto& [id, fn] : g_loadingDone.Copy())
        if (fn) fn();
}

// Drops the wallet without saving it, unlike SetCurrent. The id counters run on, so an id from
// before the reset cannot remove a later subscriber.
void Wallet::Reset() {
    g_current.reset();
    g_unpacking.clear();
    // Walks a copy because Remove takes the same lock and erases from the list.
    for (auto& [id, fn] : g_itemChanged.Copy()) g_itemChanged.Remove(id);
    for (auto& [id, fn] : g_loadingDone.Copy()) g_loadingDone.Remove(id);
}

}  // namespace Quorvane
