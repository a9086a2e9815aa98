// What an ad unit does the moment a notification arrives on the SDK's thread, before the main
// thread's next frame: the banner's click-through marks the coming departure at once.
#include <thread>

#include "AdsFixture.h"
#include "Quorvane/Promotion/AdMobUnits.h"

namespace adstest {
namespace {

// A network that hands out one banner and keeps its subscriptions, so the test plays the SDK.
struct CapturedBanner final : platform::AdObject {
    platform::AdListener listener;
    platform::AdFormat Format() const override { return platform::AdFormat::Banner; }
    void Subscribe(platform::AdListener l) override { listener = std::move(l); }
    void Load(const platform::AdRequest&) override {}
    bool IsLoaded() const override { return true; }
    void Show() override {}
    void Hide() override {}
    void Destroy() override { listener = {}; }
    std::string MediationAdapterClassName() const override { return "CapturedAdapter"; }
};
struct CapturingNetwork final : platform::AdNetwork {
    std::shared_ptr<CapturedBanner> banner = std::make_shared<CapturedBanner>();
    void Initialize(std::function<void(const std::string&)>) override {}
    std::shared_ptr<platform::AdObject> NewInterstitial(const std::string&) override { return nullptr; }
    std::shared_ptr<platform::AdObject> SharedRewarded() override { return nullptr; }
    std::shared_ptr<platform::AdObject> NewBanner(const std::string&, bool) override { return banner; }
    int SmartBannerHeightInPixels() override { return 100; }
    void SetAppVolume(float) override {}
    void SetAppMuted(bool) override {}
    void SetMediationConsent(const std::string&, const std::string&, const std::string&) override {}
};

class AdArrival : public AdsTest {};

TEST_F(AdArrival, ABannerClickThroughSetsItsRecoverPointBeforeTheAppPauses) {
    Start();
    CapturingNetwork capture;
    platform::AdNetwork::SetCurrent(&capture);
    auto banner = std::make_shared<AdMobBannerImpl>(true, "unit/banner");
    banner->Initialize();
    ASSERT_TRUE(capture.banner->listener.leavingApplication);
    // The SDK's thread reports the click; the app's pause for the landing page follows before the
    // main thread has run another frame.
    std::thread sdk([&] { capture.banner->listener.leavingApplication(); });
    sdk.join();
    PlatformContext* info = Context::QVPlatform.Get();
    ASSERT_NE(info, nullptr);
    info->OnPauseChange(true);
    EXPECT_EQ(info->recoverPoint.value_or("none"), "click") << "the departure is the banner's";
    info->OnPauseChange(false);
    EXPECT_FALSE(info->recoverPoint.has_value()) << "the return took it";
    Frames(2);
    EXPECT_FALSE(info->recoverPoint.has_value()) << "nothing sets it again on a later frame";
    banner->Destroy();
    platform::AdNetwork::SetCurrent(net.get());
}

}  // namespace
}  // namespace adstest
