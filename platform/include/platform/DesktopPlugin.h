#pragma once
// The native side on a desktop: facts from the build, the environment, the data folder, /proc and SDL.
// Alerts: with an alert presenter installed (the framework draws an in-game dialog) an alert waits
// as the pending alert while the dialog shows, and the player's answer (or a test's) ends it.
// Without one, alerts are SDL message boxes where there is a display; headless they wait as the
// pending alert until someone answers it.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/NativePlugin.h"

namespace platform {

struct PendingAlert {
    std::string title;
    std::string message;
    std::string positive;
    std::string negative;
};

class DesktopPlugin final : public NativePlugin {
public:
    DesktopPlugin();
    ~DesktopPlugin() override;

    bool Init() override { return true; }
    void SetListener(std::shared_ptr<NativeInterfaceListener> listener) override;
    PixelSize DeviceSize() override;
    bool CanOpenURL(const std::string& url) override;
    bool OpenURL(const std::string& url) override;
    bool OpenStore(const std::string& appid) override;
    void ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                   const std::string& negative) override;
    void ShowShare(const std::string& title, const std::string& message) override;
    void TakePhoto(int width, int height, const std::string& fileName) override;
    void SelectAlbum(int width, int height, const std::string& fileName) override;
    void GrantPermission(const std::string& permission) override;
    int HasPermission(const std::string& permission) override;
    float UsedMemoryMegabytes() override;
    int MediaVolume() override { return 0; }
    void SetMediaVolume(int) override {}

    std::string PackageName() override;
    std::string VersionName() override;
    std::string LocaleCountry() override;
    std::string AdvertisingId() override;
    PixelSize ContentSize() override;
    DisplayMetrics Metrics() override;
    int CameraCount() override { return 0; }
    float TotalMemoryMegabytes() override;
    bool HasSystemFeature(const std::string&) override { return false; }
    bool IsMusicPlaying() override { return false; }
    int BannerHeightInPixel(const std::string& adSize) override;

    // True when the video subsystem runs on a real display (not the offscreen or dummy driver).
    bool HasDisplay();

    // Draws an alert inside the game, on the main thread (the caller's); the dialog answers it
    // with AnswerAlert. None: the message box or the headless wait.
    using AlertPresenter = std::function<void(const PendingAlert&)>;
    void SetAlertPresenter(AlertPresenter presenter);

    // --- the pending alert (safe from any thread)
    std::optional<PendingAlert> Pending() const;
    // Presses the button with that text; false when no alert waits.
    bool AnswerAlert(const std::string& button);
    bool CancelAlert();

    // Pieces with their own tests.
    static std::string CountryFromLocale(std::string_view locale);          // "de_DE.UTF-8" -> "DE"
    static float ResidentMegabytesFromStatus(std::string_view procStatus);  // VmRSS of /proc/self/status
    static std::string StoreAddress(const std::string& appid);  // market:// and package names -> https
    static bool IsOpenableUrl(std::string_view url);

private:
    bool EnsureVideo();
    std::shared_ptr<NativeInterfaceListener> Listener() const;

    mutable std::mutex mutex_;  // listener_, pending_, advertising id file
    std::shared_ptr<NativeInterfaceListener> listener_;
    std::optional<PendingAlert> pending_;
    AlertPresenter presenter_;
    bool videoTried_ = false;
    bool videoOk_ = false;
    bool videoOwned_ = false;  // this plugin started the video subsystem and stops it again
    bool display_ = false;
    bool dpiWarned_ = false;
};

}  // namespace platform
