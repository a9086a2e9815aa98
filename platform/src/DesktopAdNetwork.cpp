/*
 * Plays an ad network on the desktop, so ads can be requested, shown, rewarded and closed without
 * a phone. Load puts a request in a list, a clock component on the engine's frames answers it once
 * its latency has passed, and a worker thread delivers the listener calls in posting order. A full
 * screen ad is a placeholder canvas that pauses the engine on the frame after Show and resumes it
 * on close. Impl holds the state that the ads, the clock and the buttons share, and they reach it
 * through weak pointers. Loads need a running engine to be answered.
 */
#include "platform/DesktopAdNetwork.h"

#include <pthread.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/SceneObject.h"
#include "engine/media/Window.h"
#include "engine/ui/Ui.h"

namespace platform {

namespace {

// Declared ahead because Impl holds shared and weak pointers to ads, while the ad's own methods
// need Impl to be complete.
class DesktopAd;

// Gives 0 when no engine runs, so a load requested that early has a due time counted from 0.
double RealNow() {
    auto* e = engine::Engine::Current();
    return e ? e->Time().realTime : 0.0;
}

std::string FormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded video";
        case AdFormat::Banner: return "Banner";
    }
    return "";
}

}  // namespace

// ---------------------------------------------------------------- the network's state

struct DesktopAdNetwork::Impl : std::enable_shared_from_this<DesktopAdNetwork::Impl> {
    explicit Impl(Script s) : script(std::move(s)), rng(script.seed) {
        // Started in the constructor's body, when the mutex, queue and flags that Work reads are
        // already built, although they are declared further down.
        worker = std::thread([this] { Work(); });
    }
    // Stopping does not cut the queue short: Work returns once jobs is empty, so notifications
    // already posted are still delivered before the join.
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }

    // The SDK's thread: runs notifications in the order they were handed over.
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }
    void Work() {
        // Linux refuses a thread name of more than 15 characters, so a longer name here would not
        // take effect.
        pthread_setname_np(pthread_self(), "AdNetwork");
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            // Woken with nothing queued means stopping is set. Testing the queue instead of the
            // flag is what drains the remaining jobs first.
            if (jobs.empty()) return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            // The lock is released while the job runs, so a listener may post again or take the
            // mutex itself. busy stands for the job that has already left the queue; without it
            // Flush could return in the middle of a callback.
            lock.unlock();
            job();
            lock.lock();
            busy = false;
            idle.notify_all();
        }
    }
    // Blocks until the queue is empty and the last job has returned. Don't call it from a
    // listener: that job keeps busy true, so the wait would not end.
    void Flush() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return jobs.empty() && !busy; });
    }

    // Scripted fills are used up first, one per answer, then fillRate decides. With fills {false,
    // true} and a rate of 1, the first load fails and the ones after it fill. Rates at or beyond 0
    // and 1 leave the random sequence untouched.
    bool DrawFill() {
        if (!scriptedFills.empty()) {
            bool f = scriptedFills.front();
            scriptedFills.pop_front();
            return f;
        }
        if (script.fillRate >= 1) return true;
        if (script.fillRate <= 0) return false;
        return std::bernoulli_distribution(script.fillRate)(rng);
    }

    void EnsureClock();
    void Tick();
    void ShowFullScreen(const std::shared_ptr<DesktopAd>& ad);
    void CloseFullScreen();
    void Visit();
    void CountdownTick(float dt);
    void EnterBackground();
    // Set from ShowFullScreen until the next frame's EnterBackground, or until a close that comes
    // sooner. The countdown stands still meanwhile.
    bool pausePending = false;
    // True while this network holds the engine paused, so CloseFullScreen undoes its own pause and
    // no other.
    bool paused = false;

    Script script;
    std::mt19937 rng;
    std::deque<bool> scriptedFills;

    // Main thread.
    struct PendingLoad {
        // Weak, so a waiting load does not keep a dropped ad alive; Tick skips it.
        std::weak_ptr<DesktopAd> ad;
        // The ad's generation at the time of the request. Answer compares it with the current one
        // to spot a load that a newer one has replaced.
        int generation;
        // In seconds of the engine's real time, which RealNow reads.
        double due;
    };
    std::vector<PendingLoad> pending;
    engine::Handle<engine::SceneObject> clock;
    engine::Handle<engine::SceneObject> placeholder;
    // Both texts belong to the placeholder's canvas and must be cleared when that canvas is
    // destroyed.
    engine::ui::Text* countdownText = nullptr;
    engine::ui::Text* statusText = nullptr;
    std::shared_ptr<DesktopAd> showing;
    float countdown = 0;
    bool rewardSent = false;
    // Meaningful while paused is true; EnterBackground writes it and CloseFullScreen puts it back.
    float savedTimeScale = 1;
    std::shared_ptr<DesktopAd> rewarded;
    std::vector<AdRequest> requests;
    std::vector<std::string> consent;
    float volume = 1;
    bool muted = false;

    // Guards jobs, busy and stopping, and also consent, which stands above among the main thread's
    // fields.
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool stopping = false;
    std::thread worker;
};

