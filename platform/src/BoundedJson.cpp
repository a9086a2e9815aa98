/*
 * Parses JSON only after its size and nesting have passed given bounds, so that oversized input is
 * turned away before a tree is built.
 */
#include "platform/BoundedJson.h"

namespace platform {

// Counts open brackets without parsing: {"a":[1]} gives 2. It returns at the first level above
// `stopAbove`. Malformed text is not noticed here; the parser refuses it later.
int JsonNestingDepth(std::string_view text, int stopAbove) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // text and brackets inside texts stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '{':
            case '[':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > stopAbove) return deepest;
                }
                break;
            case '}':
            case ']':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

namespace {

template <class Json>
bool Read(std::string_view text, Json& out, std::string& why, const JsonBounds& bounds) {
    // The cheap test comes first. On any refusal `why` is filled in and `out` keeps its old value,
    // since it is assigned only after a full parse.
    if (text.size() > bounds.maxBytes) {
        why = "larger than " + std::to_string(bounds.maxBytes) + " bytes";
        return false;
    }
    if (JsonNestingDepth(text, bounds.maxDepth) > bounds.maxDepth) {
        why = "nested deeper than " + std::to_string(bounds.maxDepth) + " levels";
        return false;
    }
    try {
        out = Json::parse(text);
        return true;
    } catch (const std::exception& e) {
        // parse_error, and out_of_range for a number past a double's range.
        why = e.what();
        return false;
    }
}

}  // namespace

bool ReadJson(std::string_view text, nlohmann::json& out, std::string& why, const JsonBounds& bounds) {
    return Read(text, out, why, bounds);
}

bool ReadJson(std::string_view text, nlohmann::ordered_json& out, std::string& why,
              const JsonBounds& bounds) {
    return Read(text, out, why, bounds);
}

}  // namespace platform
