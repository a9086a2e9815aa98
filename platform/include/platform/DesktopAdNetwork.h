#pragma once
// An ad network of our own for the desktop, behaving like the phone's SDK:
//   - a load answers after the scripted latency (real time, stepped by the engine's frames), filled
//     or not by the scripted fill rate (or the next scripted outcomes), from the "AdNetwork" thread;
//   - a full-screen show puts up a placeholder over everything (a countdown, a close button and
//     "Visit advertiser"), sends the app's pause, stands the game's time still, and on close sends
//     the resume; a rewarded video reports the reward only when its countdown ran to the end;
//   - a banner is a strip at the bottom or top edge, shown by the network once it has loaded.
// Tests drive it on the manual clock: step frames, Flush() the network's thread, step one frame
// more for the main-thread queue, press the placeholder's buttons through PressClose/PressVisit.
#include <memory>
#include <string>
#include <vector>

#include "platform/AdNetwork.h"

namespace engine {
class SceneObject;
}

namespace platform {

class DesktopAdNetwork final : public AdNetwork {
public:
    struct Script {
        double fillRate = 1.0;        // 0..1, chance that a load is filled
        double latencySeconds = 1.5;  // real time from the load call to its answer
        std::string adapterName = "DesktopMediationAdapter";
        std::string failMessage = "No fill";
        float countdownSeconds = 5;  // length of a full-screen ad
        unsigned seed = 7;           // the fill draws, repeatable
    };

    DesktopAdNetwork();
    explicit DesktopAdNetwork(Script script);
    ~DesktopAdNetwork() override;

    // Main thread.
    Script& script();
    // Outcomes of the next loads (true: filled), used before the fill rate.
    void ScriptFills(std::vector<bool> fills);
    // Waits until the network's thread has delivered every notification handed to it so far.
    void Flush();

    bool IsShowing() const;
    AdFormat ShowingFormat() const;
    float CountdownLeft() const;
    engine::SceneObject* Placeholder() const;
    engine::SceneObject* BannerStrip() const;
    void PressClose();
    void PressVisit();

    std::vector<AdRequest> Requests() const;        // every load's request, oldest first
    std::vector<std::string> ConsentCalls() const;  // "adapter key=value", oldest first
    int LoadCount() const;

    // AdNetwork
    void Initialize(std::function<void(const std::string& status)> done) override;
    std::shared_ptr<AdObject> NewInterstitial(const std::string& unitId) override;
    std::shared_ptr<AdObject> SharedRewarded() override;
    std::shared_ptr<AdObject> NewBanner(const std::string& unitId, bool bottomEdge) override;
    int SmartBannerHeightInPixels() override;
    void SetAppVolume(float volume) override;
    void SetAppMuted(bool muted) override;
    void SetMediationConsent(const std::string& adapter, const std::string& key,
                             const std::string& value) override;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
