#pragma once
// Deployment settings: addresses, keys and switches that differ between builds and installs.
// A value comes from, in order: an override set at run time (tests, command line), the environment
// variable TARNWHISTLE_<NAME> (name upper-cased, '.' and '-' written as '_'), the built-in resource
// "Settings/Platform" (a flat JSON object of texts). Values are never logged. Thread-safe.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Settings {
public:
    static std::optional<std::string> Get(const std::string& name);
    static std::string Get(const std::string& name, const std::string& fallback);
    // "1", "true", "yes", "on" are true; "0", "false", "no", "off" false; anything else the fallback.
    static bool GetBool(const std::string& name, bool fallback);
    // nullopt removes the override. An override of "" hides the lower sources (reads as "").
    static void Override(const std::string& name, std::optional<std::string> value);
    static void ClearOverrides();
    static std::string EnvironmentName(const std::string& name);
    // The text values of a settings file's top object; nullopt with `why` when it is refused. A
    // member that is not a text is left out and counted in `ignored`.
    static std::optional<std::map<std::string, std::string>> ReadValues(std::string_view text,
                                                                        std::string& why, int& ignored);
};

}  // namespace platform
