/*
 * Turns the ad configuration into at most one interstitial, one rewarded video and one banner, and
 * decides when they may appear. Waking builds the units and starts the video's load; Run() applies
 * a mode and loads the banner and the interstitial, and Stop() destroys those two. A show request
 * passes the tests first: a refusal is answered with false a frame later, while an accepted one
 * goes to the unit with a wrapped close callback that keeps the impression count and the time of
 * the last close. That time and the skip deadline, both in real seconds, gate the next
 * interstitial.
 */
#include "Quorvane/Promotion/AdManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Quorvane/Context.h"
#include "Quorvane/Debugger.h"
#include "Quorvane/Platform.h"
#include "Quorvane/Profile.h"
#include "Quorvane/TaskManager.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"
#include "gameplay/Boosters.h"
#include "platform/AdNetwork.h"

namespace Quorvane::Promotion {

namespace {

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

float RealNow() { return engine::Time::realTime(); }

// The play field's rewarded-video seam, answered by the manager of the framework object.
class AdManagerVideo final : public IRewardedVideo {
public:
    bool IsPossibleToShowVideo() override {
        // Looked up at each call, so the seam holds no pointer to a manager and may outlive one;
        // without a manager no video is possible.
        AdManager* m = AdManager::Current();
        return m && m->IsPossibleToShowVideo();
    }
    void ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int level) override {
        if (AdManager* m = AdManager::Current())
            m->ShowVideo(zone, std::move(onClose), level);
        else
            AdManager::CallbackNextFrame(std::move(onClose), false);
    }
};

}  // namespace

// ---------------------------------------------------------------- events

int AdEvent::Add(Listener listener) {
    std::lock_guard lock(mutex_);
    // The list is copied, extended and swapped in, not changed in place, because a Raise() in
    // progress may still be walking the old one. Ids count up and are not used again after a
    // Remove().
    auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*listeners_);
    next->emplace_back(++lastId_, std::move(listener));
    listeners_ = std::move(next);
    return lastId_;
}

void AdEvent::Remove(int id) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<std::vector<std::pair<int, Listener>>>(*listeners_);
    // An unknown id removes nothing. A listener removed while a Raise() walks its snapshot is
    // still called by that raise.
    std::erase_if(*next, [id](const auto& p) { return p.first == id; });
    listeners_ = std::move(next);
}

void AdEvent::Raise(AdType type) const {
    std::shared_ptr<const std::vector<std::pair<int, Listener>>> snapshot;
    {
        // The lock covers just the copy of the pointer. The listeners run outside it, so one that
        // calls Add() or Remove() does not meet a mutex its own thread holds.
        std::lock_guard lock(mutex_);
        snapshot = listeners_;
    }
    for (const auto& [id, fn] : *snapshot) Platform::SafeCallback(fn, type);
}

int AdEvent::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(listeners_->size());
}

// ---------------------------------------------------------------- waking

AdManager* AdManager::Current() { return dynamic_cast<AdManager*>(Context::AdManager.Get()); }

void AdManager::OnCreate() {
    Context::AdManager.Set(this, this);
    // The app may have put its own seam there (one that keeps its recover-point rules): it stays.
    if (!BoosterHandler::Video()) BoosterHandler::SetVideo(std::make_shared<AdManagerVideo>());
    config = Configuration::GetConfig();
    // Without a configuration the manager stays registered but has no units, so the show tests
    // answer false and the show calls refuse.
    if (!config) {
        Debugger::Assert(false, "AdManager.OnCreate: no ad configuration, so no ad units");
        return;
    }
    platform::AdNetwork::Current().Initialize(
        [](const std::string& status) { engine::Log::Info("finished initialize admob : " + status); });
    CreateAdsInstance();
    CreateBannerBG();
    // The video loads at waking and not in Run(), so rewarded videos do not depend on the manager
    // running; IsPossibleToShowVideo() does not look at that flag.
    if (useVideo && videoInst) {
        Debugger::Log("AdManager.RunVideoAds");
        if (videoInst->IsLoadable()) videoInst->Load(nullptr);
    }
}

void AdManager::OnTeardown() {
    // Another manager may have registered itself since; its entry must stay.
    if (AdManager::Current() == this) Context::AdManager.Clear();
    if (auto* bg = bannerBg.Get()) engine::SceneObject::Destroy(bg);
}

