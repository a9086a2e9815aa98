/*
 * Tests the shop catalogue: splitting an action item's product id, lookups by id and by price id,
 * price texts, and whether an entry can be sold given what the wallet holds. A last test sends
 * store pages through a recording bridge. Where the wallet or the recover point matters, the
 * context component is attached first, because the calls that follow depend on it.
 */
#include "FakeServices.h"
#include "FrameworkFixture.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Platform.h"
#include "Quorvane/PlatformContext.h"

using namespace Quorvane;

namespace {

class CatalogueTest : public fwtest::FrameworkTest {};

ShopItem Action(std::string productId) {
    ShopItem s;
    s.id = "act";
    s.type = ItemType::Action2Item;
    s.productId = std::move(productId);
    return s;
}

TEST_F(CatalogueTest, ActionEntryParts) {
    struct Case {
        std::string productId, button, target, method;
        int errors;
    };
    // The id is cut at '@' and '.', and a getter that cannot find its part logs one line and
    // returns empty text. Without '@', "Director.OnVideo" still yields its method but loses button
    // and target, so two errors; "Watch@Director" has no dot and loses target and method; a second
    // '@' spoils button and target.
    for (const Case& c : {Case{"Watch@Director.OnVideo", "Watch", "Director", "OnVideo", 0},
                          Case{"Director.OnVideo", "", "", "OnVideo", 2},
                          Case{"Watch@Director", "Watch", "", "", 2}, Case{"a@b@c.d", "", "", "d", 2}}) {
        // Cleared for every case, so that the error count below belongs to this product id alone.
        engine::Log::ClearRecent();
        ShopItem s = Action(c.productId);
        EXPECT_EQ(s.GetBuyButtonName(), c.button) << c.productId;
        EXPECT_EQ(s.GetActionTarget(), c.target) << c.productId;
        EXPECT_EQ(s.GetActionMethod(), c.method) << c.productId;
        EXPECT_EQ(LogCount("is not of the form button@target.method"), static_cast<std::size_t>(c.errors))
            << c.productId;
    }
    // A default item is not an action item, so even a well-formed action text is ignored and all
    // three getters answer "buy".
    ShopItem cash;
    cash.productId = "x@y.z";
    EXPECT_EQ(cash.GetBuyButtonName(), "buy");
    EXPECT_EQ(cash.GetActionTarget(), "buy");
    EXPECT_EQ(cash.GetActionMethod(), "buy");
    EXPECT_EQ(cash.GetPriceType(), PriceType::Cash);
    EXPECT_EQ(Action("").GetPriceType(), PriceType::Action);
}

TEST_F(CatalogueTest, LookupsAndPrices) {
    Catalogue c = Catalogue::Default();
    for (const char* id : {"coin", "hammer", "laser", "thunder", "doubleball"})
        EXPECT_NE(c.GetInventoryItemByID(id), nullptr) << id;
    EXPECT_EQ(c.GetShopItemByID("nothing"), nullptr);
    EXPECT_EQ(c.GetInventoryItemByID("COIN"), nullptr) << "ids match exactly";
    ASSERT_NE(c.GetShopItemByID("coin"), nullptr);
    // Compares pointers: the price id must lead back to the very entry it was read from.
    EXPECT_EQ(c.GetShopItemByPriceID(c.GetShopItemByID("hammer")->productId), c.GetShopItemByID("hammer"));
    // Every package item of the catalogue has its shop entry.
    for (auto& item : c.inventoryItems) {
        if (item.id.ends_with("_pkg")) {
            // The suffix has four characters, so "coin_pkg" must have a shop entry "coin".
            EXPECT_NE(c.GetShopItemByID(item.id.substr(0, item.id.size() - 4)), nullptr) << item.id;
        }
    }

    ShopItem s;
    // The plain price stands in until a server price is set.
    s.price = "100";
    EXPECT_EQ(s.GetServerPrice(), "100");
    s.SetServerPrice("$0.99");
    EXPECT_EQ(s.GetServerPrice(), "$0.99");
    // Without rewards the answer is false and a log line names the item, here with an empty id; a
    // reward count of INT_MAX is what makes an item infinite.
    EXPECT_FALSE(s.IsInfinite());
    EXPECT_TRUE(LogHas("ShopItem \"\" rewards is not set"));
    s.rewards = {{"coin", INT_MAX}};
    EXPECT_TRUE(s.IsInfinite());
}

TEST_F(CatalogueTest, StartingCountAndSellable) {
    Catalogue c;
    // The number is the starting count, with -1 for an endless supply; the flag after it is false
    // for the skin, the one item here that cannot be consumed.
    InventoryItem coin{"coin", "Coin", 250, true, false};
    InventoryItem skin{"skin", "Skin", 0, false, false};
    InventoryItem vip{"vip", "VIP", -1, true, false};
    c.inventoryItems = {coin, skin, vip};
    auto entry = [](std::string item, bool enabled = true) {
        ShopItem s;
        s.id = item;
        s.enabled = enabled;
        s.rewards = {{item, 1}};
        return s;
    };
    // The checks below use these positions, so a new entry belongs at the end.
    c.shopItems = {entry("coin"), entry("skin"), entry("vip"), entry("coin", false), entry("unknown")};
    auto* holder = engine::SceneObject::Create("Penwick")->Attach<PenwickContext>(c);
    EXPECT_EQ(Context::Penwick.Get(), holder);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 250) << "a new wallet starts with the catalogue count";
    EXPECT_TRUE(c.shopItems[0].IsSellable());
    EXPECT_FALSE(c.shopItems[2].IsSellable()) << "infinite";
    EXPECT_FALSE(c.shopItems[3].IsSellable()) << "disabled";
    EXPECT_TRUE(c.shopItems[4].IsSellable()) << "not in the wallet";
    EXPECT_TRUE(c.shopItems[1].IsSellable()) << "not owned yet";
    // Owning one skin turns the same entry from sellable to not sellable.
    Wallet::Gain("skin", 1, "iap");
    EXPECT_FALSE(c.shopItems[1].IsSellable()) << "an owned non-consumable item";
}

TEST_F(CatalogueTest, StorePagesSetTheRecoverPointFirst) {
    auto bridge = std::make_shared<fwtest::FakeBridge>();
    ExternalServices::SetNativeBridge(bridge);
    auto* ctx = engine::SceneObject::Create("F")->Attach<PlatformContext>();
    Store::Penwick::OpenStore("ignored", true);
    EXPECT_EQ(ctx->recoverPoint, "penwick");
    Store::Penwick::SearchStore("ball game");
    // The first address carries the fake bridge's bundle id and not the "ignored" argument; the
    // search words go in as they are, space included.
    EXPECT_EQ(bridge->opened, (std::vector<std::string>{"market://details?id=com.quorvane.tarnwhistle",
                                                        "market://search?c=apps&q=ball game"}));
}

}  // namespace
