#pragma once
// Built-in resources by name, from the installed resource folder.
// A name is a relative path without extension ("Sounds/Click", "Data.Root.B"); the loader tries
// the extensions that fit the kind. A missing resource gives none and a log line.
// Names that would leave the resource folder (absolute, or with a ".." part) are refused.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Resources {
public:
    // Tries the name as given, then ".bytes", ".bin", ".txt", ".json".
    static std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& name);
    // Tries the name as given, then ".txt", ".json", ".xml", ".csv". A leading UTF-8 BOM is dropped.
    static std::optional<std::string> LoadText(const std::string& name);
    // Full path of an existing resource file, trying `extensions` in order ("" = as named).
    static std::optional<std::string> Find(const std::string& name,
                                           const std::vector<std::string>& extensions = {""});
    // True when `name` stays inside the resource folder.
    static bool IsSafeName(const std::string& name);
};

}  // namespace engine
