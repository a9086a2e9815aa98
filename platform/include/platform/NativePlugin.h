#pragma once
// The seam to the phone's native side: the publisher's Android plugin, the Android system facts the
// bridge reads from the activity, and the ad SDK's banner size. The framework's native bridge is the
// only caller. Every operation gives a neutral value (empty text, 0, false) when it fails and logs why;
// nothing throws. Requests come from the main thread; answers to dialogs arrive through the listener,
// possibly on a thread of the plugin's own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The display metrics of the default display (Android's DisplayMetrics).
struct DisplayMetrics {
    int widthPixels = 0;
    int heightPixels = 0;
    float xdpi = 0;
    float ydpi = 0;
    float density = 0;
};

// Android's android.net.Uri, as far as the address of a file goes.
struct Uri {
    static std::string fromFile(const std::string& path) { return "file://" + path; }
};

// Android's android.content.Intent: an action, a content type and text extras, in order.
struct Intent {
    static constexpr const char* ACTION_SEND = "android.intent.action.SEND";
    static constexpr const char* EXTRA_SUBJECT = "android.intent.extra.SUBJECT";
    static constexpr const char* EXTRA_TITLE = "android.intent.extra.TITLE";
    static constexpr const char* EXTRA_TEXT = "android.intent.extra.TEXT";
    static constexpr const char* EXTRA_STREAM = "android.intent.extra.STREAM";

    std::string action;
    std::string type;
    std::vector<std::pair<std::string, std::string>> extras;

    Intent& putExtra(std::string key, std::string value) {
        extras.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    const std::string* Extra(std::string_view key) const {
        for (auto& [k, v] : extras)
            if (k == key) return &v;
        return nullptr;
    }
};

// The plugin's listener interface; the latest listener set gets every answer.
class NativeInterfaceListener {
public:
    virtual ~NativeInterfaceListener() = default;
    virtual void alertButtonClicked(const std::string& button) = 0;
    virtual void alertButtonCanceled() = 0;
    virtual void showShareClosed(bool isCanceled) = 0;
    virtual void takePhotoSucceeded(const std::string& path) = 0;
    virtual void takePhotoCanceled() = 0;
    virtual void selectAlbumSucceeded(const std::string& path) = 0;
    virtual void selectAlbumCanceled() = 0;
    virtual void OnPermissionGranted(int status) = 0;
};

// The system's memory warnings (the plugin's MemoryListener, set on the application object).
// Called on a thread of the plugin's own.
class MemoryListener {
public:
    virtual ~MemoryListener() = default;
    // level: the system's trim level; pss: the memory in use, in megabytes, as text.
    virtual void onTrimMemory(int level, const std::string& pss) = 0;
};

class NativePlugin {
public:
    virtual ~NativePlugin() = default;

    // --- the plugin class
    virtual bool Init() = 0;
    virtual void SetListener(std::shared_ptr<NativeInterfaceListener> listener) = 0;
    virtual PixelSize DeviceSize() = 0;
    virtual bool CanOpenURL(const std::string& url) = 0;
    // True when something was opened.
    virtual bool OpenURL(const std::string& url) = 0;
    virtual bool OpenStore(const std::string& appid) = 0;
    // One alert at a time; the answer comes through the listener. An empty negative text: one button.
    virtual void ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                           const std::string& negative) = 0;
    virtual void ShowShare(const std::string& title, const std::string& message) = 0;
    virtual void TakePhoto(int width, int height, const std::string& fileName) = 0;
    virtual void SelectAlbum(int width, int height, const std::string& fileName) = 0;
    virtual void GrantPermission(const std::string& permission) = 0;
    // 2 granted, 1 not granted and may be requested, other values not granted.
    virtual int HasPermission(const std::string& permission) = 0;
    virtual float UsedMemoryMegabytes() = 0;
    virtual int MediaVolume() = 0;
    virtual void SetMediaVolume(int volume) = 0;
    // The social "+1" button over the game, at (x, y) in pixels; only phones have one.
    virtual void MakePlusOneButton(const std::string& /*url*/, int /*annotation*/, int /*size*/, int /*x*/,
                                   int /*y*/) {}
    virtual void RemovePlusOneButton() {}
    // The current activity's startActivity; false where there is no activity to start it.
    virtual bool StartActivity(const Intent& /*intent*/) { return false; }
    // The application object's memory listener; false when the system gives no memory warnings.
    virtual bool SetMemoryListener(std::shared_ptr<MemoryListener> /*listener*/) { return false; }

    // --- facts of the app and the device
    virtual std::string PackageName() = 0;
    virtual std::string VersionName() = 0;
    // ISO 3166 country of the default locale, upper case; empty when there is none.
    virtual std::string LocaleCountry() = 0;
    // The advertising id; empty when it cannot be had.
    virtual std::string AdvertisingId() = 0;
    virtual PixelSize ContentSize() = 0;
    virtual DisplayMetrics Metrics() = 0;
    virtual int CameraCount() = 0;
    // The device's whole memory, in megabytes; 0 when unknown.
    virtual float TotalMemoryMegabytes() { return 0; }
    virtual bool HasSystemFeature(const std::string& feature) = 0;
    virtual bool IsMusicPlaying() = 0;
    // The ad SDK's banner height for a size name ("BANNER", "SMART_BANNER", ...), in pixels.
    virtual int BannerHeightInPixel(const std::string& adSize) = 0;

    // The process-wide plugin: the one set at launch (the caller owns it and clears it before
    // destroying it), else the built-in desktop plugin.
    static NativePlugin& Current();
    static void SetCurrent(NativePlugin* plugin);
    // Changes whenever SetCurrent is called, so callers that cache facts know to read them again.
    static std::uint64_t Generation();
};

// The ad SDK's helper class, as the bridge reaches it.
struct AdMobHelper {
    static int GetBannerHeightInPixel(const std::string& adSize) {
        return NativePlugin::Current().BannerHeightInPixel(adSize);
    }
};

// The advertising id client of the phone's services: the id, or the reason there is none.
struct AdvertisingIdClient {
    struct Info {
        std::string id;
        std::string error;  // set when id is empty
        const std::string& getId() const { return id; }
    };
    static Info getAdvertisingIdInfo() {
        Info info;
        info.id = NativePlugin::Current().AdvertisingId();
        if (info.id.empty()) info.error = "no advertising id on this device";
        return info;
    }
};

}  // namespace platform