namespace {

// One ad object. Its state is read on the main thread and written on both, under its own lock.
class DesktopAd final : public AdObject, public std::enable_shared_from_this<DesktopAd> {
public:
    DesktopAd(std::weak_ptr<DesktopAdNetwork::Impl> net, AdFormat format, std::string unitId, bool bottom)
        : net_(std::move(net)), format_(format), unitId_(std::move(unitId)), bottom_(bottom) {}
    // No scene work here: the last reference may go on the network's thread.
    ~DesktopAd() override = default;

    AdFormat Format() const override { return format_; }
    void Subscribe(AdListener listener) override {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }
    void Load(const AdRequest& request) override {
        auto net = net_.lock();
        if (!net) return;
        // Recorded before the destroyed check, so a Load on a destroyed ad still counts in
        // Requests and LoadCount.
        net->requests.push_back(request);
        int gen;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_) return;
            loaded_ = false;
            // Makes earlier loads of this ad stale. After two quick calls the generation is 2, so
            // the answer to load 1 is dropped and the listener hears about load 2.
            gen = ++generation_;
        }
        net->pending.push_back({weak_from_this(), gen, RealNow() + net->script.latencySeconds});
        net->EnsureClock();
    }
    bool IsLoaded() const override {
        std::lock_guard lock(mutex_);
        return loaded_ && !destroyed_;
    }
    void Show() override {
        auto net = net_.lock();
        if (!net || !IsLoaded()) return;
        if (format_ == AdFormat::Banner) {
            // A banner stays loaded when shown, so Show and Hide can alternate on the same strip.
            if (auto* s = strip_.Get()) s->SetLive(true);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            loaded_ = false;  // an ad is seen once
        }
        net->ShowFullScreen(shared_from_this());
    }
    void Hide() override {
        if (auto* s = strip_.Get()) s->SetLive(false);
    }
    // Call it on the main thread, since it removes the strip from the scene. Loads and
    // notifications still under way see destroyed_ and deliver nothing.
    void Destroy() override {
        std::lock_guard lock(mutex_);
        destroyed_ = true;
        loaded_ = false;
        listener_ = {};
        if (auto* s = strip_.Get()) engine::SceneObject::Destroy(s);
    }
    std::string MediationAdapterClassName() const override {
        std::lock_guard lock(mutex_);
        return adapter_;
    }

    // Main thread, when the load's latency has passed.
    void Answer(DesktopAdNetwork::Impl& net, int generation) {
        // Drawn before the stale check, so a replaced load still uses up one scripted fill.
        bool fill = net.DrawFill();
        std::string adapter = net.script.adapterName, message = net.script.failMessage;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_ || generation != generation_) return;
        }
        if (fill && format_ == AdFormat::Banner) BuildStrip(adapter);  // the SDK shows a loaded banner itself
        // The job owns a reference, so the ad lives until its notification has run, even if the
        // game lets go of it first.
        auto self = shared_from_this();
        net.Post([self, fill, adapter, message, generation] {
            AdListener l;
            {
                std::lock_guard lock(self->mutex_);
                // Checked again because Load or Destroy may have run between the post and this
                // moment.
                if (self->destroyed_ || generation != self->generation_) return;
                self->loaded_ = fill;
                self->adapter_ = fill ? adapter : "";
                l = self->listener_;
            }
            // Called on a copy after the lock is released: a listener may well call Show or Load
            // on this ad, and those take the same mutex.
            if (fill && l.loaded) l.loaded();
            if (!fill && l.failedToLoad) l.failedToLoad(message);
        });
    }
    // Delivers one notification on the network's thread.
    void Notify(DesktopAdNetwork::Impl& net, std::function<void()> AdListener::*which) {
        auto self = shared_from_this();
        net.Post([self, which] {
            std::function<void()> fn;
            {
                std::lock_guard lock(self->mutex_);
                if (self->destroyed_) return;
                // The callback is looked up at delivery, so a Subscribe made after the post still
                // takes effect.
                fn = self->listener_.*which;
            }
            if (fn) fn();
        });
    }