// If two orders name the same ad type, the later one replaces the earlier unit. The word "none" is
// matched in any letter case, so "None" switches an order off too, but the key handed to the unit
// keeps its own case.
void AdManager::CreateAdsInstance() {
    for (const Order& o : config->order) {
        if (!o.primaryKey || o.primaryKey->empty()) continue;
        std::string lower = *o.primaryKey;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower == "none") continue;
        switch (o.adType) {
            case AdType::INTERSTITIAL:
                useInterstitial = true;
                interstitialInst = Interstitial::Create(o.adNetwork, *o.primaryKey, o.placementID);
                break;
            case AdType::VIDEO:
                useVideo = true;
                videoInst = Video::Create(o.adNetwork, *o.primaryKey, o.placementID);
                break;
            case AdType::BANNER:
                useBanner = true;
                bannerInst = Banner::Create(o.adNetwork, *o.primaryKey, true);
                break;
            case AdType::NONE: break;
        }
    }
}

// Adds three density-independent pixels, which are one pixel each at 160 dpi, to the SDK's height.
// At 320 dpi that is 320 / 160 * 3 = 6 pixels; at 420 dpi it is 7.875, cut to 7.
int AdManager::GetBannerHeightInPixel_Android() {
    return platform::AdNetwork::Current().SmartBannerHeightInPixels() +
           static_cast<int>(engine::Screen::dpi() / 160.f * 3.f);
}

// Read once at waking; the band keeps this height even if the SDK later reports another.
void AdManager::CreateBannerBG() { bannerBgHeight = GetBannerHeightInPixel_Android(); }

// A 70 % black band under a visible banner while running.
void AdManager::AfterUpdate() {
    const bool show = running && bannerInst && bannerInst->IsVisible();
    // Built on the first update that needs it, afterwards just switched on and off.
    if (show && !bannerBg) {
        namespace ui = engine::ui;
        ui::Canvas* canvas =
            ui::StandardControls::CreateCanvas("BannerBackdrop", ui::CanvasMode::Overlay, 30999);
        // Without this the band would belong to the scene that was open when the banner first
        // showed.
        engine::SceneObject::KeepAcrossScenes(canvas->GetObject());
        ui::Image* band = ui::StandardControls::CreateImage("Band", canvas->GetObject(), nullptr,
                                                            engine::Color(0, 0, 0, 0.7f));
        auto* rt = ui::RectTransform::Of(band->GetObject());
        // The banner height is in screen pixels, while the canvas is taken as 1136 units high. On
        // a screen of 2272 pixels the factor is 0.5, so 100 pixels become 50 units. A height of
        // zero gives the factor 1 instead of a division by zero.
        const float pixelsToCanvas = engine::Screen::height() > 0 ? 1136.f / engine::Screen::height() : 1.f;
        // Anchored to both lower corners, the band takes the full width, and the pivot on its
        // lower edge makes it grow upwards.
        rt->SetAnchors({0, 0}, {1, 0});
        rt->SetPivot({0.5f, 0});
        rt->SetExtraSize({0, bannerBgHeight * pixelsToCanvas});
        bannerBg = engine::Handle<engine::SceneObject>(canvas->GetObject());
    }
    if (auto* bg = bannerBg.Get(); bg && bg->IsLiveSelf() != show) bg->SetLive(show);
}

// ---------------------------------------------------------------- running

