/*
 * Connects the agent to the program: it supplies the factory that attaches one Server to an
 * object, switches the agent on for the current run, and holds the ad unit maker.
 */
#include "Ovix/Agent.h"

#include "Ovix/Server.h"
#include "Quorvane/Profile.h"
#include "Quorvane/Services.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace Ovix {

namespace {
AdUnitMaker g_adUnits;  // main thread
}

std::function<void(engine::SceneObject&)> AgentFactory() {
    return [](engine::SceneObject& obj) {
        if (!obj.Attached<Server>()) obj.Attach<Server>();
    };
}

void InstallAgentFactory() { Quorvane::ExternalServices::SetAgentFactory(AgentFactory()); }

void EnableForThisRun() {
    InstallAgentFactory();
    if (!engine::Engine::Current()) {
        engine::Log::Error("Ovix.EnableForThisRun: no engine runs, the agent is not made");
        return;
    }
    // The profile stores the level it is given; this run's switch must not outlive the run.
    const std::string key = "Profile.userLv";
    auto* prefs = engine::Preferences::Current();
    bool had = prefs && prefs->HasEntry(key);
    int stored = had ? prefs->IntValue(key, Quorvane::Profile::DEFAULT_USER_LV) : 0;
    // The flag is added by OR, so the level's other bits survive. Because this call also stores
    // the level, the earlier entry was read beforehand and is put back below, or removed if there
    // was none.
    Quorvane::Profile::SetUserLv(Quorvane::Profile::UserLv() | Quorvane::Profile::AD_TEST);
    if (prefs) {
        if (had)
            prefs->StoreInt(key, stored);
        else
            prefs->RemoveEntry(key);
    }
}

void SetAdUnitMaker(AdUnitMaker maker) { g_adUnits = std::move(maker); }
const AdUnitMaker& GetAdUnitMaker() { return g_adUnits; }

}  // namespace Ovix
