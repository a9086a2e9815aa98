#pragma once
// The item and shop catalogue: which items the wallet may hold (with their starting counts) and
// which shop entries exist (each a bundle of item rewards). PenwickContext, a component of the
// framework object, holds it and makes, loads and saves the wallet.
#include <memory>
#include <string>
#include <vector>

#include "Quorvane/Wallet.h"
#include "engine/Component.h"

namespace Quorvane {

enum class ItemType { Cash2Item = 0, Action2Item = 1 };
enum class PriceType { Cash = 0, Action = 1 };

struct Price {
    std::string name;
    std::string priceID;
};

struct ShopItem {
    struct Package {
        std::string itemId;
        int count = 0;  // below 0 or INT_MAX: infinite
        bool IsInfinite() const { return InventoryItem::IsInfiniteCount(count); }
        InventoryItemRef GetItem() const { return Wallet::Get(itemId); }
    };

    std::string id;
    ItemType type = ItemType::Cash2Item;
    std::string icon;  // texture name
    bool consumable = false;
    std::string name;
    std::string description;
    bool enabled = true;
    std::vector<Package> rewards;
    std::string price;
    std::string serverPrice;
    // For an action entry: button name "@" target object name "." message name.
    std::string productId;

    bool IsCashPrice() const { return type == ItemType::Cash2Item; }
    bool IsTangibleItem() const { return type == ItemType::Cash2Item; }
    bool IsActionPrice() const { return type == ItemType::Action2Item; }
    PriceType GetPriceType() const { return IsCashPrice() ? PriceType::Cash : PriceType::Action; }
    const std::string& GetPrice() const { return price; }
    const std::string& GetServerPrice() const { return serverPrice.empty() ? price : serverPrice; }
    void SetServerPrice(std::string text) { serverPrice = std::move(text); }
    const std::string& GetPriceID() const { return productId; }
    std::string GetBuyButtonName() const;
    std::string GetActionTarget() const;
    std::string GetActionMethod() const;
    bool IsInfinite() const;
    bool IsSellable() const;
};

struct Catalogue {
    std::vector<InventoryItem> inventoryItems;
    std::vector<ShopItem> shopItems;

    const InventoryItem* GetInventoryItemByID(const std::string& id) const;
    const ShopItem* GetShopItemByID(const std::string& id) const;
    const ShopItem* GetShopItemByPriceID(const std::string& priceId) const;

    // The game's catalogue: coins, the four boosters and the gift packages with their shop entries.
    static Catalogue Default();
};

// The framework object's catalogue holder.
class PenwickContext : public engine::Component {
public:
    PenwickContext() : catalogue_(std::make_shared<Catalogue>(Catalogue::Default())) {}
    explicit PenwickContext(Catalogue catalogue, int store = 1)
        : storeType(store), catalogue_(std::make_shared<Catalogue>(std::move(catalogue))) {}

    const InventoryItem* GetInventoryItemByID(const std::string& id) const {
        return catalogue_->GetInventoryItemByID(id);
    }
    const ShopItem* GetShopItemByID(const std::string& id) const { return catalogue_->GetShopItemByID(id); }
    const ShopItem* GetShopItemByPriceID(const std::string& id) const {
        return catalogue_->GetShopItemByPriceID(id);
    }
    const std::vector<InventoryItem>& inventoryItems() const { return catalogue_->inventoryItems; }
    const std::vector<ShopItem>& shopItems() const { return catalogue_->shopItems; }
    // The only run-time change of the catalogue.
    void SetServerPrice(const std::string& shopId, std::string text);

    int storeType = 1;  // PlatformContext::StoreType::GoogleStore

    // Enters Context::Penwick, then makes the wallet current and loads it.
    void OnCreate() override;
    void OnPauseChange(bool paused) override;
    void OnShutdown() override;

private:
    std::shared_ptr<Catalogue> catalogue_;
};

namespace Store {
// The two store-page openers of the rating prompt; both set the recover point "penwick" first.
class Penwick {
public:
    // Always the app's own page, whatever the arguments.
    static void OpenStore(const std::string& storeParam = {}, bool reviewPage = false);
    static void SearchStore(const std::string& keyword);
};
}  // namespace Store

}  // namespace Quorvane