private:
    void BuildStrip(const std::string& adapter) {
        namespace ui = engine::ui;
        // A later load of the same banner keeps the first strip, along with the adapter name in
        // its label.
        if (strip_) return;
        ui::Canvas* canvas =
            ui::StandardControls::CreateCanvas("DesktopBannerAd", ui::CanvasMode::Overlay, 31000);
        engine::SceneObject* root = canvas->GetObject();
        engine::SceneObject::KeepAcrossScenes(root);
        ui::Image* band =
            ui::StandardControls::CreateImage("Strip", root, nullptr, engine::Color(0.12f, 0.14f, 0.2f, 1));
        auto* rt = ui::RectTransform::Of(band->GetObject());
        // 0 is the bottom edge and 1 the top. Anchors and pivot share the value, so the strip lies
        // against its edge and its height of 100 extends into the screen.
        float y = bottom_ ? 0.f : 1.f;
        rt->SetAnchors({0, y}, {1, y});
        rt->SetPivot({0.5f, y});
        rt->SetExtraSize({0, 100});
        rt->SetAnchorOffset({0, 0});
        ui::Text* t = ui::StandardControls::CreateText("Label", root, "Test banner  ·  " + adapter, 26,
                                                       engine::Color(0.85f, 0.9f, 1, 1));
        auto* trt = ui::RectTransform::Of(t->GetObject());
        trt->SetAnchors({0.5f, y}, {0.5f, y});
        trt->SetPivot({0.5f, y});
        trt->SetExtraSize({600, 100});
        trt->SetAnchorOffset({0, 0});
        t->SetAlignment(engine::BoxAlign::MiddleCenter);
        strip_ = engine::Handle<engine::SceneObject>(root);
    }

    // Weak because Impl owns the shared rewarded ad and the one on screen; a strong pointer back
    // would form a cycle and keep the worker running.
    std::weak_ptr<DesktopAdNetwork::Impl> net_;
    AdFormat format_;
    std::string unitId_;
    bool bottom_;
    mutable std::mutex mutex_;
    AdListener listener_;
    bool loaded_ = false;
    bool destroyed_ = false;
    int generation_ = 0;
    std::string adapter_;
    engine::Handle<engine::SceneObject> strip_;
};

// Steps the network's loads and its placeholder's countdown on the engine's frames.
class AdNetworkClock final : public engine::Component {
public:
    // May expire before the scene object does; Update then does nothing.
    std::weak_ptr<DesktopAdNetwork::Impl> net;
    void Update() override {
        if (auto n = net.lock()) {
            // Goes first, as it clears pausePending, which would otherwise hold up this frame's
            // CountdownTick.
            n->EnterBackground();
            n->Tick();
            // Real time is needed here: the time scale is 0 while the ad is open, so scaled time
            // would not move the countdown.
            if (auto* e = engine::Engine::Current()) n->CountdownTick(e->Time().realDeltaTime);
        }
    }
};

}  // namespace

void DesktopAdNetwork::Impl::EnsureClock() {
    // Created on first need and at most once. With no engine yet it does nothing, and loads wait
    // in pending until a later call succeeds.
    if (clock || !engine::Engine::Current()) return;
    auto* obj = engine::SceneObject::Create("DesktopAdNetwork");
    engine::SceneObject::KeepAcrossScenes(obj);
    obj->Attach<AdNetworkClock>()->net = weak_from_this();
    clock = engine::Handle<engine::SceneObject>(obj);
}

