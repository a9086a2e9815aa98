/*
 * Reports click and impression events to the attribution service as GET requests that carry all
 * their data in the address. Both Send methods take the same path: Prepare adds the fixed keys and
 * checks the map, the app id and the remaining entries are joined into a query, and a routine is
 * started to send it. SendEventLog makes the last tests, reachability and consent, when it runs.
 * Callers get no result back, whatever becomes of the event.
 */
#include "Quorvane/AppsFlyerCustomSender.h"

#include <algorithm>
#include <cctype>

#include "Quorvane/NativeInterface.h"
#include "Quorvane/Platform.h"
#include "Quorvane/QuorvaneRequest.h"
#include "Quorvane/TaskManager.h"
#include "engine/Log.h"
#include "platform/Settings.h"
#include "platform/UrlText.h"

namespace Quorvane {
namespace {

// Optional: while it is empty, no reachability test is made and sending goes ahead.
std::function<bool()> g_reachable;

bool HasDigit(const std::string& text) {
    // The character is taken as unsigned because isdigit is undefined for negative values, which a
    // plain char above 127 can have.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "Lines" of the sender go to the engine log, as the attribution helpers' do.
void Line(const std::string& text) { engine::Log::Info(text); }

// The app id as the path of the request: a numeric store id gets "id" in front.
std::string PathFor(const std::string& appid) { return (HasDigit(appid) ? "id" + appid : appid) + "?"; }
std::string LogNameFor(const std::string& appid) { return HasDigit(appid) ? "id" + appid : appid; }

// Writes the fixed keys and checks the map; false (with the caller's log line) when it cannot be sent.
bool Prepare(AppsFlyerCustomSender::Parameters& p, const char* invalidLine, const char* caller) {
    // Written into the caller's own map, replacing values it may hold for these keys. This has to
    // precede the validation, which requires all three.
    p.Set("pid", AppsFlyerCustomSender::pubid);
    p.Set("af_cost_model", AppsFlyerCustomSender::cost_model);
    p.Set("af_cost_currency", AppsFlyerCustomSender::cost_currency);
    if (!AppsFlyerCustomSender::ValidateParameters(p)) {
        Line(invalidLine);
        return false;
    }
    // The id becomes part of the address: only the two forms the stores use may pass.
    if (!AppsFlyerCustomSender::IsValidAppId(p.Get("appid"))) {
        engine::Log::Warning(std::string("AppsFlyerCustomSender.") + caller +
                             "::appid is neither a package name nor a store id; not sent");
        return false;
    }
    return true;
}

}  // namespace

const char* AppsFlyerCustomSender::pubid = "quorvane";
const char* AppsFlyerCustomSender::cost_model = "CPI";
const char* AppsFlyerCustomSender::cost_currency = "USD";
// Every key here must be present. Prepare supplies pid, af_cost_model and af_cost_currency; the
// other five have to come from the caller.
const std::vector<std::string> AppsFlyerCustomSender::keys = {
    "appid", "af_siteid", "af_ad", "pid", "af_cost_model", "af_cost_currency", "af_cost_value", "c"};

// A known key keeps its place and gets the new value, so keys stay unique and the query follows
// the order of first insertion.
void AppsFlyerCustomSender::Parameters::Set(const std::string& key, const std::string& value) {
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = value;
            return;
        }
    entries_.emplace_back(key, value);
}
bool AppsFlyerCustomSender::Parameters::Has(const std::string& key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
}
// A missing key and an empty value both give ""; Has tells them apart.
std::string AppsFlyerCustomSender::Parameters::Get(const std::string& key) const {
    for (auto& [k, v] : entries_)
        if (k == key) return v;
    return "";
}

// The request path is appended with nothing in between, so an address from the settings must end
// in a slash like the default.
std::string AppsFlyerCustomSender::clickURL() {
    return platform::Settings::Get("attribution.click_url", "https://app.appsflyer.com/");
}
std::string AppsFlyerCustomSender::impressionURL() {
    return platform::Settings::Get("attribution.impression_url", "https://impression.appsflyer.com/");
}
std::string AppsFlyerCustomSender::adid() { return NativeInterface::StaticAdvertiserIdentifier(); }

void AppsFlyerCustomSender::SetReachability(std::function<bool()> reachable) {
    g_reachable = std::move(reachable);
}

// Accepts digits alone, such as "123456", or a dotted name. "com.game_2.app" passes with three
// parts, "com" fails with one, and "com..app" fails at the second dot, where a part should start.
bool AppsFlyerCustomSender::IsValidAppId(const std::string& appid) {
    if (appid.empty() || appid.size() > 255) return false;
    if (std::all_of(appid.begin(), appid.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return true;
    // Java package name: two or more dot-separated parts, each a letter then letters, digits or '_'.
    bool partStart = true;
    int parts = 1;
    for (unsigned char c : appid) {
        if (c == '.') {
            if (partStart) return false;
            partStart = true;
            ++parts;
        } else if (partStart) {
            if (!std::isalpha(c)) return false;
            partStart = false;
        } else if (!std::isalnum(c) && c != '_') {
            return false;
        }
    }
    // partStart is still true after a trailing dot, so "com.app." is refused.
    return !partStart && parts >= 2;
}

// Tests presence alone, not the values, and stops at the first missing key, which it names in the
// log.
bool AppsFlyerCustomSender::ValidateParameters(const Parameters& parameters) {
    for (const auto& key : keys) {
        if (!parameters.Has(key)) {
            Line("AppsFlyerCustomSender.ValidateParameters::paramters are invalid!!! (" + key + ")");
            return false;
        }
    }
    return true;
}

void AppsFlyerCustomSender::SendCPClickEvent(Parameters& parameters) {
    if (!Prepare(parameters, "AppsFlyerCustomSender.SendCPClickEvent::parameters are invalid!!!",
                 "SendCPClickEvent"))
        return;
    const std::string appid = parameters.Get("appid");
    std::string path = PathFor(appid);
    std::string log = LogNameFor(appid);
    for (const auto& [key, value] : parameters) {
        // The id already forms the path, so it is not repeated in the query.
        if (key == "appid") continue;
        // The path ends in "?" and pairs are added with a leading "&", as in
        // "com.app?&pid=quorvane". Values are escaped, so an "&" inside one cannot start a new
        // pair; keys are added as they are and must suit an address.
        path += "&" + key + "=" + platform::PercentEscape(value);
        log += " " + key + ":" + value;
    }
    Line("AppsFlyerCustomSender.SendCPClickEvent::send to appsflyer. " + log);
    TaskManager::StartRoutine(SendEventLog(clickURL(), path));
}

// Built like the click event, but with the device's advertising identifier ahead of the map's
// entries and the impression address as the target.
void AppsFlyerCustomSender::SendCPImpressionEvent(Parameters& parameters) {
    if (!Prepare(parameters, "AppsFlyerCustomSender.SendCPImpressionEvent::paramters are invalid!!!",
                 "SendCPImpressionEvent"))
        return;
    const std::string appid = parameters.Get("appid");
    const std::string device = adid();
    std::string path = PathFor(appid);
    std::string log = LogNameFor(appid);
    if (HasDigit(appid)) {
        path += "&advertising_id=" + platform::PercentEscape(device);
        log += " advertising_id : " + device;
    } else {
        path += "&idfa=" + platform::PercentEscape(device);
        log += " idfa : " + device;
    }
    for (const auto& [key, value] : parameters) {
        if (key == "appid") continue;
        path += "&" + key + "=" + platform::PercentEscape(value);
        log += " " + key + " : " + value;
    }
    Line("AppsFlyerCustomSender.SendCPImpressionEvent::send to appsflyer. " + log);
    TaskManager::StartRoutine(SendEventLog(impressionURL(), path));
}

// Both strings are taken by value: the routine may run on after the caller's locals are gone, and
// references to them would dangle.
engine::Routine AppsFlyerCustomSender::SendEventLog(std::string url, std::string param) {
    if (g_reachable && !g_reachable()) co_return;
    // Inside the EU nothing is sent until the terms are agreed to. The event is dropped, not kept
    // for later.
    if (Platform::IsEU() && !Platform::IsTOSAgreed()) {
        Line("ZELTHLight.SendLog GDPR not agreed");
        co_return;
    }
    // The GET runs on the request's worker; the body is not read.
    auto handle = QuorvaneRequest::GET_Plain(url + param, [](const std::string&) {});
    // No handle means no request to wait for, so the routine ends without a result line.
    if (!handle) co_return;
    // A named local lives in the coroutine's frame, so the test and its copy of the handle stay
    // valid while the routine is suspended.
    auto done = [handle] { return handle->IsDone(); };
    co_await engine::ResumeWhen(done);
    // Written after success as well as failure, with whatever Error returns.
    Line("AppsFlyerCustomSender.SendLog result : " + handle->Error());
}

}  // namespace Quorvane
