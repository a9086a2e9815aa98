#pragma once
// The control center's message cipher: AES-128 in CBC mode with the key as its own IV, a padding of
// its own (Pad counts UTF-16 code units, as the service does), zero-filled last block, Base64.
// The key is the setting "control_center.key" (16 ASCII characters); it is never logged.
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane {

class Encryptor {
public:
    static constexpr int READ_BUFFER_SIZE = 1024;

    // With the configured key (and the key as IV). None, with `error` set, when there is no usable key
    // or the text cannot be enciphered or deciphered.
    static std::optional<std::string> Encrypt(std::string_view text, std::string* error = nullptr);
    static std::optional<std::string> Decrypt(std::string_view text, std::string* error = nullptr);
    // With any 16-byte key and IV.
    static std::optional<std::string> Encrypt(std::string_view text, std::string_view key,
                                              std::string_view iv, std::string* error = nullptr);
    static std::optional<std::string> Decrypt(std::string_view text, std::string_view key,
                                              std::string_view iv, std::string* error = nullptr);

    // n = 16 - (UTF-16 length mod 16) characters of code n appended (1 to 16).
    static std::string PKCS7_Pad(std::string_view text);
    // Drops the last n characters, n the code of the last one; none when n is 0 or longer than the text.
    static std::optional<std::string> PKCS7_UnPad(std::string_view text);
    // Each byte exclusive-or'ed with the key byte at the same index modulo the key's length, in Base64.
    // An empty key gives an empty text.
    static std::string EncodeWithKey(std::string_view text, std::string_view key);

    static std::string Base64Encode(std::string_view bytes);
    static std::optional<std::string> Base64Decode(std::string_view text);
    // The length of a UTF-8 text in UTF-16 code units (a malformed sequence counts as the one
    // replacement character it stands for).
    static std::size_t Utf16Length(std::string_view utf8);
    // True when the configured key is usable (says nothing about its value).
    static bool HasEntry();
};

}  // namespace Quorvane