void DesktopAdNetwork::Impl::Tick() {
    const double now = RealNow();
    std::vector<PendingLoad> due;
    // Splits off the due loads before answering them, so pending is not being changed while Answer
    // runs. With a latency of 0.5, a load made at 10.0 stays at 10.49 and is answered on the first
    // frame at or after 10.5.
    std::erase_if(pending, [&](const PendingLoad& p) {
        if (p.due > now) return false;
        due.push_back(p);
        return true;
    });
    for (auto& p : due)
        if (auto ad = p.ad.lock()) ad->Answer(*this, p.generation);
}

void DesktopAdNetwork::Impl::ShowFullScreen(const std::shared_ptr<DesktopAd>& ad) {
    namespace ui = engine::ui;
    if (showing) return;
    auto* eng = engine::Engine::Current();
    if (!eng) return;
    EnsureClock();
    showing = ad;
    countdown = script.countdownSeconds;
    rewardSent = false;
    const bool rewardedAd = ad->Format() == AdFormat::Rewarded;

    ui::Canvas* canvas =
        ui::StandardControls::CreateCanvas("DesktopFullScreenAd", ui::CanvasMode::Overlay, 32000);
    engine::SceneObject* root = canvas->GetObject();
    engine::SceneObject::KeepAcrossScenes(root);
    ui::Image* back =
        ui::StandardControls::CreateImage("Backdrop", root, nullptr, engine::Color(0.07f, 0.08f, 0.12f, 1));
    ui::RectTransform::Of(back->GetObject())->Stretch();
    // Both anchors are the same point, so size is the full size and pos the shift from that point.
    // Close uses the corner {1, 1} with {-60, -60}, which moves it inward from the top right.
    auto place = [](engine::Component* c, engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size) {
        auto* rt = ui::RectTransform::Of(c->GetObject());
        rt->SetAnchors(anchor, anchor);
        rt->SetExtraSize(size);
        rt->SetAnchorOffset(pos);
    };
    ui::Text* kind = ui::StandardControls::CreateText("Kind", root, FormatName(ad->Format()) + "  ·  test ad",
                                                      34, engine::Color(0.6f, 0.7f, 0.9f, 1));
    place(kind, {0.5f, 0.5f}, {0, 330}, {600, 60});
    ui::Image* card =
        ui::StandardControls::CreateImage("Creative", root, nullptr, engine::Color(0.93f, 0.62f, 0.2f, 1));
    place(card, {0.5f, 0.5f}, {0, 80}, {520, 380});
    ui::Text* brand = ui::StandardControls::CreateText("Brand", card->GetObject(), "Your product here", 44,
                                                       engine::Color(0.15f, 0.08f, 0.02f, 1));
    ui::RectTransform::Of(brand->GetObject())->Stretch();
    brand->SetAlignment(engine::BoxAlign::MiddleCenter);
    countdownText = ui::StandardControls::CreateText("Countdown", root, "", 38, engine::Color::White());
    place(countdownText, {0.5f, 0.5f}, {0, -190}, {600, 60});
    countdownText->SetAlignment(engine::BoxAlign::MiddleCenter);
    statusText = ui::StandardControls::CreateText("Status", root, "served by " + script.adapterName, 24,
                                                  engine::Color(0.6f, 0.65f, 0.75f, 1));
    place(statusText, {0.5f, 0.5f}, {0, -250}, {600, 40});
    statusText->SetAlignment(engine::BoxAlign::MiddleCenter);
    ui::Button* visit = ui::StandardControls::CreateButton("VisitAdvertiser", root, "Visit advertiser");
    place(visit, {0.5f, 0.5f}, {0, -360}, {380, 90});
    visit->GetObject()->Attached<ui::Image>()->SetColor(engine::Color(0.2f, 0.55f, 0.95f, 1));
    // The buttons live in the engine's scene and may outlast the network, so they hold it weakly
    // and a late click does nothing.
    std::weak_ptr<Impl> weak = weak_from_this();
    visit->onClick().AddListener([weak] {
        if (auto n = weak.lock()) n->Visit();
    });
    ui::Button* close = ui::StandardControls::CreateButton("Close", root, "X");
    place(close, {1, 1}, {-60, -60}, {80, 80});
    close->GetObject()->Attached<ui::Image>()->SetColor(engine::Color(0.3f, 0.32f, 0.38f, 1));
    close->onClick().AddListener([weak] {
        if (auto n = weak.lock()) n->CloseFullScreen();
    });
    placeholder = engine::Handle<engine::SceneObject>(root);
    // Writes the first text without taking time off. It has to come before pausePending is set, as
    // CountdownTick returns early while that flag is up.
    CountdownTick(0);
    (void)rewardedAd;

    // The app goes to the background behind the ad at the next frame, as the phone's pause comes
    // after the show call (a show from inside a resume hook must not pause inside that hook).
    pausePending = true;
}

