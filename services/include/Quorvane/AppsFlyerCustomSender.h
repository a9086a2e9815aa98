#pragma once
// Cross-promotion reports: a click on or an impression of another app's promotion, sent straight
// to the attribution service's click and impression endpoints as one plain GET each. Nothing in
// the game sends one; a cross-promotion feature would.
//
//   Parameters p; p.Set("appid", "com.example.game"); p.Set("af_siteid", ...); ...
//   AppsFlyerCustomSender::SendCPClickEvent(p);        // "pid", cost model and currency are added
//
// The promoted app's id goes into the address path, so it must be a package name or a numeric
// store id; anything else is refused. The request runs off the main thread; the routine that waits
// for it only logs its outcome. The endpoints are the settings "attribution.click_url" and
// "attribution.impression_url" (each ends in "/").
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Routine.h"

namespace Quorvane {

class AppsFlyerCustomSender {
public:
    // Attribution link parameters in the order their keys were first set.
    class Parameters {
    public:
        void Set(const std::string& key, const std::string& value);
        bool Has(const std::string& key) const;
        std::string Get(const std::string& key) const;  // "" when absent
        auto begin() const { return entries_.begin(); }
        auto end() const { return entries_.end(); }

    private:
        std::vector<std::pair<std::string, std::string>> entries_;
    };

    static const char* pubid;
    static const char* cost_model;
    static const char* cost_currency;
    static const std::vector<std::string> keys;

    static std::string clickURL();
    static std::string impressionURL();
    static std::string adid();

    static void SendCPClickEvent(Parameters& parameters);
    static void SendCPImpressionEvent(Parameters& parameters);
    static bool ValidateParameters(const Parameters& parameters);
    // A package name ("com.example.game") or a numeric store id.
    static bool IsValidAppId(const std::string& appid);
    static engine::Routine SendEventLog(std::string url, std::string param);

    // Network reachability; none: reachable (the request's own failure is logged).
    static void SetReachability(std::function<bool()> reachable);
};

}  // namespace Quorvane
