/*
 * Percent-escapes text byte by byte, keeping letters, digits, the marks - _ . ~ and whatever the
 * caller adds.
 */
#include "platform/UrlText.h"

#include <cctype>

namespace platform {

std::string PercentEscape(std::string_view text, std::string_view alsoKeep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
            alsoKeep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: a space, 0x20, becomes %20, and a two-byte UTF-8 character becomes
            // two escapes.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace platform
