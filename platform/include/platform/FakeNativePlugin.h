/*
 * Queries return public fields as they stand, while most requests append to public vectors and do
 * nothing more, so a test reads both directly. Asking and answering are separate: a dialog request
 * never calls the listener, and an answer goes out when the test calls one of the Answer or Cancel
 * methods, on that caller's thread. SetListener must come first, or the answer is dropped. A scope
 * guard makes such a plugin the current one, which is how code that calls NativePlugin::Current()
 * reaches it.
 */
#pragma once
// A scriptable native side for tests: set the facts it reports, read back what was asked of it,
// and answer its dialogs (from any thread) through the listener the bridge set.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DesktopPlugin.h"
#include "platform/NativePlugin.h"

namespace platform {

// The mutex covers the two listener pointers and nothing else. The three call counters are atomic,
// but the other public fields and vectors are plain, so a test must not change or read them while
// another thread is using the plugin.
class FakeNativePlugin final : public NativePlugin {
public:
    // --- what it reports
    bool initResult = true;
    std::string packageName = "com.quorvane.test";
    std::string versionName = "1.0";
    std::string localeCountry = "US";
    std::string advertisingId = "00000000-0000-4000-8000-000000000001";
    PixelSize contentSize{1080, 1920};
    PixelSize deviceSize{1080, 1920};
    // Width, height, xdpi, ydpi, density. The values agree with Android's 160 dpi baseline: 480 /
    // 160 = 3. Nothing ties them to contentSize or deviceSize, so a test of another screen sets
    // all three.
    DisplayMetrics metrics{1080, 1920, 480, 480, 3};
    float usedMemory = 123.5f;
    bool canOpen = true;
    bool openResult = true;
    int permissionStatus = 2;
    int cameraCount = 1;
    int bannerHeight = 150;
    int mediaVolume = 5;

    // --- what was asked (the counters are read by tests that check caching)
    std::atomic<int> localeCalls{0};
    std::atomic<int> metricsCalls{0};
    std::atomic<int> advertisingIdCalls{0};
    std::vector<std::string> openedUrls;
    std::vector<std::string> openedStores;
    std::vector<PendingAlert> alerts;
    std::vector<std::string> shares;
    std::vector<std::string> permissionRequests;
    std::vector<std::string> plusOneCalls;  // "make url annotation size x y" / "remove"
    std::vector<Intent> activities;
    float totalMemory = 3840;
    bool acceptsMemoryListener = true;

    // --- answers, as the phone's plugin would send them
    void AnswerAlert(const std::string& button) {
        // The button text is passed on unchecked: it need not match a recorded alert, and the
        // entry in alerts stays.
        if (auto l = Listener()) l->alertButtonClicked(button);
    }
    void CancelAlert() {
        if (auto l = Listener()) l->alertButtonCanceled();
    }
    void AnswerShare(bool canceled) {
        if (auto l = Listener()) l->showShareClosed(canceled);
    }
    void AnswerPhoto(const std::string& path) {
        // An empty path stands for a cancelled dialog: "" calls takePhotoCanceled, "a.png" calls
        // takePhotoSucceeded("a.png").
        if (auto l = Listener()) path.empty() ? l->takePhotoCanceled() : l->takePhotoSucceeded(path);
    }
    void AnswerAlbum(const std::string& path) {
        if (auto l = Listener()) path.empty() ? l->selectAlbumCanceled() : l->selectAlbumSucceeded(path);
    }
    void AnswerPermission(int status) {
        if (auto l = Listener()) l->OnPermissionGranted(status);
    }
    // A memory warning from the system; false when no listener was set.
    bool TrimMemory(int level, const std::string& pss) {
        std::shared_ptr<MemoryListener> l;
        {
            std::lock_guard lock(mutex_);
            l = memoryListener_;
        }
        // Called on the copy after the lock is released: std::mutex is not recursive, so a
        // listener that set a new one from this call would otherwise deadlock.
        if (l) l->onTrimMemory(level, pss);
        return static_cast<bool>(l);
    }
    // Returns a shared copy, which keeps the listener alive through an answer even if SetListener
    // replaces it meanwhile.
    std::shared_ptr<NativeInterfaceListener> Listener() const {
        std::lock_guard lock(mutex_);
        return listener_;
    }

