// Objects through the preference store and back in our own binary form, and texts that must be
// refused: damaged, hostile, of another type, or past the bounds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TestStore.h"
#include "data/PreferenceSerializer.h"

namespace {

using Quorvane::TypeBuilder;

// Registered as a type of its own, so Keeper::badge is an object inside an object and gives the
// depth limit a second level to count.
struct Badge {
    std::string title;
    std::int32_t level = 0;
};

class Keeper {
public:
    bool active = false;
    std::int64_t since = 0;
    double ratio = 0;
    float speed = 0;
    std::optional<std::int32_t> best;
    Badge badge;
    std::vector<int> notStored{1, 2};  // a sequence: left out
    std::int32_t Secret() const { return secret_; }
    void SetSecret(std::int32_t s) { secret_ = s; }

    // As a member it may take the address of the private secret_; the round trip test expects that
    // field stored even though it is passed with false. notStored is registered too, so it is left
    // out because of its type, not for want of a registration.
    static void Describe() {
        TypeBuilder<Badge>("Badge", "Test.Badge")
            .Field("title", &Badge::title)
            .Field("level", &Badge::level)
            .Register();
        TypeBuilder<Keeper>("Keeper", "Test.Keeper")
            .Field("active", &Keeper::active)
            .Field("since", &Keeper::since)
            .Field("ratio", &Keeper::ratio)
            .Field("speed", &Keeper::speed)
            .Field("best", &Keeper::best)
            .Field("badge", &Keeper::badge)
            .Field("notStored", &Keeper::notStored)
            .Field("secret_", &Keeper::secret_, false)
            .Register();
    }

private:
    std::int32_t secret_ = 0;
};

// A chain of objects nested n deep.
struct Link {
    std::int32_t n = 0;
};

class PreferenceSerializerTest : public StoreTest {
protected:
    // The base goes first because it installs the preferences that Save and Load use. The selector
    // is left out on purpose: a test that encodes a class calls handleNonSerializable itself.
    void SetUp() override {
        StoreTest::SetUp();
        PreferenceSerializer::ResetForTests();
        Keeper::Describe();
    }
    void TearDown() override {
        PreferenceSerializer::ResetForTests();
        StoreTest::TearDown();
    }
    // Every value differs from its default, so a lost field shows. -9000000000 does not fit 32
    // bits; 0.125 and 3.5 are exact in binary, so EXPECT_EQ can compare them without a tolerance.
    static Keeper Sample() {
        Keeper k;
        k.active = true;
        k.since = -9000000000LL;
        k.ratio = 0.125;
        k.speed = 3.5f;
        k.best = 42;
        k.badge = {"ruby \xEC\x99\x95", 7};
        k.notStored = {9};
        k.SetSecret(-5);
        return k;
    }
    // Bytes of the form, wrapped as stored.
    static std::string Wrap(const std::string& body) { return PreferenceSerializer::ToBase64("TWO1" + body); }
    // Low byte first, whatever the machine's own order: 7 becomes 07 00 00 00.
    static std::string U32(std::uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
        return s;
    }
    // Length in bytes, then the bytes with no terminator: "level" becomes 05 00 00 00 and its five
    // letters.
    static std::string Text(const std::string& s) { return U32(static_cast<std::uint32_t>(s.size())) + s; }
};

TEST_F(PreferenceSerializerTest, ObjectsRoundTripThroughTheStore) {
    PreferenceSerializer::handleNonSerializable(true);
    ASSERT_TRUE(PreferenceSerializer::Save("keeper", Sample()));
    std::optional<Keeper> back = PreferenceSerializer::Load<Keeper>("keeper");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->active);
    EXPECT_EQ(back->since, -9000000000LL);
    EXPECT_EQ(back->ratio, 0.125);
    EXPECT_EQ(back->speed, 3.5f);
    EXPECT_EQ(back->best, 42);
    EXPECT_EQ(back->badge.title, "ruby \xEC\x99\x95");
    EXPECT_EQ(back->badge.level, 7);
    EXPECT_EQ(back->Secret(), -5) << "non-public fields are stored too";
    EXPECT_EQ(back->notStored, (std::vector<int>{1, 2})) << "a field of another kind keeps its default";

    Keeper empty;
    empty.best.reset();
    auto again = PreferenceSerializer::Decode<Keeper>(PreferenceSerializer::Encode(empty));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->best.has_value()) << "an empty optional stays empty";

    // Plain values need no selector.
    PreferenceSerializer::ResetForTests();
    EXPECT_EQ(PreferenceSerializer::Decode<std::string>(PreferenceSerializer::Encode(std::string("hi"))),
              "hi");
    EXPECT_EQ(PreferenceSerializer::Decode<std::int32_t>(PreferenceSerializer::Encode(std::int32_t{-3})), -3);
    EXPECT_EQ(PreferenceSerializer::Load<Keeper>("absent"), std::nullopt);
}

TEST_F(PreferenceSerializerTest, ClassesNeedTheSelector) {
    EXPECT_EQ(PreferenceSerializer::Encode(Sample()), "");
    EXPECT_FALSE(PreferenceSerializer::Save("keeper", Sample()));
    EXPECT_FALSE(engine::Preferences::Current()->HasEntry("keeper"));
    EXPECT_EQ(PreferenceSerializer::Encode(Link{}), "") << "an unregistered type has no fields to store";
    PreferenceSerializer::handleNonSerializable(false);  // any value installs it
    EXPECT_NE(PreferenceSerializer::Encode(Sample()), "");
}

