/*
 * Gives the game static access to the Android device: display and locale facts, ids, permissions,
 * and the screens that take the player out of the game. Calls go to the platform plugin or to the
 * AndroidExt functions, with callbacks handed on. A few answers are cached per plugin generation,
 * so a method that reads the cache must call Plugin() first. Before leaving for another screen,
 * methods such as OpenURL name a recover point through the environment hooks; OpenURL and
 * OpenReviewPage withdraw it when nothing opened. Hooks come from SetEnvironment, and an unset one
 * is skipped.
 */
#include "Quorvane/NativeInterface.h"

#include <cmath>

#include "Quorvane/Debugger.h"
#include "Quorvane/TaskManager.h"
#include "Quorvane/Utils.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace Quorvane {
namespace {

// Answers kept from the current plugin. A new generation replaces the whole struct, so a field
// added here is reset without further code. Empty text and 0 mean not read yet; the metrics have
// no such spare value and need their own flag.
struct Cache {
    std::uint64_t generation = 0;
    std::string currentLocaleID;
    bool metricsRead = false;
    platform::DisplayMetrics metrics;
    float screenDPI = 0;
};
Cache c;  // main thread only
NativeEnvironment g_env;

// Returns the current plugin and drops the cache if the generation has moved since the last call.
// Code that reads c calls this first, even when it has no use for the plugin itself; otherwise it
// could return values of a former generation.
platform::NativePlugin& Plugin() {
    platform::NativePlugin& plugin = platform::NativePlugin::Current();
    if (c.generation != platform::NativePlugin::Generation()) {
        // The reset also zeroes the stored generation, so the new number goes in afterwards. In
        // the other order a non-zero generation would mismatch on each call and the cache would
        // never hold.
        c = Cache{};
        c.generation = platform::NativePlugin::Generation();
    }
    return plugin;
}

void RecoverPoint(const char* reason) {
    if (g_env.setRecoverPoint) g_env.setRecoverPoint(reason);
}

}  // namespace

void NativeInterface::SetEnvironment(NativeEnvironment env) { g_env = std::move(env); }

bool NativeInterface::IsMusicPlaying() { return Plugin().IsMusicPlaying(); }

std::string NativeInterface::GetCurrentLocaleID() {
    Plugin();
    // An empty answer is not remembered: the next call asks the device again.
    if (c.currentLocaleID.empty()) c.currentLocaleID = Native::AndroidExt::GetCurrentLocaleID();
    return c.currentLocaleID;
}

std::string NativeInterface::GetBundleVersion() { return Plugin().VersionName(); }
std::string NativeInterface::GetBundleIdentifier() { return Plugin().PackageName(); }

