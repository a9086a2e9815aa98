#pragma once
// The native bridge: device facts and native dialogs through the platform's plugin
// (platform::NativePlugin::Current()). Failures are logged and give the neutral value.
// Operations that send the user out of the app set the recover point first.
// Dialog answers may arrive on the plugin's thread; callbacks always run on the main thread.
#include <functional>
#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/media/Image.h"
#include "platform/NativePlugin.h"

namespace Quorvane {

// What the bridge asks of the rest of the framework. Empty functions do nothing / give "".
struct NativeEnvironment {
    std::function<void(const std::string& reason)> setRecoverPoint;  // Platform::SetRecoverPoint
    std::function<void()> clearRecoverPoint;                         // an opener that opened nothing
    std::function<std::string()> installId;                          // Profile::UUID
};

// The answer of a photo pick: the picture, or null when there is none.
using ImageCallback = std::function<void(std::shared_ptr<engine::Image>)>;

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
    // The picture goes out as "shot.png" of the data folder when the storage permission is (or gets)
    // granted; otherwise the text alone, with the callback. The picture path does not call it.
    static void ShowShare(const std::string& title, const std::string& message, const engine::Image& image,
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
    // The phone's "+1" button (the plugin draws it; nothing on a desktop).
    static void MakePlusOneButton(const std::string& url, int annotation, int size, int x, int y);
    static void RemovePlusOneButton();
    // There is no cloud save on this side: both give false.
    static bool SaveUserDataToCloud() { return false; }
    static bool LoadUserDataFromCloud() { return false; }
    // Needs a picker module this build does not carry: an error line, and the callback is not called.
    static void ChoosePhotoAlbum(ImageCallback callback);
    static bool AlertPending();
    // Forgets the cached facts and pending callbacks (also done when the plugin changes).
    static void Reset();
};

// The same operations with the fixed answers of a build without a device.
class DummyExt {
public:
    static bool IsMusicPlaying() { return false; }
    static std::string GetCurrentLocaleID() { return "KR"; }
    static std::string GetBundleVersion() { return "1.0"; }
    static std::string GetBundleIdentifier() { return "com.quorvane.platform"; }
    static engine::Vec2 GetContentSize() { return {0, 0}; }
    static engine::Vec2 GetDeviceSize() { return {0, 0}; }
    static bool CanOpenURL(const std::string&) { return true; }
    static void OpenURL(const std::string&) {}
    static void OpenStore(const std::string&) {}
    static void OpenReviewPage(const std::string&) {}
    static bool IsCloudAvailable() { return false; }
    static std::string AdvertiserIdentifier() { return "empty"; }
    static std::string VendorIdentifier() { return "empty"; }
    static void SystemAlert(const std::string& title, const std::string& message, const std::string& positive,
                            const std::string& negative, std::function<void(bool)> callback);
    static void ShowAlert(const std::string&, const std::string&, const std::string&,
                          std::function<void(bool)>) {}
    static void ShowAlert(const std::string&, const std::string&, const std::string&, const std::string&,
                          std::function<void(bool)>) {}
    // Opens the address in the desktop's browser.
    static void ShowWebPage(const std::string& url);
    // An error line, then the callback with no picture.
    static void ChoosePhotoAlbum(ImageCallback callback);
    static bool HasCamera() { return true; }
    static void ShowShare(const std::string&, const std::string&) {}
    static void ShowShare(const std::string&, const std::string&, std::function<void(bool)>) {}
    static void TakePhoto(int, int, const std::string&, std::function<void(std::string)>) {}
    static void SelectAlbum(int, int, const std::string&, std::function<void(std::string)>) {}
    static void GrantPermission(const std::string&, std::function<void(int)>) {}
    static int HasPermission(const std::string&) { return 0; }
    static int GetBannerHeightInPixel(const std::string&) { return 60; }
    static float GetUsedMemoryByMegabytes() { return 0; }
    static void InitWebReloadManager() {}
    static float GetScreenDPI();  // the engine's screen DPI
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
    // Forwards to the plugin side, which carries no picker: see AndroidExt::ChoosePhotoAlbum.
    static void ChoosePhotoAlbum(ImageCallback callback);
    static bool HasCamera();
    static void ShowShare(const std::string& title, const std::string& message);
    static void ShowShare(const std::string& title, const std::string& message,
                          std::function<void(bool)> callback);
    static void ShowShare(const std::string& title, const std::string& message, const engine::Image& image,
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