void DesktopAdNetwork::Impl::EnterBackground() {
    auto* eng = engine::Engine::Current();
    if (!pausePending || !showing || !eng) return;
    pausePending = false;
    paused = true;
    eng->SetPaused(true);
    // The game's own scale is saved before it is overwritten with 0, for CloseFullScreen to
    // restore.
    savedTimeScale = eng->Time().timeScale;
    eng->Time().timeScale = 0;
    showing->Notify(*this, &AdListener::opening);
}

void DesktopAdNetwork::Impl::CountdownTick(float dt) {
    if (!showing || !countdownText || pausePending) return;
    const bool rewardedAd = showing->Format() == AdFormat::Rewarded;
    countdown = std::max(0.f, countdown - dt);
    // Rounded up, so 4.2 seconds left reads 5 and the closing text appears at exactly 0.
    const int left = static_cast<int>(std::ceil(countdown));
    if (left > 0)
        countdownText->SetText((rewardedAd ? "Reward in " : "Ad ends in ") + std::to_string(left));
    else
        countdownText->SetText(rewardedAd ? "Reward earned - close the ad" : "Close the ad to go on");
    // rewardSent keeps this to one reward per showing, though the tick goes on until the ad is
    // closed. Closing before the countdown ends sends no reward.
    if (countdown <= 0 && rewardedAd && !rewardSent) {
        rewardSent = true;
        showing->Notify(*this, &AdListener::rewarded);
        showing->Notify(*this, &AdListener::videoCompleted);
    }
}

void DesktopAdNetwork::Impl::Visit() {
    if (!showing) return;
    showing->Notify(*this, &AdListener::leavingApplication);
    if (statusText) statusText->SetText("advertiser's page opened");
}

void DesktopAdNetwork::Impl::CloseFullScreen() {
    if (!showing) return;
    // The local reference keeps the ad alive for the notifications below. showing is emptied
    // before the engine resumes, so a resume hook that shows another ad is not turned away.
    auto ad = std::move(showing);
    showing.reset();
    if (auto* p = placeholder.Get()) engine::SceneObject::Destroy(p);
    placeholder = {};
    countdownText = statusText = nullptr;
    if (pausePending) {  // closed before it ever opened
        pausePending = false;
        // Keeps the pair complete: a listener that gets closed has been sent opening first.
        ad->Notify(*this, &AdListener::opening);
    }
    ad->Notify(*this, &AdListener::closed);
    auto* eng = engine::Engine::Current();
    if (eng && paused) {
        paused = false;
        // Restored ahead of the resume, so code that runs on resume already sees the game's time
        // scale.
        eng->Time().timeScale = savedTimeScale;
        eng->SetPaused(false);  // back in the app
    }
}

// ---------------------------------------------------------------- the network

DesktopAdNetwork::DesktopAdNetwork() : DesktopAdNetwork(Script{}) {}
DesktopAdNetwork::DesktopAdNetwork(Script script) : impl_(std::make_shared<Impl>(std::move(script))) {}
// Scene objects are removed here and not in Impl's destructor, which does no scene work.
DesktopAdNetwork::~DesktopAdNetwork() {
    if (auto* p = impl_->placeholder.Get()) engine::SceneObject::Destroy(p);
    if (auto* c = impl_->clock.Get()) engine::SceneObject::Destroy(c);
}