    bool Init() override { return initResult; }
    void SetListener(std::shared_ptr<NativeInterfaceListener> listener) override {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }
    PixelSize DeviceSize() override { return deviceSize; }
    bool CanOpenURL(const std::string&) override { return canOpen; }
    bool OpenURL(const std::string& url) override {
        // Recorded before the result is given, so a refused open is listed too.
        openedUrls.push_back(url);
        return openResult;
    }
    bool OpenStore(const std::string& appid) override {
        openedStores.push_back(appid);
        return openResult;
    }
    void ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                   const std::string& negative) override {
        alerts.push_back({title, message, positive, negative});
    }
    void ShowShare(const std::string& title, const std::string& message) override {
        // Title "A" and message "B" are kept as "A|B".
        shares.push_back(title + "|" + message);
    }
    void TakePhoto(int, int, const std::string&) override {}
    void SelectAlbum(int, int, const std::string&) override {}
    void GrantPermission(const std::string& permission) override { permissionRequests.push_back(permission); }
    // One status for every permission asked about; GrantPermission does not change it.
    int HasPermission(const std::string&) override { return permissionStatus; }
    float UsedMemoryMegabytes() override { return usedMemory; }
    void MakePlusOneButton(const std::string& url, int annotation, int size, int x, int y) override {
        // For example, url "u", annotation 1, size 2 at (10, 20) gives "make u 1 2 10 20".
        plusOneCalls.push_back("make " + url + " " + std::to_string(annotation) + " " + std::to_string(size) +
                               " " + std::to_string(x) + " " + std::to_string(y));
    }
    void RemovePlusOneButton() override { plusOneCalls.push_back("remove"); }
    bool StartActivity(const Intent& intent) override {
        activities.push_back(intent);
        return true;
    }
    bool SetMemoryListener(std::shared_ptr<MemoryListener> listener) override {
        // A refusal leaves an earlier listener in place, and TrimMemory still reaches it.
        if (!acceptsMemoryListener) return false;
        std::lock_guard lock(mutex_);
        memoryListener_ = std::move(listener);
        return true;
    }
    float TotalMemoryMegabytes() override { return totalMemory; }
    int MediaVolume() override { return mediaVolume; }
    void SetMediaVolume(int volume) override { mediaVolume = volume; }
    std::string PackageName() override { return packageName; }
    std::string VersionName() override { return versionName; }
    std::string LocaleCountry() override {
        // Counts each call that gets here, so a caller that caches the country leaves this at 1
        // after several reads.
        ++localeCalls;
        return localeCountry;
    }
    std::string AdvertisingId() override {
        ++advertisingIdCalls;
        return advertisingId;
    }
    PixelSize ContentSize() override { return contentSize; }
    DisplayMetrics Metrics() override {
        ++metricsCalls;
        return metrics;
    }
    int CameraCount() override { return cameraCount; }
    bool HasSystemFeature(const std::string&) override { return false; }
    bool IsMusicPlaying() override { return false; }
    int BannerHeightInPixel(const std::string&) override { return bannerHeight; }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<NativeInterfaceListener> listener_;
    std::shared_ptr<MemoryListener> memoryListener_;
};

// Installs a plugin as the current one for the life of a scope.
class ScopedNativePlugin {
public:
    explicit ScopedNativePlugin(NativePlugin& plugin) { NativePlugin::SetCurrent(&plugin); }
    // Sets null instead of restoring an earlier plugin, so guards should not be nested. The plugin
    // is held by address and must outlive the guard.
    ~ScopedNativePlugin() { NativePlugin::SetCurrent(nullptr); }
    // A copy's destructor would clear the current plugin while the first guard was still in scope.
    ScopedNativePlugin(const ScopedNativePlugin&) = delete;
    ScopedNativePlugin& operator=(const ScopedNativePlugin&) = delete;
};

}  // namespace platform
