/*
 * Turns text into Base64 of AES-128-CBC output and back, with a simple keyed encoding beside it.
 * Encrypt pads the text, fills the last block with zeros, enciphers and encodes; Decrypt undoes
 * these steps in reverse order. The pad length is counted in UTF-16 units, not bytes, which is why
 * non-ASCII text can need the zero fill. The forms without a key argument read the key from the
 * settings on each call. Failures give no value, with the reason in error if the caller passed
 * one.
 */
#include "Quorvane/Encryptor.h"

#include <utf8.h>

#include <iterator>
#include <memory>
#include <vector>

#include "Quorvane/Debugger.h"
#include "platform/Network.h"
#include "platform/Settings.h"

namespace Quorvane {
namespace {

constexpr const char* kKeySetting = "control_center.key";
// Serves as both the cipher's block size and the key length, in bytes.
constexpr std::size_t kBlock = 16;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::optional<std::string> ConfiguredKey(std::string* error) {
    auto key = platform::Settings::Get(kKeySetting);
    if (!key || key->size() != kBlock) {
        SetError(error, "the cipher key setting is missing or not 16 bytes");
        return std::nullopt;
    }
    return key;
}

// One pass of AES-128-CBC without the cipher's own padding; `in` is a whole number of blocks.
std::optional<std::string> Crypt(bool encrypt, std::string_view in, std::string_view key, std::string_view iv,
                                 std::string* error) {
    std::string out, why;
    if (!platform::Aes128Cbc(encrypt, in, key, iv, out, why)) {
        SetError(error, why);
        return std::nullopt;
    }
    return out;
}

// False on a malformed UTF-8 sequence: overlong forms, surrogates, code points past U+10FFFF and
// cut-off sequences included.
bool ValidUtf8(std::string_view s) { return utf8::is_valid(s.begin(), s.end()); }

}  // namespace

// Counts one unit for a code point up to U+FFFF and two above: "é" is 2 bytes but 1 unit, U+1F600
// is 4 bytes and 2 units.
std::size_t Encryptor::Utf16Length(std::string_view s) {
    // A malformed sequence counts as the one replacement character it stands for.
    std::string valid;
    if (!ValidUtf8(s)) {
        utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(valid));
        // s now views the repaired copy, which is declared outside this block so that it outlives
        // the count.
        s = valid;
    }
    std::size_t units = 0;
    // The unchecked reader tests no bounds; only the repair above keeps a cut-off sequence from
    // running past the end.
    for (auto it = s.begin(); it != s.end();) units += utf8::unchecked::next(it) > 0xFFFF ? 2 : 1;
    return units;
}

// Appends n characters of value n, from 1 to 16. "hello" has 5 units and gets 11; a text of 16
// units gets 16 more, so there is always a pad to read back. "héllo" also gets 11, but its 6 bytes
// make that 17, not a whole block.
std::string Encryptor::PKCS7_Pad(std::string_view text) {
    std::size_t n = kBlock - Utf16Length(text) % kBlock;
    std::string out(text);
    out.append(n, static_cast<char>(n));
    return out;
}

// Takes the last byte as the pad length: 17 bytes ending in 11 leave 6. Any zero fill must be gone
// before, as a last byte of 0 is refused.
std::optional<std::string> Encryptor::PKCS7_UnPad(std::string_view text) {
    Debugger::Assert(Utf16Length(text) % kBlock == 0);
    if (text.empty()) return std::nullopt;
    auto n = static_cast<unsigned char>(text.back());
    // The pad characters are ASCII, one byte each.
    if (n == 0 || n > text.size()) return std::nullopt;
    return std::string(text.substr(0, text.size() - n));
}

std::string Encryptor::Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for inputs under two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes make 24 bits, read out as four 6-bit indexes: "Man" gives "TWFu". The casts
        // keep bytes from 0x80 up from becoming negative and spilling into the higher bits.
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes left over are padded: "M" gives "TQ==", "Ma" gives "TWE=".
    if (std::size_t rest = bytes.size() - i) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Blanks, tabs and line ends are skipped; other characters outside the alphabet give no value.
// Empty text decodes to empty bytes, which Decrypt then refuses.
std::optional<std::string> Encryptor::Base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string clean;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        int pad = 0;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = clean[i + k];
            if (c == '=') {
                // Padding only at the very end, at most two.
                if (i + 4 != clean.size() || k < 2) return std::nullopt;
                ++pad;
                // Keeps the earlier digits in their places, so the byte cuts below work with or
                // without padding.
                v <<= 6;
                continue;
            }
            int d = value(c);
            // Also refuses a digit after padding, as in "TW=E".
            if (d < 0 || pad) return std::nullopt;
            v = (v << 6) | static_cast<unsigned>(d);
        }
        out += static_cast<char>((v >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

std::optional<std::string> Encryptor::Encrypt(std::string_view text, std::string_view key,
                                              std::string_view iv, std::string* error) {
    std::string plain = PKCS7_Pad(text);
    // The pad counts characters, so non-ASCII text can leave a part block: zeros fill it.
    if (std::size_t part = plain.size() % kBlock) plain.append(kBlock - part, '\0');
    auto bytes = Crypt(true, plain, key, iv, error);
    if (!bytes) return std::nullopt;
    return Base64Encode(*bytes);
}

// For "héllo" the cipher gives back 32 bytes: the 15 zeros go first, then the last byte, 11, tells
// the pad length and 6 bytes of text remain.
std::optional<std::string> Encryptor::Decrypt(std::string_view text, std::string_view key,
                                              std::string_view iv, std::string* error) {
    auto bytes = Base64Decode(text);
    if (!bytes) {
        SetError(error, "the text is not Base64");
        return std::nullopt;
    }
    if (bytes->empty() || bytes->size() % kBlock != 0) {
        SetError(error, "the byte count is not a whole number of blocks");
        return std::nullopt;
    }
    auto plain = Crypt(false, *bytes, key, iv, error);
    if (!plain) return std::nullopt;
    // The zero fill of the last block is not part of the text (pad characters are never 0).
    while (!plain->empty() && plain->back() == '\0') plain->pop_back();
    std::string_view body = *plain;
    // A leading UTF-8 byte order mark is dropped and not returned.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (!ValidUtf8(body)) {
        SetError(error, "the deciphered bytes are not UTF-8");
        return std::nullopt;
    }
    auto unpadded = PKCS7_UnPad(body);
    if (!unpadded) {
        SetError(error, "the padding is longer than the text");
        return std::nullopt;
    }
    return unpadded;
}

std::optional<std::string> Encryptor::Encrypt(std::string_view text, std::string* error) {
    auto key = ConfiguredKey(error);
    if (!key) return std::nullopt;
    return Encrypt(text, *key, *key, error);
}

std::optional<std::string> Encryptor::Decrypt(std::string_view text, std::string* error) {
    auto key = ConfiguredKey(error);
    if (!key) return std::nullopt;
    return Decrypt(text, *key, *key, error);
}

bool Encryptor::HasEntry() { return ConfiguredKey(nullptr).has_value(); }

// XORs each byte with the key, repeated as needed, and writes Base64; decoding and the same XOR
// give the text back. The empty-key return also keeps the modulo from dividing by zero.
std::string Encryptor::EncodeWithKey(std::string_view text, std::string_view key) {
    if (key.empty()) return {};
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return Base64Encode(out);
}

}  // namespace Quorvane
