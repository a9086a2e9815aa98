/*
 * Checks the wallet from start to save: catalogue counts are laid down first, stored pairs then
 * replace them, and gains and uses change them with events and analytics reports. The fixture
 * subscribes before a wallet exists, so the events of loading are recorded too. StartWallet makes
 * a new catalogue holder, and a second call plays the next start of the game against the same
 * stored text. Tests that build a WalletInstance directly work on one that is not the current
 * wallet.
 */
#include "FakeServices.h"
#include "FrameworkFixture.h"
#include "Quorvane/ItemCatalogue.h"
#include "Quorvane/Wallet.h"

using namespace Quorvane;

namespace {

// A count of -1 means infinite, for items and rewards alike. The packages are items that share a
// stem with the shop item holding their contents: "gift_pkg" opens into the rewards of "gift".
// "skin" is the one item that is not consumable.
Catalogue TestCatalogue() {
    Catalogue c;
    auto item = [](std::string id, int count, bool consumable = true) {
        InventoryItem i;
        i.id = id;
        i.name = id + "-name";
        i.count = count;
        i.consumable = consumable;
        i.hidden = false;
        return i;
    };
    c.inventoryItems = {item("coin", 100),   item("hammer", 2),   item("vip", -1),    item("skin", 0, false),
                        item("gift_pkg", 0), item("loop_pkg", 0), item("inf_pkg", -1)};
    ShopItem gift;
    gift.id = "gift";
    gift.rewards = {{"coin", 50}, {"hammer", 1}};
    ShopItem loop;
    loop.id = "loop";
    loop.rewards = {{"loop_pkg", 1}};  // gives itself back
    ShopItem inf;
    inf.id = "inf";
    inf.rewards = {{"coin", 1}};
    ShopItem lifetime;
    lifetime.id = "lifetime";
    lifetime.rewards = {{"hammer", -1}, {"coin", 10}};
    c.shopItems = {gift, loop, inf, lifetime};
    return c;
}

class WalletTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        auto* holder = engine::SceneObject::Create("Framework");
        analytics = holder->Attach<fwtest::FakeAnalytics>();
        changes.clear();
        // Each event is kept as "id:change", so one vector comparison checks the ids, amounts and
        // order together.
        changedId = Wallet::SubscribeItemChanged([this](const InventoryItem& item, int change) {
            changes.push_back(item.id + ":" + std::to_string(change));
        });
        loadedId = Wallet::SubscribeLoadingDone([this] { ++loadings; });
    }
    // The catalogue holder wakes: the wallet becomes current and loads.
    void StartWallet() { engine::SceneObject::Create("Penwick")->Attach<PenwickContext>(TestCatalogue()); }

    fwtest::FakeAnalytics* analytics = nullptr;
    std::vector<std::string> changes;
    int loadings = 0;
    int changedId = 0, loadedId = 0;
};

TEST_F(WalletTest, FirstStartHoldsTheConsumableCatalogueCounts) {
    StartWallet();
    // A first start raises the loading event but no item events, since the counts come from the
    // catalogue and not from stored pairs.
    EXPECT_FALSE(LogHas("Error loading wallet_inventory"));  // nothing stored yet is no error
    EXPECT_EQ(loadings, 1);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(Wallet::GetItemCount("coin"), 100);
    EXPECT_EQ(Wallet::GetItemCount("hammer"), 2);
    EXPECT_EQ(Wallet::GetItemCount("vip"), InventoryItem::kInfinite)
        << "a negative catalogue count is infinite";
    EXPECT_EQ(Wallet::Get("skin"), nullptr) << "only consumable items start in the wallet";
    Wallet::Save();
    // The stored form is one flat array that alternates id and count, in catalogue order here. An
    // infinite count is written as the largest int.
    EXPECT_EQ(prefs->TextValue("wallet_inventory"),
              "[\"coin\", 100, \"hammer\", 2, \"vip\", 2147483647, \"gift_pkg\", 0, \"loop_pkg\", 0, "
              "\"inf_pkg\", 2147483647]");
}

TEST_F(WalletTest, LoadRaisesOneEventPerStoredPairAndDropsBadPairs) {
    prefs->StoreText("wallet_inventory",
                     R"(["coin", 7, "ghost", 3, "hammer", "lots", "skin", 1, 5, 9, "coin", 8.6, "vip"])");
    StartWallet();
    // Pair by pair: coin 7 is taken, ghost is unknown, "lots" is no number, skin is taken, 5 is no
    // id, coin 8.6 rounds to 9 and replaces the 7, and the last id has no count. During a load the
    // event carries the stored count, not the difference from the old one.
    EXPECT_EQ(changes, (std::vector<std::string>{"coin:7", "skin:1", "coin:9"}));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 9);
    EXPECT_EQ(Wallet::GetItemCount("hammer"), 2) << "a count that is not a number leaves the start count";
    EXPECT_EQ(Wallet::GetItemCount("skin"), 1) << "a catalogue item may be restored";
    EXPECT_TRUE(LogHas("Wallet.Load ItemID Not Found : ghost"));
    EXPECT_TRUE(LogHas("count of hammer is not a number"));
    EXPECT_EQ(loadings, 1);
}