// Latency is read at Load, while fill rate, adapter and message are read when the answer comes, so
// a change in between affects a waiting load in part.
DesktopAdNetwork::Script& DesktopAdNetwork::script() { return impl_->script; }
// Replaces scripted fills that are still unused; it does not add to them.
void DesktopAdNetwork::ScriptFills(std::vector<bool> fills) {
    impl_->scriptedFills.assign(fills.begin(), fills.end());
}
void DesktopAdNetwork::Flush() { impl_->Flush(); }
bool DesktopAdNetwork::IsShowing() const { return impl_->showing != nullptr; }
// Gives Banner when nothing is showing, so ask IsShowing first.
AdFormat DesktopAdNetwork::ShowingFormat() const {
    return impl_->showing ? impl_->showing->Format() : AdFormat::Banner;
}
// Keeps its last value after a close; the next full screen ad sets it anew.
float DesktopAdNetwork::CountdownLeft() const { return impl_->countdown; }
engine::SceneObject* DesktopAdNetwork::Placeholder() const { return impl_->placeholder.Get(); }
// Searches by the fixed name that BuildStrip gives, so it cannot tell two banners apart.
engine::SceneObject* DesktopAdNetwork::BannerStrip() const {
    return engine::SceneObject::FindByName("DesktopBannerAd", true);
}
void DesktopAdNetwork::PressClose() { impl_->CloseFullScreen(); }
void DesktopAdNetwork::PressVisit() { impl_->Visit(); }
std::vector<AdRequest> DesktopAdNetwork::Requests() const { return impl_->requests; }
std::vector<std::string> DesktopAdNetwork::ConsentCalls() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->consent;
}
int DesktopAdNetwork::LoadCount() const { return static_cast<int>(impl_->requests.size()); }

// done runs on the network's thread, after the jobs queued before it. An empty function is
// allowed.
void DesktopAdNetwork::Initialize(std::function<void(const std::string& status)> done) {
    impl_->Post([done] {
        if (done) done("desktop ad network ready (" + std::string("no mediation SDK") + ")");
    });
}
std::shared_ptr<AdObject> DesktopAdNetwork::NewInterstitial(const std::string& unitId) {
    return std::make_shared<DesktopAd>(impl_, AdFormat::Interstitial, unitId, false);
}
// Made on the first call and kept by Impl, so callers share one ad, one listener and one loaded
// state.
std::shared_ptr<AdObject> DesktopAdNetwork::SharedRewarded() {
    if (!impl_->rewarded) impl_->rewarded = std::make_shared<DesktopAd>(impl_, AdFormat::Rewarded, "", false);
    return impl_->rewarded;
}
std::shared_ptr<AdObject> DesktopAdNetwork::NewBanner(const std::string& unitId, bool bottomEdge) {
    return std::make_shared<DesktopAd>(impl_, AdFormat::Banner, unitId, bottomEdge);
}
// 50 dp in pixels, with 160 dpi as the base: a 320 dpi screen gives 100.
int DesktopAdNetwork::SmartBannerHeightInPixels() {
    return static_cast<int>(std::lround(50.0 * engine::Screen::dpi() / 160.0));
}
void DesktopAdNetwork::SetAppVolume(float volume) { impl_->volume = volume; }
void DesktopAdNetwork::SetAppMuted(bool muted) { impl_->muted = muted; }
void DesktopAdNetwork::SetMediationConsent(const std::string& adapter, const std::string& key,
                                           const std::string& value) {
    std::lock_guard lock(impl_->mutex);
    // One line per call: adapter "a", key "k" and value "1" are kept as "a k=1".
    impl_->consent.push_back(adapter + " " + key + "=" + value);
}

// ---------------------------------------------------------------- the process-wide network

namespace {
// Not owned: whoever sets it keeps the network alive while it is current. Null brings back the
// built-in one.
AdNetwork* g_current = nullptr;
}

AdNetwork& AdNetwork::Current() {
    if (g_current) return *g_current;
    // Built on the first call that finds no other network set, so its worker thread does not start
    // before that.
    static DesktopAdNetwork desktop;
    return desktop;
}
void AdNetwork::SetCurrent(AdNetwork* network) { g_current = network; }

}  // namespace platform
