#pragma once
// The native bridge: device facts and native dialogs through the platform's plugin
// (platform::NativePlugin::Current()). Failures are logged and give the neutral value.
// Operations that send the user out of the app set the recover point first.
// Dialog answers may arrive on the plugin's thread; callbacks always run on the main thread.
#include <functional>
#include <string>

#include "engine/Math.h"
#include "platform/NativePlugin.h"

namespace Quorvane {

// What the bridge asks of the rest of the framework. Empty functions do nothing / give "".
struct NativeEnvironment {
    std::function<void(const std::string& reason)> setRecoverPoint;  // Platform::SetRecoverPoint
    std::function<void()> clearRecoverPoint;                         // an opener that opened nothing
    std::function<std::string()> installId;                          // Profile::UUID
};

namespace Native {

// The plugin side: answer slots and the dialog flows (one alert at a time).
class AndroidExt {
public:
    static std::string GetCurrentLocaleID();
    static std::string AdvertiserIdentifier();  // "empty" on failure
    static void ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                          const std::string& negative, std::function<void(bool)> callback);
    static void ShowShare(const std::string& title, const std::string& message,
                          std::function<void(bool)> callback);
    static void TakePhoto(int width, int height, const std::string& fileName,
                          std::function<void(std::string)> callback);
    static void SelectAlbum(int width, int height, const std::string& fileName,
                            std::function<void(std::string)> callback);
    static void GrantPermission(const std::string& permission, std::function<void(int)> callback);
    static int HasPermission(const std::string& permission);
    static bool HasSystemFeature(const std::string& feature);
    static int GetMediaVolume();
    static void SetMediaVolume(int volume);
    static bool AlertPending();
    // Forgets the cached facts and pending callbacks (also done when the plugin changes).
    static void Reset();
};

}  // namespace Native

class NativeInterface {
public:
    static void SetEnvironment(NativeEnvironment env);

    static bool IsMusicPlaying();
    static std::string GetCurrentLocaleID();  // cached
    static std::string GetBundleVersion();
    static std::string GetBundleIdentifier();
    static engine::Vec2 GetContentSize();
    static engine::Vec2 GetDeviceSize();
    static bool CanOpenURL(const std::string& url);
    static void OpenURL(const std::string& url);
    static void OpenStore(const std::string& appid);
    static void OpenReviewPage(const std::string& appid);
    static bool IsCloudAvailable() { return false; }
    // "empty" from the plugin becomes the install id.
    static std::string AdvertiserIdentifier();
    // Kept under "DeviceUniqueId" once made; never changes afterwards.
    static std::string StaticAdvertiserIdentifier();
    static void SystemAlert(const std::string& title, const std::string& message, const std::string& positive,
                            const std::string& negative, std::function<void(bool)> callback);
    static void ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                          std::function<void(bool)> callback);
    static void ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                          const std::string& negative, std::function<void(bool)> callback);
    // True when a page was opened (the recover point is set only then).
    static bool ShowWebPage(const std::string& url);
    static bool HasCamera();
    static void ShowShare(const std::string& title, const std::string& message);
    static void ShowShare(const std::string& title, const std::string& message,
                          std::function<void(bool)> callback);
    static void TakePhoto(int width, int height, const std::string& fileName,
                          std::function<void(std::string)> callback);
    static void SelectAlbum(int width, int height, const std::string& fileName,
                            std::function<void(std::string)> callback);
    static void GrantPermission(const std::string& permission, std::function<void(int)> callback);
    static int HasPermission(const std::string& permission);
    static int GetBannerHeightInPixel(const std::string& adSize);
    static float GetUsedMemoryByMegabytes();
    static void InitWebReloadManager();
    static const platform::DisplayMetrics& DisplayMetrics();  // read once
    static float ScreenDPI();                                 // cached once non-zero
    static float GetScreenDPI();
    static bool IsTablet();
    static bool IsTablet(const platform::DisplayMetrics& metrics);
};

}  // namespace Quorvane