TEST_F(WalletTest, BadStoredTextGivesShortWarningsAndTheWalletStarts) {
    // Well-formed but nested far deeper than real data, to show that neither reading nor
    // describing such a value breaks the start.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string deepObject;
    for (int i = 0; i < 100000; ++i) deepObject += "{\"a\":";
    deepObject += "1" + std::string(100000, '}');
    // coin comes first, so its 7 shows that good pairs are kept when thousands of bad ones follow.
    std::string manyGhosts = "[\"coin\", 7";
    for (int i = 0; i < 5000; ++i) manyGhosts += ", \"ghost" + std::to_string(i) + "\", 1";
    manyGhosts += "]";
    struct Case {
        const char* what;
        std::string text;
        int coins;            // the coin count after the load
        std::string warning;  // a line the log must hold
    };
    // Text that cannot be used as a whole leaves the catalogue's 100 coins; where the array can be
    // read, only its bad pairs are lost.
    const std::vector<Case> cases = {
        {"a count nested 100000 deep", "[\"coin\", 7, \"hammer\", " + deep + "]", 7,
         "count of hammer is not a number: an array of 1 elements"},
        {"an object nested 100000 deep", deepObject, 100, "Error loading wallet_inventory"},
        {"an unclosed nesting", std::string(100000, '['), 100, "Error loading wallet_inventory"},
        {"a huge text as the count", "[\"coin\", \"" + std::string(1 << 20, 'x') + "\"]", 100,
         "count of coin is not a number: \"xxxxxxxx"},
        {"a huge id", "[\"" + std::string(1 << 20, 'y') + "\", 1, \"coin\", 5]", 5,
         "ItemID Not Found : yyyyyyyy"},
        {"thousands of unknown ids", manyGhosts, 7, "Wallet.Load dropped 4990 more pairs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Log::ClearRecent();
        prefs->StoreText("wallet_inventory", c.text);
        // A new instance per case, so no count carries over. Load returns true even for unusable
        // text, because the wallet then runs on its catalogue counts.
        WalletInstance wallet(std::make_shared<Catalogue>(TestCatalogue()));
        EXPECT_TRUE(wallet.Load());
        EXPECT_EQ(wallet.GetItemCount("coin"), c.coins);
        EXPECT_TRUE(LogHas(c.warning));
        // Some inputs are over a million characters long, so a warning that quoted its value in
        // full would break this limit.
        const std::string log = engine::Log::Recent(100000);
        EXPECT_LT(log.size(), 4000u) << "the warnings are of bounded size";
        // Of the 5000 unknown ids ten are logged singly and the other 4990 in one closing line. In
        // the other cases the comparison yields 1 if the expected warning is about an id, else 0.
        EXPECT_EQ(LogCount("ItemID Not Found"),
                  c.text == manyGhosts ? 10u : c.warning.find("ItemID") != std::string::npos);
    }
}

TEST_F(WalletTest, GainUseAndTheirReports) {
    StartWallet();
    // Drops what the start may have reported, so that the list below holds this test's events
    // only.
    analytics->events.clear();
    Wallet::Gain("coin", 20, "iap");
    Wallet::Gain("coin", 5, "stage_clear");
    // A "restore" changes the count and raises its event but sends no report, which is why the
    // reports below lack it.
    Wallet::Gain("coin", 1, "restore");
    EXPECT_TRUE(LogHas("wallet.Gain : coin  count:20"));
    EXPECT_TRUE(Wallet::Use("coin", 26, "booster"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 100);
    EXPECT_EQ(changes, (std::vector<std::string>{"coin:20", "coin:5", "coin:1", "coin:-26"}));
    // A report reads kind, id, amount, balance afterwards and place. The place "iap" makes a gain
    // a "buy", while "stage_clear" makes it an "earn". The last balance is 100 because the
    // unreported coin is counted: 125 + 1 - 26.
    EXPECT_EQ(analytics->events,
              (std::vector<std::string>{"buy|coin|20|120|iap", "earn|coin|5|125|stage_clear",
                                        "use|coin|26|100|booster"}));
}

TEST_F(WalletTest, UseEdgeCases) {
    StartWallet();
    Wallet::Use("hammer", 2, "x");
    changes.clear();
    Wallet::Gain("hammer", 3, "x");
    changes.clear();
    // Three are held and five asked for: the use succeeds, the count stops at 0, and the event
    // carries the amount asked for, -5, not the 3 that were there. Callers that need enough of an
    // item must test the count first.
    EXPECT_TRUE(Wallet::Use("hammer", 5, "x")) << "no balance test";
    EXPECT_EQ(Wallet::GetItemCount("hammer"), 0);
    EXPECT_EQ(changes, std::vector<std::string>{"hammer:-5"});
    changes.clear();
    EXPECT_FALSE(Wallet::Use("hammer", 1, "x")) << "nothing held";
    // An infinite item can be used without any change, so no event follows.
    EXPECT_TRUE(Wallet::Use("vip", 1000, "x")) << "infinite";
    EXPECT_EQ(Wallet::GetItemCount("vip"), InventoryItem::kInfinite);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(Wallet::Use("ghost", 1, "x"));
    EXPECT_TRUE(LogHas("Wallet Error : Use of non-existing item [ghost]"));
    Wallet::Use("coin", 1, "iap");
    EXPECT_TRUE(LogHas("[ASSERT]_WalletInstance.Use_where_is_iap!!"));
}

TEST_F(WalletTest, GainNeverTurnsAFiniteCountInfinite) {
    StartWallet();
    // 100 + (INT_MAX - 100) is exactly the value that marks an infinite count, so the sum has to
    // stop at kMaxFinite. The next gain would overflow an int if it were added plainly.
    Wallet::Gain("coin", INT_MAX - 100, "x");
    Wallet::Gain("coin", 1000, "x");
    EXPECT_EQ(Wallet::GetItemCount("coin"), InventoryItem::kMaxFinite);
    EXPECT_FALSE(Wallet::Get("coin")->IsInfinite());
    Wallet::Gain("hammer", -50, "x");
    EXPECT_EQ(Wallet::GetItemCount("hammer"), 0) << "a negative gain stops at 0, not at an infinite count";
}

TEST_F(WalletTest, ShopItemGainSetsInfinitePackagesAndAddsTheRest) {
    StartWallet();
    analytics->events.clear();
    // A reward of -1 sets the item to infinite and is passed on as -1 in the event; the coins are
    // added as usual, 100 + 10. The gain is reported as "buy" although its place is not "iap".
    Wallet::Gain(*Context::Penwick->GetShopItemByID("lifetime"), "recovery");
    EXPECT_TRUE(Wallet::Get("hammer")->IsInfinite());
    EXPECT_EQ(Wallet::GetItemCount("coin"), 110);
    EXPECT_EQ(changes, (std::vector<std::string>{"hammer:-1", "coin:10"}));
    EXPECT_EQ(analytics->events.size(), 2u);
    EXPECT_EQ(analytics->events[1], "buy|coin|10|110|recovery");
}

TEST_F(WalletTest, UnknownItemIsSavedButDroppedByTheNextLoad) {
    StartWallet();
    // An id outside the catalogue gets a wallet entry of its own and is saved with the rest.
    // Loading accepts catalogue ids only, so the entry does not survive the next start.
    Wallet::Gain("mystery", 4, "x");
    EXPECT_EQ(Wallet::GetItemCount("mystery"), 4);
    ASSERT_TRUE(Wallet::Save());
    EXPECT_NE(prefs->TextValue("wallet_inventory").find("\"mystery\", 4"), std::string::npos);
    StartWallet();  // the next start
    EXPECT_TRUE(LogHas("Wallet.Load ItemID Not Found : mystery"));
    EXPECT_EQ(Wallet::Get("mystery"), nullptr);
}

TEST_F(WalletTest, SaveAndReloadKeepEveryCount) {
    StartWallet();
    Wallet::Gain("coin", 23, "x");
    Wallet::Use("hammer", 1, "x");
    ASSERT_TRUE(Wallet::Save());
    OpenPrefs();  // the store is read back from disk
    changes.clear();
    StartWallet();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 123);
    EXPECT_EQ(Wallet::GetItemCount("hammer"), 1);
    // One event for each of the six consumable items, also for those whose count did not change: a
    // load reports pairs, not differences.
    EXPECT_EQ(changes.size(), 6u);
}

TEST_F(WalletTest, SaveBeforeLoadAndNoWallet) {
    WalletInstance w(std::make_shared<Catalogue>(TestCatalogue()));
    // Save refuses until Load has run; otherwise catalogue counts could overwrite the player's
    // stored ones.
    EXPECT_FALSE(w.Save());
    EXPECT_TRUE(LogHas("Can't Save non initialized Wallet"));
    EXPECT_FALSE(prefs->HasEntry("wallet_inventory"));
    w.GetItemCount("coin");
    EXPECT_TRUE(LogHas("Accessing Unloaded Wallet"));
    // Building w did not make it current, so the static calls find no wallet: they log this and
    // return 0 or false.
    EXPECT_EQ(Wallet::GetItemCount("coin"), 0);
    EXPECT_FALSE(Wallet::Save());
    EXPECT_TRUE(LogHas("Wallet.current is null"));
}

TEST_F(WalletTest, PauseAndQuitSaveTheWallet) {
    StartWallet();
    Wallet::Gain("coin", 1, "x");
    // The test does not call Save itself: the pause has to store the count, and so does the quit
    // below.
    eng->SetPaused(true);
    EXPECT_NE(prefs->TextValue("wallet_inventory").find("\"coin\", 101"), std::string::npos);
    eng->SetPaused(false);
    Wallet::Gain("coin", 1, "x");
    eng->NotifyQuit();
    EXPECT_NE(prefs->TextValue("wallet_inventory").find("\"coin\", 102"), std::string::npos);
}

// A gain alone stores nothing, as "saved before: 0" shows; SaveAndCopyToCloud does both parts.
// This journal cannot tell which came first, so the next test records the commits as well.
TEST_F(WalletTest, CoinChangeIsSavedThenCopiedToTheCloud) {
    StartWallet();
    std::vector<std::string> journal;
    ExternalServices::SetCloudWallet(std::make_shared<fwtest::FakeCloud>(&journal));
    Wallet::Gain("coin", 5, "gift");
    journal.push_back("saved before: " + std::to_string(prefs->HasEntry("wallet_inventory")));
    Wallet::SaveAndCopyToCloud("coin");
    journal.push_back("saved after: " + std::to_string(prefs->HasEntry("wallet_inventory")));
    EXPECT_EQ(journal, (std::vector<std::string>{"saved before: 0", "cloud coin", "saved after: 1"}));
}

// The cloud copy follows the commit of the count: at once after a plain save, at the end of the
// batch that pays the coins together with their mark.
TEST_F(WalletTest, TheCloudCopyWaitsForTheCommitOfItsCount) {
    StartWallet();
    std::vector<std::string> journal;
    ExternalServices::SetCloudWallet(std::make_shared<fwtest::FakeCloud>(&journal));
    engine::Preferences::SetCommitHook([&journal](const std::string&) { journal.push_back("commit"); });
    Wallet::Gain("coin", 5, "gift");
    Wallet::SaveAndCopyToCloud("coin");
    {
        // While the batch lives, saves are held back, and its destructor commits them together.
        // The cloud copy must wait too, or the cloud could hold coins whose payment mark was never
        // stored.
        engine::Preferences::Batch batch(prefs.get());
        Wallet::Gain("coin", 5, "gift");
        Wallet::SaveAndCopyToCloud("coin");
        prefs->StoreInt("gift mark", 1);
        // Logged as the last act inside the scope, so the entries after it come from the batch's
        // destructor.
        journal.push_back("batch ends");
    }
    // The hook refers to the local journal and must be gone before that is destroyed.
    engine::Preferences::SetCommitHook({});
    EXPECT_EQ(journal,
              (std::vector<std::string>{"commit", "cloud coin", "batch ends", "commit", "cloud coin"}));
}

TEST_F(WalletTest, PackagesUnpackAndStopWhenNothingChanges) {
    StartWallet();
    // The play scene's listener unpacks every package it sees change.
    Wallet::SubscribeItemChanged([](const InventoryItem& item, int) { Wallet::UnpackPackages(item.id); });
    // Two packages give 2 * 50 coins and 2 * 1 hammers on top of the starting 100 and 2. Unpacking
    // changes counts itself, so the listener is called again while it is still at work, and the
    // totals show that no package is opened twice.
    Wallet::Gain("gift_pkg", 2, "ControlCenter_7");
    EXPECT_EQ(Wallet::GetItemCount("gift_pkg"), 0);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 200);
    EXPECT_EQ(Wallet::GetItemCount("hammer"), 4);
    EXPECT_NE(prefs->TextValue("wallet_inventory").find("\"coin\", 200"), std::string::npos) << "saved";

    Wallet::Gain("loop_pkg", 1, "x");  // its reward is itself
    // Using the package takes it to 0 and its reward brings it back to 1. Unpacking goes on only
    // while the count goes down, which is what ends this loop; an infinite package stops the same
    // way.
    EXPECT_EQ(Wallet::GetItemCount("loop_pkg"), 1);
    EXPECT_TRUE(LogHas("loop_pkg did not go down, unpacking stops"));
    Wallet::UnpackPackages("inf_pkg");  // infinite: Use changes nothing
    EXPECT_TRUE(LogHas("inf_pkg did not go down, unpacking stops"));
}

}  // namespace
