#pragma once
// Deployment settings: addresses, keys and switches that differ between builds and installs.
// A value comes from, in order: an override set at run time (tests, command line), the environment
// variable TARNWHISTLE_<NAME> (name upper-cased, '.' and '-' written as '_'), the built-in resource
// "Settings/Platform" (a flat JSON object of texts). Values are never logged. Thread-safe.
#include <optional>
#include <string>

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
};

}  // namespace platform
