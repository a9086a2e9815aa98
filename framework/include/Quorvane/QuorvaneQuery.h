#pragma once
// The control center's query value: the pairs joined as key=value&..., enciphered, Base64, URL-escaped.
#include <string>
#include <utility>
#include <vector>

namespace Quorvane {

class QuorvaneQuery {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;  // wire order
    // Empty (and an error line) when the text cannot be enciphered, e.g. without a key.
    static std::string GetParametar(const Parameters& parameters);
    // The joined text before enciphering ("a=1&b=2"); values are not escaped one by one.
    static std::string Join(const Parameters& parameters);
};

}  // namespace Quorvane
