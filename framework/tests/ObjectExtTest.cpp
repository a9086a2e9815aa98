// By-name access over the registry: properties, private fields, bases, components, and the loop over
// a sequence with its release on every path.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "Quorvane/ObjectExt.h"
#include "engine/SceneObject.h"

using Quorvane::AotSafe;
using Quorvane::ObjectExt;
using Quorvane::ObjectRef;
using Quorvane::ReflectionError;
using Quorvane::TypeBuilder;

namespace {

// Both access paths have a member to work on here: getters and setters behind properties, and
// member pointers behind fields. Describe is a member of the class because &Wallet::seal_ names a
// private field, which would not compile from outside.
class Wallet {
public:
    int coins = 0;
    std::string owner;
    int Sealed() const { return seal_; }
    std::shared_ptr<std::string> note;  // "nothing" while null

    static void Describe() {
        // Coins has a getter and a setter, while Sealed has a getter alone, so writing it by name
        // raises. The Note getter turns a null pointer into an empty std::any. The false passed
        // with seal_ marks it as not public, yet SetFieldValue still reaches it.
        TypeBuilder<Wallet>("Wallet", "Test.Wallet")
            .Property(
                "Coins", [](const Wallet& w) { return w.coins; }, [](Wallet& w, int v) { w.coins = v; })
            .Property("Sealed", [](const Wallet& w) { return w.Sealed(); })
            .Property("Note", [](const Wallet& w) { return w.note ? std::any(*w.note) : std::any(); })
            .Field("owner", &Wallet::owner)
            .Field("seal_", &Wallet::seal_, false)
            .Register();
    }

private:
    int seal_ = 7;
};

// Registers just Weight under its own name. Coins is found through BaseClass<Wallet>, so dropping
// that call would make the inherited name unknown on a Purse.
struct Purse : Wallet {
    float weight = 0.5f;
    static void Describe() {
        TypeBuilder<Purse>("Purse", "Test.Purse")
            .BaseClass<Wallet>()
            .Property("Weight", [](const Purse& p) { return p.weight; })
            .Register();
    }
};

struct Marker : engine::Component {
    bool lit = false;
};
struct BlinkingMarker : Marker {};  // not registered: reached as a Marker

class ObjectExtTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        Wallet::Describe();
        Purse::Describe();
        TypeBuilder<Marker>("Marker", "Test.Marker")
            .Property(
                "Lit", [](const Marker& m) { return m.lit; }, [](Marker& m, bool v) { m.lit = v; })
            .Register();
        // Sequence() is what lets ForEach walk the vector. Wallet is registered without it and
        // serves as the type that cannot be walked.
        TypeBuilder<std::vector<int>>("IntList", "Test.IntList").Sequence().Register();
    }
};

TEST_F(ObjectExtTest, ReadsAndWritesByName) {
    Wallet w;
    ObjectExt::SetPropValue(w, "Coins", 40);
    EXPECT_EQ(w.coins, 40);
    EXPECT_EQ(ObjectExt::GetPropValue<int>(w, "Coins"), 40);
    ObjectExt::SetFieldValue(w, "owner", "Penwick");
    ObjectExt::SetFieldValue(w, "seal_", 9);  // not public
    EXPECT_EQ(w.owner, "Penwick");
    EXPECT_EQ(w.Sealed(), 9);
    EXPECT_EQ(ObjectExt::GetPropValue<std::string>(w, "Note"), std::nullopt) << "an empty value is nothing";
    w.note = std::make_shared<std::string>("hi");
    EXPECT_EQ(ObjectExt::GetPropValue<std::string>(w, "Note"), "hi");
    EXPECT_TRUE(ObjectExt::HasProperty(w, "Coins"));
    EXPECT_FALSE(ObjectExt::HasProperty(w, "coins")) << "names match case and all";
    EXPECT_FALSE(ObjectExt::HasProperty(w, "owner")) << "a field is no property";
}

TEST_F(ObjectExtTest, CallerMistakesAreRaised) {
    Wallet w;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each call has to raise instead of converting or ignoring. For example, 1.5 is a double and
    // is refused by the int property Coins, not cut down to 1, and the text "9" is not parsed into
    // seal_.
    const std::vector<Case> cases = {
        {"missing property read", [&] { ObjectExt::GetPropValue<int>(w, "Gold"); }},
        {"missing property write", [&] { ObjectExt::SetPropValue(w, "Gold", 1); }},
        {"missing field", [&] { ObjectExt::SetFieldValue(w, "gold", 1); }},
        {"read-only property", [&] { ObjectExt::SetPropValue(w, "Sealed", 1); }},
        {"value of another type", [&] { ObjectExt::SetPropValue(w, "Coins", 1.5); }},
        {"asked as another type", [&] { ObjectExt::GetPropValue<std::string>(w, "Coins"); }},
        {"text into a number field", [&] { ObjectExt::SetFieldValue(w, "seal_", "9"); }},
    };
    for (auto& c : cases) EXPECT_THROW(c.call(), ReflectionError) << c.name;
    // The starting values 0 and 7 must survive, which shows that a refused write leaves the object
    // as it was.
    EXPECT_EQ(w.coins, 0);
    EXPECT_EQ(w.Sealed(), 7);
    int unregistered = 3;
    // Asking about a type that was never registered answers false and does not raise, unlike
    // reading or writing a missing name.
    EXPECT_FALSE(ObjectExt::HasProperty(unregistered, "Coins"));
}

