/*
 * Checks the cipher that protects the control-center query, first as bare functions and then
 * through the query builder. The bare tests compare both directions with fixed vectors and look at
 * the pad, the Base64 codec and the reasons given for refused input. The query tests run on the
 * shared fixture, because there the key comes from a setting and a failure is reported through the
 * log.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "Quorvane/Encryptor.h"
#include "Quorvane/QuorvaneQuery.h"

using nettest::kKey;
using Quorvane::Encryptor;
using Quorvane::QuorvaneQuery;

namespace {

struct Vector {
    const char* plain;
    const char* cipher;  // Base64
};
// The pad counts UTF-16 units: 16 ASCII characters get a whole block of code 16, "金币" (two units,
// six bytes) gets 14 pad characters and a zero fill to the block.
const Vector kVectors[] = {
    {"a=1&b=2", "CDMIVEbGpikzscN3qK7u6A=="},
    {"0123456789ABCDEF", "P5BowB1sV5Vl30R4tSdmN64+M9ibivslSwG28/7MfHQ="},
    {"", "7Uf+4FRcP6fdBw1EuG6Y2Q=="},
    {"\xe9\x87\x91\xe5\xb8\x81", "JnX6NP0tBMS5bejdW8ujsN9UC7R66dvpa6AHdVBqub8="},
};

}  // namespace

TEST(NetCipher, MatchesVectorsMadeWithOpenssl) {
    for (auto& v : kVectors) {
        // A failed call yields an empty optional, and value_or turns it into a text that no vector
        // holds, so the failure shows as a mismatch.
        EXPECT_EQ(Encryptor::Encrypt(v.plain, kKey, kKey).value_or("<none>"), v.cipher) << v.plain;
        EXPECT_EQ(Encryptor::Decrypt(v.cipher, kKey, kKey).value_or("<none>"), v.plain) << v.cipher;
    }
}

TEST(NetCipher, PadCountsCharactersNotBytes) {
    EXPECT_EQ(Encryptor::PKCS7_Pad("0123456789ABCDEF").size(), 32u);
    EXPECT_EQ(Encryptor::PKCS7_Pad(""), std::string(16, '\x10'));
    // One character of three bytes gets 16 - 1 = 15 pad characters. The 18 bytes are not yet a
    // whole number of blocks, so the zero fill is not part of this function.
    EXPECT_EQ(Encryptor::PKCS7_Pad("\xe9\x87\x91").size(), 3u + 15u);
    EXPECT_EQ(Encryptor::Utf16Length("a\xf0\x9f\x98\x80"), 3u);  // an emoji is a surrogate pair
    // The last byte is 0x0d = 13, so 13 of the 16 bytes are dropped and 3 remain.
    EXPECT_EQ(Encryptor::PKCS7_UnPad(std::string("abc") + std::string(13, '\x0d')), "abc");
}

TEST(NetCipher, BadInputFailsWithAReason) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"not base64!!", "not Base64"},
        {"QUJD", "whole number of blocks"},  // 3 bytes
        {"", "whole number of blocks"},
        {"89xtbMoqeXNGokITPgIrHw==", "padding is longer"},  // a block of 16 x 0x11
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Encryptor::Decrypt(c.text, kKey, kKey, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(Encryptor::Encrypt("x", "short", "short", &error));
}

TEST(NetCipher, Base64RejectsMisplacedPadding) {
    EXPECT_EQ(Encryptor::Base64Decode("QQ=="), "A");
    // A single Base64 digit carries 6 bits, too few for one byte.
    EXPECT_FALSE(Encryptor::Base64Decode("Q==="));
    EXPECT_FALSE(Encryptor::Base64Decode("QQ==QQ=="));
    EXPECT_EQ(Encryptor::Base64Encode("AB"), "QUI=");
}

TEST(NetCipher, EncodeWithKeyXorsThenBase64) {
    // 'A' is 0x41 and 'B' is 0x42, so XOR with 0x01 gives 0x40 '@' and 0x43 'C'. The one-byte key
    // is used again for the second byte.
    EXPECT_EQ(Encryptor::EncodeWithKey("AB", "\x01"), Encryptor::Base64Encode("@C"));
    EXPECT_EQ(Encryptor::EncodeWithKey("AB", ""), "");
}

class NetQuery : public nettest::FrameworkFixture {};

TEST_F(NetQuery, JoinsInOrderEnciphersAndEscapesTheBase64) {
    QuorvaneQuery::Parameters pairs{{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(QuorvaneQuery::Join(pairs), "a=1&b=2");
    // CDMIVEbGpikzscN3qK7u6A== with "+" "/" "=" escaped in lower-case hex.
    EXPECT_EQ(QuorvaneQuery::GetParametar(pairs), "CDMIVEbGpikzscN3qK7u6A%3d%3d");
    // Fifteen characters and one pad character fill one block, and 16 bytes in Base64 end in "==",
    // so there is something to escape here.
    EXPECT_EQ(QuorvaneQuery::GetParametar({{"x", "0123456789ABCDE"}}).find_first_of("+/="),
              std::string::npos);
}

TEST_F(NetQuery, WithoutAKeyNothingIsEnciphered) {
    platform::Settings::Override("control_center.key", "");
    EXPECT_FALSE(Encryptor::HasEntry());
    EXPECT_EQ(QuorvaneQuery::GetParametar({{"a", "1"}}), "");
    EXPECT_TRUE(LogHas("QuorvaneQuery.GetParametar encrypt fail"));
    EXPECT_FALSE(LogHas(kKey));
}
