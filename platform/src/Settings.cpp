/*
 * Looks up named text settings in layers: an override first, then an environment variable, then
 * Settings/Platform.json, and last the caller's fallback. One mutex guards the overrides and the
 * file's values, which are read at the first lookup that gets that far and then kept. The
 * environment is asked anew at each lookup, so a change there shows at once.
 */
#include "platform/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "platform/BoundedJson.h"

namespace platform {
namespace {

std::mutex mutex;
std::map<std::string, std::optional<std::string>> overrides;
bool resourceRead = false;
std::map<std::string, std::string> resourceValues;

// The caller must hold the mutex.
void ReadResourceLocked() {
    if (resourceRead) return;
    // Set before the read, so a missing or refused file is not tried again and its warning appears
    // once.
    resourceRead = true;
    // Optional: most installs set nothing here, so a missing file is not worth a log line.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(
            std::filesystem::path(engine::Paths::ResourceDir()) / "Settings/Platform.json", ec))
        return;
    auto text = engine::Resources::LoadText("Settings/Platform");
    if (!text) return;
    std::string why;
    int ignored = 0;
    auto values = Settings::ReadValues(*text, why, ignored);
    if (!values) {
        engine::Log::Warning("Settings: Settings/Platform.json is refused (" + why + "); ignored");
        return;
    }
    if (ignored > 0)
        engine::Log::Warning("Settings: Settings/Platform.json has " + std::to_string(ignored) +
                             " values that are not texts; they are ignored");
    resourceValues = std::move(*values);
}

}  // namespace

std::optional<std::map<std::string, std::string>> Settings::ReadValues(std::string_view text,
                                                                       std::string& why, int& ignored) {
    ignored = 0;
    nlohmann::json json;
    // The limit is 1 << 20, or 1048576 bytes. On refusal ReadJson has put the reason in why.
    if (!ReadJson(text, json, why, {.maxBytes = std::size_t{1} << 20})) return std::nullopt;
    if (!json.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    // Only texts count: {"a":"1","b":true} yields a alone and sets ignored to 1. A switch has to
    // be written as "true", in quotes.
    for (auto& [key, value] : json.items()) {
        if (value.is_string())
            values[key] = value.get<std::string>();
        else
            ++ignored;
    }
    return values;
}

// After the prefix, "firebase.enabled" becomes FIREBASE_ENABLED. Dots and dashes both turn into
// underscores, so "a.b" and "a-b" share one variable.
std::string Settings::EnvironmentName(const std::string& name) {
    std::string env = "TARNWHISTLE_";
    for (char c : name)
        env += (c == '.' || c == '-') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return env;
}

std::optional<std::string> Settings::Get(const std::string& name) {
    std::lock_guard lock(mutex);
    if (auto it = overrides.find(name); it != overrides.end() && it->second) return it->second;
    // A variable that is set but empty still counts, and hides the file's value.
    if (const char* env = std::getenv(EnvironmentName(name).c_str())) return std::string(env);
    ReadResourceLocked();
    if (auto it = resourceValues.find(name); it != resourceValues.end()) return it->second;
    return std::nullopt;
}

std::string Settings::Get(const std::string& name, const std::string& fallback) {
    return Get(name).value_or(fallback);
}

// Case is ignored, so "Yes" and "ON" are true. A word outside both lists gives the fallback,
// without trying the next layer.
bool Settings::GetBool(const std::string& name, bool fallback) {
    auto v = Get(name);
    if (!v) return fallback;
    std::string s = *v;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
    if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    return fallback;
}

// Passing nullopt removes the override, so the environment or the file shows through again.
void Settings::Override(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex);
    if (value)
        overrides[name] = std::move(value);
    else
        overrides.erase(name);
}

void Settings::ClearOverrides() {
    std::lock_guard lock(mutex);
    overrides.clear();
}

}  // namespace platform