void AdManager::Run(int m) {
    Debugger::Log("AdManager.Run");
    if (Profile::IsBigMouth()) {
        Debugger::Log("AdManager.Run - Stop because user is BigMouth.");
        return;
    }
    // A second Run() changes nothing, not even the mode; Stop() has to come first.
    if (running) {
        Debugger::Log("AdManager.Run Already Running!!");
        return;
    }
    running = true;
    Debugger::Assert(config != nullptr, "AdManager.Run configuration is null");
    mode = m;
    Debugger::Log("AdManager.Run - Mode : " + std::to_string(m) + " Ads Type");
    // With 273 the use flags stay as CreateAdsInstance() set them from the orders. Another mode
    // overwrites them with its own bits, so a flag can be true for a type that has no unit; hence
    // the instance tests below.
    if (m != 273) {
        useVideo = (m & AdManagerMode::Video) != 0;
        useInterstitial = (m & AdManagerMode::Interstitial) != 0;
        useBanner = (m & AdManagerMode::Banner) != 0;
    }
    Debugger::Log(std::string("AdManager.Run use Video : ") + TrueFalse(useVideo) +
                  ", Interstiial : " + TrueFalse(useInterstitial) + ", Banner : " + TrueFalse(useBanner));
    // The video may have been loading since waking, so a mode that leaves it out has to drop it
    // here.
    if (!useVideo && videoInst) videoInst->Destroy();
    if (useBanner && bannerInst) {
        Debugger::Log("AdManager.RunBannerAds");
        bannerInst->Initialize();
        if (bannerInst->IsLoadable()) {
            // The banner stores this callback, so a strong pointer to the banner inside it would
            // form a cycle and keep the banner alive.
            std::weak_ptr<Banner> weak = bannerInst;
            bannerInst->Load([weak](bool ok) {
                if (auto b = weak.lock(); b && ok) b->Show();
            });
        }
    }
    if (useInterstitial && interstitialInst) {
        Debugger::Log("AdManager.RunInterstitialAds");
        if (interstitialInst->IsLoadable()) interstitialInst->Load(nullptr);
    }
}

void AdManager::Stop() {
    Debugger::Log("AdManager.Stop");
    if (!running) {
        Debugger::LogWarning("AdManager.Stop AdManager is not running..");
        return;
    }
    // The video is left alone here: it belongs to waking, not to Run(), and can still be shown
    // after a stop.
    if (useBanner && bannerInst) bannerInst->Destroy();
    if (useInterstitial && interstitialInst) interstitialInst->Destroy();
    running = false;
}

void AdManager::SkipInterstitial(float seconds) {
    Debugger::Log("AdManager.SkipInterstitialForSeconds : " + Number(seconds));
    // The newest call wins, even when it shortens the wait: 60 seconds asked for at 100 end at
    // 160, but a call for 10 seconds at 110 moves the end to 120.
    timeOfEndSkip = RealNow() + seconds;
}

// ---------------------------------------------------------------- tests

bool AdManager::IsPossibleToShowVideo() {
    if (!config) {
        Debugger::Assert(false, "AdManager.IsPossibleToShowVideo configuration is null");
        return false;
    }
    if (!videoInst) {
        Debugger::Log("AdManager.IsPossibleToShowVideo video instance is null");
        return false;
    }
    return videoInst->IsLoaded();
}

bool AdManager::IsPossibleToShowInterstitial(const std::string& zone, bool isEnter) {
    if (!running) {
        Debugger::LogWarning("AdManager.IsPossibleToShowInterstitial Running is false");
        return false;
    }
    // The flag holds back one request and is used up by the asking itself, so a caller that tests
    // first and shows afterwards spends it on the test. A manager that is not running returns
    // earlier and leaves the flag set.
    if (skipInterstitial) {
        Debugger::Log("Flag skipInterstitial is true.");
        skipInterstitial = false;
        return false;
    }
    if (!interstitialInst) {
        Debugger::Log("AdManager.IsPossibleToShowInterstitial interstitial instance is null");
        return false;
    }
    if (!config) {
        Debugger::Assert(false, "AdManager.IsPossibleToShowInterstitial configuration is null");
        return false;
    }
    if (!IsTimeToShow(zone, isEnter)) return false;
    return interstitialInst->IsLoaded();
}

// Returns the matching zone if an interstitial may appear there now, otherwise null. The interval
// is the zone's own, but the time it counts from is shared by the zones.
const InterstitialZone* AdManager::IsTimeToShow(const std::string& zoneName, bool isEnter) {
    const float now = RealNow();
    if (timeOfEndSkip > now) return nullptr;
    const InterstitialZone* zone = config ? config->GetZoneByCondition(zoneName, isEnter) : nullptr;
    if (!zone) return nullptr;
    // Strictly greater: after a close at 100 with an interval of 30, a request at 130 is still
    // refused and one at 130.5 passes. The log line gives the rest of the wait, at 112 for example
    // 100 + 30 - 112 = "18.00".
    if (now - lastDisplayTime > static_cast<float>(zone->Interval)) return zone;
    Debugger::Log("AdManager.IsIntervalPassed fail. " + zoneName + " Wait for more " +
                  Number(lastDisplayTime + zone->Interval - now) + " seconds");
    return nullptr;
}