TEST_F(PreferenceSerializerTest, DamagedAndHostileTextsAreRefused) {
    PreferenceSerializer::handleNonSerializable(true);
    const std::string good = PreferenceSerializer::Encode(Sample());
    // A well-formed object: 07, the type name, the field count, then for each field its name, a
    // tag byte and the value. It is refused only because the caller asks for a Keeper.
    const std::string badgeBody = "\x07" + Text("Test.Badge") + U32(1) + Text("level") + "\x02" + U32(7);
    struct Case {
        const char* name;
        std::string text;
    };
    // Cutting eight characters removes two whole Base64 groups, so the rest still decodes and the
    // refusal must come from the missing bytes. The length 0xFFFFFFF0 stands where 28 bytes have
    // been read (4 + 1 + 4 + 11 + 4 + 4); a 32-bit sum of the two would wrap to 12 and look in
    // range, so a bounds check has to compare with the bytes that remain.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not Base64", "@@@@"},
        {"Base64 with bad padding", "QQ=A"},
        {"cut short", good.substr(0, good.size() - 8)},
        {"another program's bytes", PreferenceSerializer::ToBase64("XXXX\x06" + Text("x"))},
        {"a value of another type", Wrap("\x06" + Text("Keeper"))},
        {"another type's object", Wrap(badgeBody)},
        {"a field the type does not store",
         Wrap("\x07" + Text("Test.Keeper") + U32(1) + Text("notStored") + std::string(1, '\0'))},
        {"an unknown field", Wrap("\x07" + Text("Test.Keeper") + U32(1) + Text("gold") + "\x02" + U32(1))},
        {"a field of the wrong type",
         Wrap("\x07" + Text("Test.Keeper") + U32(1) + Text("since") + "\x02" + U32(1))},
        {"a field given twice", Wrap("\x07" + Text("Test.Keeper") + U32(2) + Text("speed") + "\x04" + U32(0) +
                                     Text("speed") + "\x04" + U32(0))},
        {"a bool of 2", Wrap("\x07" + Text("Test.Keeper") + U32(1) + Text("active") + "\x01\x02")},
        {"a text longer than the data", Wrap("\x07" + Text("Test.Keeper") + U32(1) + U32(0xFFFFFFF0u))},
        {"a field count past the bound", Wrap("\x07" + Text("Test.Keeper") + U32(0x7FFFFFFFu))},
        {"bytes after the value",
         PreferenceSerializer::ToBase64(*PreferenceSerializer::FromBase64(good) + "x")},
    };
    for (auto& c : cases) {
        // Cleared for each case, so the message found below cannot be left over from the case
        // before.
        engine::Log::ClearRecent();
        EXPECT_EQ(PreferenceSerializer::Decode<Keeper>(c.text), std::nullopt) << c.name;
        EXPECT_NE(engine::Log::Recent(5).find("PreferenceSerializer.Decode: refused"), std::string::npos)
            << c.name;
    }

    // A refused stored text names its key and leaves the store as it was.
    engine::Preferences::Current()->StoreText("keeper", "QQ=A");
    engine::Log::ClearRecent();
    EXPECT_EQ(PreferenceSerializer::Load<Keeper>("keeper"), std::nullopt);
    EXPECT_NE(engine::Log::Recent(5).find("PreferenceSerializer.Load(keeper)"), std::string::npos);
    EXPECT_EQ(engine::Preferences::Current()->TextValue("keeper"), "QQ=A");
}

TEST_F(PreferenceSerializerTest, BoundsOnSizeAndDepth) {
    PreferenceSerializer::handleNonSerializable(true);
    // Badge inside Keeper is two levels: a depth of one refuses it both ways.
    PreferenceSerializer::SetLimits({.maxText = 1 << 20, .maxDepth = 1, .maxFields = 256});
    const std::string shallow = PreferenceSerializer::Encode(Sample());
    EXPECT_EQ(shallow, "");
    PreferenceSerializer::SetLimits({});
    const std::string good = PreferenceSerializer::Encode(Sample());
    PreferenceSerializer::SetLimits({.maxText = 1 << 20, .maxDepth = 1, .maxFields = 256});
    EXPECT_EQ(PreferenceSerializer::Decode<Keeper>(good), std::nullopt);
    PreferenceSerializer::SetLimits({.maxText = good.size() - 4, .maxDepth = 16, .maxFields = 256});
    EXPECT_EQ(PreferenceSerializer::Decode<Keeper>(good), std::nullopt) << "too long to read";
    // maxText equals the text's length, which leaves the field count as the reason to refuse.
    // Keeper registers eight fields, but notStored is not written, so seven count against the
    // limit of six.
    PreferenceSerializer::SetLimits({.maxText = good.size(), .maxDepth = 16, .maxFields = 6});
    EXPECT_EQ(PreferenceSerializer::Decode<Keeper>(good), std::nullopt) << "seven fields, six allowed";
    PreferenceSerializer::SetLimits({});
    // The same text decodes under the default limits, so the refusals above came from the limits
    // and not from the text.
    EXPECT_TRUE(PreferenceSerializer::Decode<Keeper>(good));
}

TEST(PreferenceSerializerBase64, KnownTextsBothWays) {
    // The explicit length 2 keeps the zero byte, which a plain C string would drop. FF 00 splits
    // into the six-bit values 63, 48 and 0, giving "/", "w" and "A", and one "=" fills the group.
    const std::pair<std::string, std::string> table[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00", 2), "/wA="}};
    for (auto& [bytes, text] : table) {
        EXPECT_EQ(PreferenceSerializer::ToBase64(bytes), text);
        EXPECT_EQ(PreferenceSerializer::FromBase64(text), bytes) << text;
    }
    // In order: a length that is no multiple of four, too much padding, data after padding, a
    // trailing newline, and padding inside a group. The decoder skips no whitespace.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm=v"})
        EXPECT_EQ(PreferenceSerializer::FromBase64(bad), std::nullopt) << bad;
}

}  // namespace
