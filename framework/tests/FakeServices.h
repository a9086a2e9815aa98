#pragma once
// Recording fakes of the framework's seams.
#include <string>
#include <vector>

#include "Quorvane/Context.h"
#include "Quorvane/Services.h"
#include "engine/Component.h"

namespace fwtest {

using Log = std::vector<std::string>;

// Join("use", {"coin", "2"}) gives "use|coin|2", and no values leave the bare name. A '|' inside a
// value is not escaped, so it reads like a further value.
inline std::string Join(const std::string& name, const std::vector<std::string>& values) {
    std::string s = name;
    for (auto& v : values) s += "|" + v;
    return s;
}

struct FakeAnalytics : engine::Component, Quorvane::IAnalytics {
    explicit FakeAnalytics(Log* to = nullptr) : journal(to) {}
    // Not owned: the list must outlive the fake. Null means that nothing is journalled.
    Log* journal;
    Log events;
    void OnCreate() override {
        // The slot is filled before the journal line is written, so a line in the journal means
        // the service is in place.
        Quorvane::Context::ZELTH.Set(this, this);
        if (journal) journal->push_back("analytics wakes");
    }
    void logEvent(const std::string& name, const std::vector<std::string>& values) override {
        events.push_back(Join(name, values));
    }
    void logItemUse(const std::string& id, int c, int t, const std::string& r) override {
        // The kind of item event becomes the first part, so uses, purchases and earnings share one
        // list in call order: logItemUse("coin", 2, 5, "shop") is kept as "use|coin|2|5|shop".
        events.push_back(Join("use", {id, std::to_string(c), std::to_string(t), r}));
    }
    void logItemBuy(const std::string& id, int c, int t, const std::string& r) override {
        events.push_back(Join("buy", {id, std::to_string(c), std::to_string(t), r}));
    }
    void logItemEarn(const std::string& id, int c, int t, const std::string& r) override {
        events.push_back(Join("earn", {id, std::to_string(c), std::to_string(t), r}));
    }
};

struct FakeAds : engine::Component, Quorvane::IAdManager {
    explicit FakeAds(Log* to = nullptr) : journal(to) {}
    Log* journal;
    bool videoShown = false;
    Log shows;
    void OnCreate() override {
        Quorvane::Context::AdManager.Set(this, this);
        if (journal) journal->push_back("ads wake");
    }
    bool VideoAdShown() const override { return videoShown; }
    void SetVideoAdShown(bool s) override { videoShown = s; }
    // The callback is dropped, so code that waits for the ad to end is not called back, and
    // videoShown stays as it was.
    void ShowInterstitial(const std::string& zone, bool isEnter, std::function<void(bool)>) override {
        shows.push_back(zone + (isEnter ? "|enter" : ""));
    }
};

struct FakeAttribution : engine::Component, Quorvane::IAttribution {
    explicit FakeAttribution(Log* to = nullptr) : journal(to) {}
    Log* journal;
    Log calls;
    void OnCreate() override {
        Quorvane::Context::AppsFlyerHelper.Set(this, this);
        if (journal) journal->push_back("attribution wakes");
    }
    // The flag asks for tracking to be turned off, so true is recorded as "off".
    void TrackingONOFF(bool turnOff) override { calls.push_back(turnOff ? "off" : "on"); }
};

struct FakeLight : Quorvane::ILightAnalytics {
    Log events;
    std::string uninstallToken;
    void logEvent(const std::string& name, const std::vector<std::string>& values) override {
        events.push_back(Join(name, values));
    }
    // Keeps the latest token and no history.
    void SetUninstallToken(const std::string& t) override { uninstallToken = t; }
};

struct FakeConsent : Quorvane::IAdConsent {
    Log answers;
    void ConsentAgree(bool a) override { answers.push_back(a ? "yes" : "no"); }
};

struct FakeCloud : Quorvane::ICloudWallet {
    // The journal has no default here because SaveWallet writes to it without a null check; a
    // valid list must be passed.
    explicit FakeCloud(Log* to) : journal(to) {}
    Log* journal;
    void SaveWallet(const std::string& id) override { journal->push_back("cloud " + id); }
};

struct FakeBridge : Quorvane::INativeBridge {
    explicit FakeBridge(Log* to = nullptr) : journal(to) {}
    Log* journal;
    // Open to change, so a test can set other answers before the framework asks; tests compare
    // against these values, such as the bundle id in a store address.
    std::string bundle = "com.quorvane.tarnwhistle", version = "1.2.0", locale = "KR", adid = "ad-123";
    Log opened;
    std::string GetBundleIdentifier() override { return bundle; }
    std::string GetBundleVersion() override { return version; }
    std::string GetCurrentLocaleID() override { return locale; }
    std::string StaticAdvertiserIdentifier() override { return adid; }
    float GetUsedMemoryByMegabytes() override { return 42.5f; }
    engine::Vec2 GetScreenSize() override { return {1080, 1920}; }
    std::string DeviceModel() override { return "test-device"; }
    // Neither recorded nor answered: the callback is never called.
    void SystemAlert(const std::string&, const std::string&, const std::string&, const std::string&,
                     std::function<void(bool)>) override {}
    void OpenURL(const std::string& url) override { opened.push_back(url); }
};

}  // namespace fwtest