// ---------------------------------------------------------------- showing

void AdManager::ShowInterstitial(const std::string& zone, bool isEnter, std::function<void(bool)> onClose) {
    if (!IsPossibleToShowInterstitial(zone, isEnter)) {
        CallbackNextFrame(std::move(onClose), false);
        return;
    }
    OnPrevShow.Raise(AdType::INTERSTITIAL);
    videoAdShown = false;
    // The ad's callbacks come later, when the manager may be gone. They ask the handle and stop on
    // null, where a plain pointer would dangle.
    engine::Handle<AdManager> self(this);
    auto unit = interstitialInst;
    unit->Show(
        zone,
        [self, unit] {
            AdManager* m = self.Get();
            if (!m) return;
            m->OnShown.Raise(unit->Type);
            m->interAdShown = true;
        },
        AfterClose(self, std::move(onClose), AdType::INTERSTITIAL));
}

void AdManager::ShowVideo(const std::string& zone, std::function<void(bool)> onClose, int /*level*/) {
    if (!IsPossibleToShowVideo()) {
        CallbackNextFrame(std::move(onClose), false);
        return;
    }
    OnPrevShow.Raise(AdType::VIDEO);
    engine::Handle<AdManager> self(this);
    videoInst->Show(zone, AfterClose(self, std::move(onClose), AdType::VIDEO));
}

// Both kinds close alike: the caller first, then one more impression, the time of this close
// (which holds every interstitial zone back) and the closed event.
std::function<void(bool)> AdManager::AfterClose(engine::Handle<AdManager> self,
                                                std::function<void(bool)> onClose, AdType type) {
    return [self, onClose = std::move(onClose), type](bool outcome) {
        // The caller is answered even when the manager is gone; the bookkeeping below then falls
        // away. The count goes up whatever the outcome says.
        Platform::SafeCallback(onClose, outcome);
        AdManager* m = self.Get();
        if (!m) return;
        m->SetImpressionCount(m->impressionCount + 1);
        m->SetLastDisplayTime(RealNow());
        m->OnClosed.Raise(type);
    };
}

void AdManager::CallbackNextFrame(std::function<void(bool)> callback, bool param) {
    // An empty callback queues nothing. Otherwise the answer waits a frame, so a refused caller
    // gets it after its show call has returned and not in the middle of it.
    if (!callback) return;
    TaskManager::DoNextFrame([callback, param] { callback(param); }, 1);
}

void AdManager::SetImpressionCount(int count) {
    impressionCount = count;
    Debugger::Log("AdManager.ImpressionCount : " + std::to_string(count));
}

void AdManager::SetLastDisplayTime(float seconds) {
    lastDisplayTime = seconds;
    Debugger::Log("AdManager.LastDisplayTime : " + Number(seconds));
}

// ---------------------------------------------------------------- banner and sound

void AdManager::ShowBanner() {
    Debugger::Log("AdManager.ShowBanner");
    if (!bannerInst) {
        Debugger::Log("AdManager.ShowBanner : Banner Instance is null");
        return;
    }
    if (bannerInst->IsLoaded())
        bannerInst->Show();
    else
        Debugger::Log("AdManager.ShowBanner : The banner hasn't loaded yet!");
}

void AdManager::HideBanner() {
    Debugger::Log("AdManager.HideBanner");
    if (bannerInst)
        bannerInst->Hide();
    else
        Debugger::Log("AdManager.HideBanner : Banner Instance is null");
}

void AdManager::BannerReload() {
    if (bannerInst) bannerInst->Reload();
}

void AdManager::SetAdsMuted(bool muted) {
    auto& sdk = platform::AdNetwork::Current();
    // Unmuting sets full volume, not the volume that held before the muting.
    sdk.SetAppVolume(muted ? 0.f : 1.f);
    sdk.SetAppMuted(muted);
}

// Gives the first usable key in configuration order, whatever its ad type or network and in its
// own letter case, or the empty text if there is none. The key filter matches the one in
// CreateAdsInstance(); change both together.
std::string AdManager::GetFirstPrimaryKey() {
    if (!config) return "";
    for (const Order& o : config->order) {
        if (!o.primaryKey || o.primaryKey->empty()) continue;
        std::string lower = *o.primaryKey;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower != "none") return *o.primaryKey;
    }
    return "";
}

}  // namespace Quorvane::Promotion
