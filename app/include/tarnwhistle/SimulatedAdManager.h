#pragma once
// The offline stand-in of the ad manager on the framework object: no interstitial ever shows
// (every call closes on the next frame with false), and a rewarded video "plays" for one frame
// and then closes rewarded when `fill` is on, or not rewarded when it is off.
#include "engine/Component.h"
#include "tarnwhistle/AppServices.h"

namespace tarnwhistle {

class SimulatedAdManager : public engine::Component, public IAppAds {
public:
    // Whether a rewarded video is ready and pays (the command line's --no-video-fill turns it off).
    inline static bool fill = true;

    bool VideoAdShown() const override { return videoAdShown_; }
    void SetVideoAdShown(bool shown) override { videoAdShown_ = shown; }
    void ShowInterstitial(const std::string& zone, bool isEnter, std::function<void(bool)> onClose) override;
    void Run(int mode) override;
    void Stop() override;
    void SkipInterstitial(float seconds) override { skipSeconds_ = seconds; }
    bool IsPossibleToShowInterstitial(const std::string& zone, bool isEnter) override;
    bool IsPossibleToShowVideo() override { return fill; }
    void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) override;

    int RunMode() const { return runMode_; }
    float SkippedSeconds() const { return skipSeconds_; }
    int VideosShown() const { return videosShown_; }

    void OnCreate() override;
    void OnTeardown() override;

private:
    bool videoAdShown_ = false;
    int runMode_ = 0;
    float skipSeconds_ = 0;
    int videosShown_ = 0;
};

}  // namespace tarnwhistle
