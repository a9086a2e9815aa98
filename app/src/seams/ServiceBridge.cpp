// The app flow's seams filled with the real services: the ad manager and its events, the consent
// step, stage analytics and rich attribution events, and the cloud mirror with its record store.
#include "tarnwhistle/ServiceBridge.h"

#include <memory>

#include "engine/SceneObject.h"

#include "Quorvane/AppsFlyerManager.h"
#include "Quorvane/Context.h"
#include "Quorvane/FirebaseSync.h"
#include "Quorvane/GDPR/QVConsent.h"
#include "Quorvane/OnlineServices.h"
#include "Quorvane/Promotion/AdManager.h"
#include "Quorvane/Promotion/AdServices.h"
#include "Quorvane/ZELTHHelper.h"

namespace tarnwhistle {
namespace {

namespace Promotion = Quorvane::Promotion;

// The app's view of the ad manager: the same calls, and its before-show and closed events raised
// again as the app's own.
class RealAds final : public IAppAds {
public:
    explicit RealAds(Promotion::AdManager* ads) : ads_(ads) {
        prevShowId_ = ads->OnPrevShow.Add([this](Promotion::AdType t) { OnPrevShow.Invoke(AdType(int(t))); });
        closedId_ = ads->OnClosed.Add([this](Promotion::AdType t) { OnClosed.Invoke(AdType(int(t))); });
    }
    ~RealAds() override {
        if (Promotion::AdManager* ads = Live()) {
            ads->OnPrevShow.Remove(prevShowId_);
            ads->OnClosed.Remove(closedId_);
        }
    }
    Promotion::AdManager* Target() const { return ads_; }

    bool VideoAdShown() const override { return Live() && Live()->VideoAdShown(); }
    void SetVideoAdShown(bool shown) override {
        if (auto* a = Live()) a->SetVideoAdShown(shown);
    }
    void ShowInterstitial(const std::string& zone, bool isEnter, std::function<void(bool)> onClose) override {
        if (auto* a = Live()) a->ShowInterstitial(zone, isEnter, std::move(onClose));
    }
    void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) override {
        if (auto* a = Live()) a->ShowVideo(zone, std::move(onClose), level);
    }
    std::string ConfigJson() const override { return Live() ? Live()->ConfigJson() : "{}"; }
    void Run(int mode) override {
        if (auto* a = Live()) a->Run(mode);
    }
    void Stop() override {
        if (auto* a = Live()) a->Stop();
    }
    void SkipInterstitial(float seconds) override {
        if (auto* a = Live()) a->SkipInterstitial(seconds);
    }
    bool IsPossibleToShowInterstitial(const std::string& zone, bool isEnter) override {
        return Live() && Live()->IsPossibleToShowInterstitial(zone, isEnter);
    }
    bool IsPossibleToShowVideo() override { return Live() && Live()->IsPossibleToShowVideo(); }

private:
    // The manager lives on the framework object for the whole process; a test may end it.
    Promotion::AdManager* Live() const { return Promotion::AdManager::Current() == ads_ ? ads_ : nullptr; }

    Promotion::AdManager* ads_;
    int prevShowId_ = 0;
    int closedId_ = 0;
};

std::unique_ptr<RealAds> g_realAds;

IAppAds* ResolveRealAds(Quorvane::IAdManager* slot) {
    auto* ads = dynamic_cast<Promotion::AdManager*>(slot);
    if (!ads) return nullptr;
    if (!g_realAds || g_realAds->Target() != ads) g_realAds = std::make_unique<RealAds>(ads);
    return g_realAds.get();
}

class RealConsent final : public IConsentStep {
public:
    void Begin(std::function<void()> done) override { Quorvane::QVConsent::Begin(std::move(done)); }
};

class RealStageAnalytics final : public IStageAnalytics {
public:
    void startStageEvent(const std::string& stageName) override {
        Quorvane::ZELTHHelper::startStageEvent(stageName);
    }
    void endStageEvent(bool cleared, int stars, double value) override {
        Quorvane::ZELTHHelper::endStageEvent(cleared, stars, static_cast<int>(value));
    }
};

class RealRichEvents final : public IRichEvents {
public:
    void TrackRichEvent(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& params) override {
        Quorvane::AppsFlyerManager::TrackEvent(name, {params.begin(), params.end()});
    }
};

class RealCloud final : public ICloudMirror {
public:
    void InitializeFirebaseSync(std::function<void(bool)> done) override {
        Sync()->InitializeFirebaseSync(std::move(done));
    }
    void SaveStoredInt(const std::string& key, int defaultValue) override {
        Sync()->SaveStoredInt(key, defaultValue);
    }
    std::shared_ptr<IJsonFileSystem> RecordStore() override {
        // The singleton owns itself for the process; the record store only refers to it.
        return std::shared_ptr<IJsonFileSystem>(std::shared_ptr<void>(),
                                                Quorvane::FirebaseFileSystem::Instance());
    }

private:
    // The cloud check belongs to the play scene: its first use there puts the component in it.
    static Quorvane::FirebaseSync* Sync() {
        if (auto* live = engine::SceneObject::FindFirstOfKind<Quorvane::FirebaseSync>()) return live;
        return engine::SceneObject::Create("FirebaseSync")->Attach<Quorvane::FirebaseSync>();
    }
};

}  // namespace

void InstallServices(Quorvane::LaunchOptions& options) {
    // The ad manager joins the framework object between the analytics and the attribution parts.
    Quorvane::LaunchOptions ads;
    Promotion::UseAdServices(ads);
    options.adConsent = ads.adConsent;
    Quorvane::UseAnalyticsAndCloud(options, ads.serviceComponents);
    AdManager::SetResolver(&ResolveRealAds);
    InstallBoosterVideo();
    AppServices::SetConsent(std::make_shared<RealConsent>());
    InstallCloud(options);
    Analytics::SetStageAnalytics(std::make_shared<RealStageAnalytics>());
    Analytics::SetRichEvents(std::make_shared<RealRichEvents>());
}

void InstallCloud(Quorvane::LaunchOptions& options) {
    options.cloudWallet = std::make_shared<Quorvane::CloudWalletSeam>();
    AppServices::SetCloud(std::make_shared<RealCloud>());
}

}  // namespace tarnwhistle