TEST_F(ObjectExtTest, BasesAndComponentsShareTheirMembers) {
    Purse p;
    ObjectExt::SetPropValue(p, "Coins", 5);  // Wallet's, through the registered base
    EXPECT_EQ(p.coins, 5);
    EXPECT_FLOAT_EQ(*ObjectExt::GetPropValue<float>(p, "Weight"), 0.5f);

    auto* obj = engine::SceneObject::Create("M");
    engine::Component* c = obj->Attach<BlinkingMarker>();
    ObjectExt::SetPropValue(ObjectRef::Of(c), "Lit", std::any(true));
    EXPECT_TRUE(static_cast<Marker*>(c)->lit);
    // The same member is read from the other side: the static type is now the unregistered
    // BlinkingMarker, and the lookup must still arrive at Marker's Lit.
    EXPECT_EQ(ObjectExt::GetPropValue<bool>(*static_cast<BlinkingMarker*>(c), "Lit"), true);
}

TEST_F(ObjectExtTest, ForEachWalksInOrderAndReleasesOnEveryPath) {
    std::vector<int> xs{3, 1, 4};
    std::vector<int> seen;
    AotSafe::ForEach<int>(&xs, [&](int x) { seen.push_back(x); });
    EXPECT_EQ(seen, xs);
    // A null sequence counts as empty: the callback is not called and nothing is raised.
    AotSafe::ForEach<int>(static_cast<std::vector<int>*>(nullptr), [&](int) { FAIL(); });

    Wallet w;
    try {
        AotSafe::ForEach<int>(&w, [](int) {});
        FAIL() << "a type without a sequence";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Object does not implement IEnumerable interface"),
                  std::string::npos);
        EXPECT_NE(std::string(e.what()).find("enumerable"), std::string::npos);
    }

    // A sequence of its own: two texts and a release counter.
    struct Bag {
        int released = 0;
    } bag;
    // Every walk calls this afresh and gets its own position, so the second ForEach starts at "a"
    // again. The position is shared through a pointer because the lambda's captures are const.
    // Casting away const is allowed since bag itself is not a const object.
    auto enumerate = [](const void* self) {
        auto* b = const_cast<Bag*>(static_cast<const Bag*>(self));
        auto i = std::make_shared<int>(0);
        return Quorvane::Enumerator(
            [i](std::any& current) {
                // The position goes 0, 1, 2: the first two calls yield "a" and "b", and the third
                // returns false without touching current.
                if (*i >= 2) return false;
                current = std::string(*i == 0 ? "a" : "b");
                ++*i;
                return true;
            },
            [b] { ++b->released; });
    };
    TypeBuilder<Bag>("Bag", "Test.Bag").Interface({"IEnumerable", "GetEnumerator", enumerate}).Register();
    std::string joined;
    AotSafe::ForEach<std::string>(&bag, [&](const std::string& s) { joined += s; });
    EXPECT_EQ(joined, "ab");
    EXPECT_EQ(bag.released, 1);
    // The walk fails on the first element, a string asked for as an int, and the release must
    // still run, taking the counter from 1 to 2.
    EXPECT_THROW(AotSafe::ForEach<int>(&bag, [](int) {}), ReflectionError) << "elements are texts";
    EXPECT_EQ(bag.released, 2) << "released on the error too";

    // Registering Bag again replaces the earlier description. The interface is still there, but
    // its operation has another name, so the lookup of the operation fails, not that of the
    // interface.
    TypeBuilder<Bag>("Bag", "Test.Bag").Interface({"IEnumerable", "Enumerate", enumerate}).Register();
    try {
        AotSafe::ForEach<std::string>(&bag, [](const std::string&) {});
        FAIL() << "no enumerating operation of that name";
    } catch (const std::runtime_error& e) {
        // The whole message is compared, so any change to its wording or spelling breaks this
        // check.
        EXPECT_STREQ(e.what(), "Failed to get 'GetEnumberator()' method info from IEnumerable type");
    }
}

}  // namespace