engine::Vec2 NativeInterface::GetContentSize() {
    auto size = Plugin().ContentSize();
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

engine::Vec2 NativeInterface::GetDeviceSize() {
    auto size = Plugin().DeviceSize();
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

bool NativeInterface::CanOpenURL(const std::string& url) { return Plugin().CanOpenURL(url); }

namespace {

// Nothing opened (no handler for the address on this machine): no departure, so the next return
// must not be taken for one.
void NothingOpened(const std::string& what) {
    engine::Log::Warning("nothing could open " + what);
    if (g_env.clearRecoverPoint) g_env.clearRecoverPoint();
}

}  // namespace

void NativeInterface::OpenURL(const std::string& url) {
    // Goes in before the open, so it already stands when the game loses the screen; NothingOpened
    // takes it back on failure.
    RecoverPoint("openurl");
    if (!Plugin().OpenURL(url)) NothingOpened(url);
}

void NativeInterface::OpenStore(const std::string& appid) { Plugin().OpenStore(appid); }

void NativeInterface::OpenReviewPage(const std::string& appid) {
    RecoverPoint("openReviewPage");
    if (!Plugin().OpenStore(appid)) NothingOpened("the store page of " + appid);
}

// The literal text "empty" is treated as no id. The install id then stands in, but without that
// hook the caller receives the word "empty" itself.
std::string NativeInterface::AdvertiserIdentifier() {
    std::string id = Native::AndroidExt::AdvertiserIdentifier();
    if (id == "empty" && g_env.installId) return g_env.installId();
    return id;
}

// Keeps one id for as long as the preference entry lives: the first call saves what it found, and
// later calls return that even if the advertiser id has changed since. ControlCenter lists the
// same key among those a message id may not name.
std::string NativeInterface::StaticAdvertiserIdentifier() {
    auto* prefs = engine::Preferences::Current();
    if (prefs && prefs->HasEntry("DeviceUniqueId")) return prefs->TextValue("DeviceUniqueId");
    std::string id = Native::AndroidExt::AdvertiserIdentifier();
    if (id == "empty") id = NewGuid() + "_GUID";
    // Without a store the caller still gets an id, but a generated one differs on the next call.
    if (!prefs) {
        engine::Log::Error(
            "NativeInterface.StaticAdvertiserIdentifier: no preference store, the id is not kept");
        return id;
    }
    prefs->StoreText("DeviceUniqueId", id);
    prefs->Save();
    return id;
}

// Reaches the same native alert as ShowAlert; only the recover point's reason differs.
void NativeInterface::SystemAlert(const std::string& title, const std::string& message,
                                  const std::string& positive, const std::string& negative,
                                  std::function<void(bool)> callback) {
    RecoverPoint("alert");
    Native::AndroidExt::ShowAlert(title, message, positive, negative, std::move(callback));
}

// Sets no recover point of its own because the longer form does.
void NativeInterface::ShowAlert(const std::string& title, const std::string& message,
                                const std::string& positive, std::function<void(bool)> callback) {
    ShowAlert(title, message, positive, "", std::move(callback));
}

void NativeInterface::ShowAlert(const std::string& title, const std::string& message,
                                const std::string& positive, const std::string& negative,
                                std::function<void(bool)> callback) {
    RecoverPoint("showalert");
    Native::AndroidExt::ShowAlert(title, message, positive, negative, std::move(callback));
}

bool NativeInterface::ShowWebPage(const std::string& url) {
    // The recover point marks a real departure: a page that did not open must not swallow the
    // next return's pause handling.
    if (!Plugin().OpenURL(url)) {
        engine::Log::Error("ShowWebPage could not open the page");
        return false;
    }
    RecoverPoint("webpage");
    return true;
}

void NativeInterface::ChoosePhotoAlbum(ImageCallback callback) {
    RecoverPoint("photoalbum");
    Native::AndroidExt::ChoosePhotoAlbum(std::move(callback));
}

bool NativeInterface::HasCamera() {
    int n = Plugin().CameraCount();
    engine::Log::Info("AndroidExt.Camera.getNumberOfCameras : " + std::to_string(n));
    return n > 0;
}

void NativeInterface::ShowShare(const std::string& title, const std::string& message) {
    RecoverPoint("showshare");
    Plugin().ShowShare(title, message);
}

void NativeInterface::ShowShare(const std::string& title, const std::string& message,
                                std::function<void(bool)> callback) {
    RecoverPoint("showshare");
    Native::AndroidExt::ShowShare(title, message, std::move(callback));
}

void NativeInterface::ShowShare(const std::string& title, const std::string& message,
                                const engine::Image& image, std::function<void(bool)> callback) {
    RecoverPoint("showshare");
    Native::AndroidExt::ShowShare(title, message, image, std::move(callback));
}

void NativeInterface::TakePhoto(int width, int height, const std::string& fileName,
                                std::function<void(std::string)> callback) {
    RecoverPoint("takephoto");
    Native::AndroidExt::TakePhoto(width, height, fileName, std::move(callback));
}

void NativeInterface::SelectAlbum(int width, int height, const std::string& fileName,
                                  std::function<void(std::string)> callback) {
    RecoverPoint("selectalbum");
    Native::AndroidExt::SelectAlbum(width, height, fileName, std::move(callback));
}

void NativeInterface::GrantPermission(const std::string& permission, std::function<void(int)> callback) {
    Native::AndroidExt::GrantPermission(permission, std::move(callback));
}

int NativeInterface::HasPermission(const std::string& permission) {
    return Native::AndroidExt::HasPermission(permission);
}

int NativeInterface::GetBannerHeightInPixel(const std::string& adSize) {
    Plugin();
    int pixels = platform::AdMobHelper::GetBannerHeightInPixel(adSize);
    Debugger::Log("NativeInterface.GetBannerHeightInPixel : " + adSize + " => " + std::to_string(pixels));
    return pixels;
}

float NativeInterface::GetUsedMemoryByMegabytes() { return Plugin().UsedMemoryMegabytes(); }

void NativeInterface::InitWebReloadManager() { Debugger::Log("AndroidExt.InitWebGLManager no implemented"); }

// Reads the metrics once per plugin generation. The reference points into the cache: the values
// behind it change when a later call finds a new generation, so a caller that wants to keep them
// must copy them.
const platform::DisplayMetrics& NativeInterface::DisplayMetrics() {
    auto& plugin = Plugin();
    if (!c.metricsRead) {
        c.metrics = plugin.Metrics();
        c.metricsRead = true;
    }
    return c.metrics;
}

float NativeInterface::GetScreenDPI() { return Plugin().Metrics().ydpi; }

float NativeInterface::ScreenDPI() {
    Plugin();
    // Zero doubles as not read yet, so a device that reports 0 is asked again on each call.
    if (c.screenDPI == 0) c.screenDPI = GetScreenDPI();
    return c.screenDPI;
}

// Judges by the physical diagonal: pixels over density give inches per side, and 6 inches or more
// is a tablet. 1600 x 2560 at 320 dpi is 5 x 8 inches, about 9.4 across: true. 1080 x 1920 at 480
// dpi is 2.25 x 4 inches, about 4.6: false.
bool NativeInterface::IsTablet(const platform::DisplayMetrics& m) {
    // A density of zero or less cannot give inches, so the device counts as no tablet.
    if (m.xdpi <= 0 || m.ydpi <= 0) return false;
    float w = static_cast<float>(m.widthPixels) / m.xdpi;
    float h = static_cast<float>(m.heightPixels) / m.ydpi;
    return std::sqrt(w * w + h * h) >= 6.0f;
}

bool NativeInterface::IsTablet() { return IsTablet(DisplayMetrics()); }

}  // namespace Quorvane
