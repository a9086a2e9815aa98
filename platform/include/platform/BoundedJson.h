#pragma once
// The one reader for JSON that comes from outside the program (the data folder, resources, network
// answers, agent requests, level files): a size bound and a nesting bound are checked on the text
// before anything is built, so no document can make the parser, a copy or a dump recurse deeply.
// A refusal is a neutral result with the reason; the caller logs it once with its source.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

struct JsonBounds {
    std::size_t maxBytes = std::size_t{16} << 20;
    int maxDepth = 64;  // objects and arrays nested inside each other
};

// The deepest nesting of objects and arrays in `text` (strings are skipped), counting stops as soon
// as it passes `stopAbove`. Malformed text is measured as far as it goes.
int JsonNestingDepth(std::string_view text, int stopAbove);

// True with `out` filled when `text` is one JSON document within the bounds; false with `why` set
// ("larger than N bytes", "nested deeper than N levels", or the parser's message) otherwise, and
// `out` left as it was. Never throws.
bool ReadJson(std::string_view text, nlohmann::json& out, std::string& why, const JsonBounds& bounds = {});
bool ReadJson(std::string_view text, nlohmann::ordered_json& out, std::string& why,
              const JsonBounds& bounds = {});

}  // namespace platform
