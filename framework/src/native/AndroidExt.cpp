/*
 * Carries out native requests such as alerts, sharing, photos and permissions through the current
 * platform plugin, and brings the answers back to game callbacks. A request stores its callback in
 * a shared slot, gives the plugin a listener and then starts the native action. The listener only
 * posts to the main thread, where the slot is read and emptied. Slots belong to one plugin
 * generation and are dropped when the plugin changes. DummyExt gives fixed answers without using
 * the slots.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AlertDialog.h"

#include "Quorvane/Debugger.h"
#include "Quorvane/NativeInterface.h"
#include "Quorvane/NativeInterfaceManager.h"
#include "Quorvane/Platform.h"
#include "Quorvane/TaskManager.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/media/Window.h"

namespace Quorvane::Native {
namespace {

// Callbacks and cached values tied to one plugin. There is one slot for each kind of request, so a
// second share, photo, album or permission request replaces the waiting callback, while a second
// alert is refused.
struct Slots {
    std::uint64_t generation = 0;
    std::function<void(bool)> alertCallback;
    std::string positiveButton;
    std::function<void(bool)> showShareCallback;
    std::function<void(std::string)> takePhotoCallback;
    std::function<void(std::string)> selectAlbumCallback;
    std::function<void(int)> permissionGrantedCallback;
    std::string locale;
};
Slots s;  // main thread only

// Called on the main thread by every request: the task runner must exist (made on the main thread)
// before an answer from the plugin's thread posts to it.
platform::NativePlugin& Plugin() {
    TaskRunner::Instance();
    platform::NativePlugin& plugin = platform::NativePlugin::Current();
    // A different generation means the plugin was replaced. Callbacks waiting on the old one are
    // dropped uncalled, and the cached locale is forgotten, so that a stale alert cannot block new
    // ones.
    if (s.generation != platform::NativePlugin::Generation()) {
        s = Slots{};
        s.generation = platform::NativePlugin::Generation();
    }
    return plugin;
}

// Answers may come on the plugin's thread; the stored callbacks change game state, so they run on
// the main thread. A plugin that answers on the main thread still goes through the queue: one road.
void OnMain(std::function<void()> work) { TaskManager::ExecuteOnMainThread(std::move(work)); }

void AlertClicked(const std::string& text) {
    engine::Log::Info("alertButtonClickedEvent: " + text);
    // The slot is empty when the alert was already answered or the slots were reset, and a late
    // answer is then ignored.
    if (!s.alertCallback) return;
    // The button is known only by its label, so the plugin must send back exactly the text given
    // to ShowAlert.
    bool positive = text == s.positiveButton;
    // Cleared only after the callback returns: an alert asked for inside it is dropped.
    s.alertCallback(positive);
    s.alertCallback = nullptr;
}

void AlertCanceled() {
    engine::Log::Info("alertCanceledEvent");
    if (!s.alertCallback) return;
    // Cancelling reports false, the same as the negative button.
    s.alertCallback(false);
    s.alertCallback = nullptr;
}

}  // namespace

void AndroidExt::Reset() {
    s = Slots{};
    // Taking the current generation keeps the next Plugin call from clearing the slots once more.
    s.generation = platform::NativePlugin::Generation();
}

bool AndroidExt::AlertPending() {
    // Called for its side effect: it clears a callback left from a replaced plugin before the slot
    // is tested.
    Plugin();
    return static_cast<bool>(s.alertCallback);
}

std::string AndroidExt::GetCurrentLocaleID() {
    auto& plugin = Plugin();
    // Asked once and then cached until the plugin changes or Reset runs. An empty answer is not
    // kept, so the next call asks again.
    if (s.locale.empty()) s.locale = plugin.LocaleCountry();
    engine::Log::Info("Current Locale : " + s.locale);
    return s.locale;
}

std::string AndroidExt::AdvertiserIdentifier() {
    Plugin();
    auto info = platform::AdvertisingIdClient::getAdvertisingIdInfo();
    if (info.getId().empty()) {
        engine::Log::Warning("AndroidExt.AdvertiserIdentifier fail : " + info.error);
        // Callers get the word "empty" on failure, not an empty string, and must test for that.
        return "empty";
    }
    return info.getId();
}

void AndroidExt::ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                           const std::string& negative, std::function<void(bool)> callback) {
    // Comes before the test of the slot, since it may free a slot held for an earlier plugin.
    auto& plugin = Plugin();
    if (s.alertCallback) {
        engine::Log::Info("alertCallBack is not null!! 2nd call is ignored..");
        return;
    }
    // Without a callback the slot stays free, but the alert still shows.
    s.alertCallback = callback ? std::move(callback) : [](bool) {};
    s.positiveButton = positive;
    auto listener = std::make_shared<NativeInterfaceManager>();
    // The text is copied into the posted work, because the reference need not outlive the plugin's
    // call. The slots are touched only once that work runs on the main thread.
    listener->onAlertButtonClicked = [](const std::string& text) { OnMain([text] { AlertClicked(text); }); };
    listener->onAlertButtonCanceled = [] { OnMain(AlertCanceled); };
    plugin.SetListener(listener);
    // On the desktop the alert is a dialog in the game, answered with the pointer.
    if (auto* desk = dynamic_cast<platform::DesktopPlugin*>(&plugin)) DrawAlertsInGame(*desk);
    // Comes last, so the listener and the presenter are in place even if the plugin answers or
    // draws at once.
    plugin.ShowAlert(title, message, positive, negative);
}

void AndroidExt::ShowShare(const std::string& title, const std::string& message,
                           std::function<void(bool)> callback) {
    auto& plugin = Plugin();
    s.showShareCallback = std::move(callback);
    auto listener = std::make_shared<NativeInterfaceManager>();
    listener->onShareClosed = [](bool canceled) {
        OnMain([canceled] {
            engine::Log::Info("shareClosedEvent");
            // The exchange empties the slot before the callback runs, so the callback may start
            // another share without its new callback being wiped. Here true means cancelled,
            // whereas for an alert true means the positive button.
            if (auto cb = std::exchange(s.showShareCallback, nullptr)) cb(canceled);
        });
    };
    plugin.SetListener(listener);
    plugin.ShowShare(title, message);
}

namespace {

// The picture as "shot.png" of the data folder: written under an exclusive temporary name, then
// renamed over the old one, so a half-written or planted file is never what goes out.
std::string WriteShot(const engine::Image& image) {
    namespace fs = std::filesystem;
    const fs::path dir = engine::Paths::DataDir();
    const fs::path path = dir / "shot.png";
    // mkstemp needs the name to end in six X characters and writes the chosen name back into tmp.
    // The file lies in the same folder as the target, so the rename stays within one file system
    // and replaces the old picture in one step.
    std::string tmp = (dir / "shot.png.XXXXXX").string();
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        engine::Log::Error("AndroidExt.ShowShare: no temporary file for the picture");
        return {};
    }
    ::close(fd);
    std::error_code ec;
    if (image.SavePng(tmp)) {
        fs::rename(tmp, path, ec);
        if (!ec) return path.string();
        engine::Log::Error("AndroidExt.ShowShare: the picture could not be put in place: " + ec.message());
    }
    // Reached when saving or renaming failed; the temporary file is removed and the empty result
    // tells the caller there is no picture.
    fs::remove(tmp, ec);
    return {};
}

void ShareImage(const std::string& title, const std::string& message, const engine::Image& image) {
    const std::string path = WriteShot(image);
    platform::Intent intent;
    intent.action = platform::Intent::ACTION_SEND;
    intent.type = "image/*";
    intent.putExtra(platform::Intent::EXTRA_SUBJECT, title)
        .putExtra(platform::Intent::EXTRA_TITLE, title)
        .putExtra(platform::Intent::EXTRA_TEXT, message);
    std::error_code ec;
    // If the picture could not be written, the intent still goes out with the title and text
    // alone.
    if (!path.empty() && std::filesystem::exists(path, ec))
        intent.putExtra(platform::Intent::EXTRA_STREAM, platform::Uri::fromFile(path));
    Plugin().StartActivity(intent);
}

}  // namespace

void AndroidExt::ShowShare(const std::string& title, const std::string& message, const engine::Image& image,
                           std::function<void(bool)> callback) {
    const std::string key = "android.permission.WRITE_EXTERNAL_STORAGE";
    Debugger::Log("AndroidExt.HasImageSharePermission : permissionKey - " + key);
    // The permission answer may arrive after the caller's image is gone, so the lambda owns a
    // copy. The shared pointer lets copies of the lambda share that one picture.
    auto picture = std::make_shared<const engine::Image>(image);
    auto share = [title, message, picture, callback = std::move(callback)](bool allowed) {
        if (allowed)
            ShareImage(title, message, *picture);
        else
            ShowShare(title, message, callback);
    };
    // 2 means the permission is held and the picture goes out at once; 1 means the player must be
    // asked first, and only an answer of 2 allows the picture. Any other value falls back to
    // sharing text only.
    switch (HasPermission(key)) {
        case 2: share(true); break;
        // The answer arrives later on the main thread; nothing waits for it here.
        case 1: GrantPermission(key, [share](int status) { share(status == 2); }); break;
        default: share(false); break;
    }
}

void AndroidExt::TakePhoto(int width, int height, const std::string& fileName,
                           std::function<void(std::string)> callback) {
    auto& plugin = Plugin();
    // Stored before the plugin is started, so that even an immediate answer finds it.
    s.takePhotoCallback = std::move(callback);
    auto listener = std::make_shared<NativeInterfaceManager>();
    listener->onTakePhotoSucceeded = [](const std::string& path) {
        OnMain([path] {
            engine::Log::Info("takePhotoSucceededEvent: " + path);
            if (auto cb = std::exchange(s.takePhotoCallback, nullptr)) cb(path);
        });
    };
    // A cancelled pick only writes its line; the callback stays for the next answer.
    listener->onTakePhotoCanceled = [] { OnMain([] { engine::Log::Info("takePhotoCanceledEvent: "); }); };
    plugin.SetListener(listener);
    plugin.TakePhoto(width, height, fileName);
}

void AndroidExt::SelectAlbum(int width, int height, const std::string& fileName,
                             std::function<void(std::string)> callback) {
    auto& plugin = Plugin();
    s.selectAlbumCallback = std::move(callback);
    auto listener = std::make_shared<NativeInterfaceManager>();
    listener->onSelectAlbumSucceeded = [](const std::string& path) {
        OnMain([path] {
            engine::Log::Info("selectAlbumSucceededEvent: " + path);
            if (auto cb = std::exchange(s.selectAlbumCallback, nullptr)) cb(path);
        });
    };
    listener->onSelectAlbumCanceled = [] { OnMain([] { engine::Log::Info("selectAlbumCanceledEvent: "); }); };
    plugin.SetListener(listener);
    plugin.SelectAlbum(width, height, fileName);
}

void AndroidExt::GrantPermission(const std::string& permission, std::function<void(int)> callback) {
    auto& plugin = Plugin();
    Debugger::Log("AndroidExt.GrantPermission : " + permission);
    s.permissionGrantedCallback = std::move(callback);
    auto listener = std::make_shared<NativeInterfaceManager>();
    listener->onPermissionGranted = [](int status) {
        OnMain([status] {
            Debugger::Log("AndroidExt.PermissionRequestCallback : permissionGranted - " +
                          std::to_string(status));
            // The status is passed on as the plugin gave it. The slot is emptied first, so the
            // callback can ask for another permission straight away.
            if (auto cb = std::exchange(s.permissionGrantedCallback, nullptr)) cb(status);
        });
    };
    plugin.SetListener(listener);
    plugin.GrantPermission(permission);
}

int AndroidExt::HasPermission(const std::string& permission) {
    Debugger::Log("AndroidExt.HasPermission: " + permission);
    return Plugin().HasPermission(permission);
}

bool AndroidExt::HasSystemFeature(const std::string& feature) {
    bool result = Plugin().HasSystemFeature(feature);
    engine::Log::Info("AndroidExt.hasSystemFeature for " + feature + " returned " +
                      (result ? "True" : "False"));
    return result;
}

void AndroidExt::MakePlusOneButton(const std::string& url, int annotation, int size, int x, int y) {
    Plugin().MakePlusOneButton(url, annotation, size, x, y);
}

void AndroidExt::RemovePlusOneButton() { Plugin().RemovePlusOneButton(); }

void AndroidExt::ChoosePhotoAlbum(ImageCallback /*callback*/) {
    engine::Log::Error("ChoosePhotoAlbum need Etcetera Module Installed");
}

int AndroidExt::GetMediaVolume() { return Plugin().MediaVolume(); }
void AndroidExt::SetMediaVolume(int volume) { Plugin().SetMediaVolume(volume); }

// ---------------------------------------------------------------- fixed answers

void DummyExt::SystemAlert(const std::string&, const std::string&, const std::string&, const std::string&,
                           std::function<void(bool)>) {
    engine::Log::Error("DummyExt.SystemAlert Fail : Not Impl.");
}

// Goes to the plugin directly: no answer is awaited, so neither the slots nor their generation
// check is involved.
void DummyExt::ShowWebPage(const std::string& url) { platform::NativePlugin::Current().OpenURL(url); }

void DummyExt::ChoosePhotoAlbum(ImageCallback callback) {
    engine::Log::Error("ChoosePhotoAlbum is not implemented here");
    // The caller is answered with a null image pointer, so the callback has to test it.
    Platform::SafeCallback(callback, std::shared_ptr<engine::Image>());
}

float DummyExt::GetScreenDPI() { return engine::Screen::dpi(); }

}  // namespace Quorvane::Native
