#pragma once
// Turning the agent on. The profile makes the "AppiumServer" object when user-level bit 26 is set
// and asks the agent factory (ExternalServices) to fill it; this library is that factory.
#include <functional>
#include <string>
#include <vector>

#include "engine/SceneObject.h"

namespace Ovix {

// Adds the Server component to the agent's object (for LaunchOptions::agentFactory).
std::function<void(engine::SceneObject&)> AgentFactory();
// Installs the factory into the framework's seam.
void InstallAgentFactory();
// For this run only: installs the factory and sets user-level bit 26, which makes the agent at
// once (an engine must be running); the stored user level is left as it was.
void EnableForThisRun();

// Ad units that AdShow creates on the spot; whoever owns the ad units installs these (without
// them AdShow logs that no units exist). Each maker creates, initialises and loads its unit and
// reports the load result with a way to show the unit.
struct AdUnitMaker {
    using ShowBanner = std::function<void()>;
    using InterstitialClosed = std::function<void(bool clicked)>;
    using ShowInterstitial = std::function<void(const std::string& zone, InterstitialClosed closed)>;
    std::function<void(const std::string& network, const std::string& key,
                       std::function<void(bool loaded, ShowBanner show)> result)>
        banner;
    std::function<void(const std::string& network, const std::string& key,
                       const std::vector<std::string>& placements,
                       std::function<void(bool loaded, ShowInterstitial show)> result)>
        interstitial;
    std::function<void(const std::string& network, const std::string& key,
                       const std::vector<std::string>& placements)>
        video;
};
void SetAdUnitMaker(AdUnitMaker maker);
const AdUnitMaker& GetAdUnitMaker();

}  // namespace Ovix
