#include "Quorvane/ItemCatalogue.h"

#include <optional>
#include "Quorvane/Context.h"
#include "Quorvane/Platform.h"

#include "engine/Log.h"

namespace Quorvane {
namespace {

// Splits at the one separator; none when the text does not hold it exactly once.
std::optional<std::pair<std::string, std::string>> SplitOnce(const std::string& text, char sep) {
    auto at = text.find(sep);
    if (at == std::string::npos || text.find(sep, at + 1) != std::string::npos) return std::nullopt;
    return std::make_pair(text.substr(0, at), text.substr(at + 1));
}

void ReportMalformed(const ShopItem& item) {
    engine::Log::Error("ShopItem \"" + item.id + "\" productId \"" + item.productId +
                       "\" is not of the form button@target.method");
}

}  // namespace

// ---------------------------------------------------------------- shop item

std::string ShopItem::GetBuyButtonName() const {
    if (IsCashPrice()) return "buy";
    auto parts = SplitOnce(productId, '@');
    if (!parts) {
        ReportMalformed(*this);
        return {};
    }
    return parts->first;
}

std::string ShopItem::GetActionTarget() const {
    if (IsCashPrice()) return "buy";
    auto parts = SplitOnce(productId, '@');
    auto target = parts ? SplitOnce(parts->second, '.') : std::nullopt;
    if (!target) {
        ReportMalformed(*this);
        return {};
    }
    return target->first;
}

std::string ShopItem::GetActionMethod() const {
    if (IsCashPrice()) return "buy";
    // Splits the whole productId, which must therefore hold exactly one dot.
    auto parts = SplitOnce(productId, '.');
    if (!parts) {
        ReportMalformed(*this);
        return {};
    }
    return parts->second;
}

bool ShopItem::IsInfinite() const {
    if (rewards.empty()) {
        engine::Log::Error("ShopItem \"" + id + "\" rewards is not set");
        return false;
    }
    // The first reward speaks for the whole item; later ones are not looked at.
    return rewards.front().IsInfinite();
}

bool ShopItem::IsSellable() const {
    if (!enabled || rewards.empty()) return false;
    // Looks only at the first reward. An item the wallet does not hold can be sold, and one
    // already infinite cannot, since buying more would change nothing.
    InventoryItemRef item = Wallet::Get(rewards.front().itemId);
    if (!item) return true;
    if (item->IsInfinite()) return false;
    // An owned item that is not consumable is not sold again.
    return item->consumable || item->count <= 0;
}

// ---------------------------------------------------------------- catalogue

const InventoryItem* Catalogue::GetInventoryItemByID(const std::string& id) const {
    // Returns a pointer into the catalogue's own vector, so it is good only while that vector is
    // unchanged. With duplicate ids the first entry wins.
    for (auto& item : inventoryItems)
        if (item.id == id) return &item;
    return nullptr;
}

const ShopItem* Catalogue::GetShopItemByID(const std::string& id) const {
    for (auto& item : shopItems)
        if (item.id == id) return &item;
    return nullptr;
}

const ShopItem* Catalogue::GetShopItemByPriceID(const std::string& priceId) const {
    // Matches productId, not the price text.
    for (auto& item : shopItems)
        if (item.productId == priceId) return &item;
    return nullptr;
}

Catalogue Catalogue::Default() {
    Catalogue c;
    auto item = [](std::string id, std::string name, int count, bool hidden = false) {
        InventoryItem i;
        i.id = std::move(id);
        i.name = std::move(name);
        i.count = count;
        i.consumable = true;
        i.hidden = hidden;
        return i;
    };
    // The two hidden packages pair with shop items by name: Wallet::UnpackPackages strips "_pkg",
    // so "coin_pkg" pays out the rewards of shop item "coin" and "booster_pkg" those of "booster".
    // Renaming one side breaks the pair.
    c.inventoryItems = {
        item("coin", "金币", 0),
        item("hammer", "锤子", 0),
        item("laser", "激光球", 0),
        item("thunder", "闪电", 0),
        item("doubleball", "双倍球", 0),
        item("coin_pkg", "金币礼包", 0, true),
        item("booster_pkg", "道具礼包", 0, true),
    };
    auto shop = [](std::string id, std::string name, std::vector<ShopItem::Package> rewards,
                   std::string price) {
        ShopItem s;
        s.id = std::move(id);
        s.name = std::move(name);
        s.consumable = true;
        s.rewards = std::move(rewards);
        s.price = std::move(price);
        s.productId = s.id;
        return s;
    };
    c.shopItems = {
        shop("coin", "金币 x500", {{"coin", 500}}, "500"),
        shop("booster", "道具礼包", {{"hammer", 1}, {"laser", 1}, {"thunder", 1}, {"doubleball", 1}}, "1000"),
        shop("hammer", "锤子", {{"hammer", 1}}, "100"),
        shop("laser", "激光球", {{"laser", 1}}, "200"),
        shop("thunder", "闪电", {{"thunder", 1}}, "100"),
        shop("doubleball", "双倍球", {{"doubleball", 1}}, "100"),
    };
    return c;
}

// ---------------------------------------------------------------- holder

void PenwickContext::SetServerPrice(const std::string& shopId, std::string text) {
    // Changes the catalogue that the wallet also shares, so both see the new price text. An
    // unknown id is ignored.
    for (auto& item : catalogue_->shopItems)
        if (item.id == shopId) {
            item.SetServerPrice(std::move(text));
            return;
        }
}

void PenwickContext::OnCreate() {
    Context::Penwick = engine::Handle<PenwickContext>(this);
    // SetCurrent must come before Load: change events are dropped while there is no current
    // wallet. It also saves a loaded predecessor first, so Load reads that wallet's latest counts.
    Wallet::SetCurrent(std::make_unique<WalletInstance>(catalogue_));
    Wallet::current()->Load();
}

void PenwickContext::OnPauseChange(bool paused) {
    // IsValid is asked first because Save logs an error when the wallet is absent or not loaded.
    if (paused && Wallet::IsValid()) Wallet::Save();
}

void PenwickContext::OnShutdown() {
    if (Wallet::IsValid()) Wallet::Save();
}

namespace Store {

void Penwick::OpenStore(const std::string& /*storeParam*/, bool /*reviewPage*/) {
    // Set before the URL opens, so that the point is in place when leaving the app raises the
    // pause.
    Platform::SetRecoverPoint("penwick");
    ExternalServices::NativeBridge()->OpenURL("market://details?id=" +
                                              ExternalServices::NativeBridge()->GetBundleIdentifier());
}

void Penwick::SearchStore(const std::string& keyword) {
    Platform::SetRecoverPoint("penwick");
    ExternalServices::NativeBridge()->OpenURL("market://search?c=apps&q=" + keyword);
}

}  // namespace Store
}  // namespace Quorvane
