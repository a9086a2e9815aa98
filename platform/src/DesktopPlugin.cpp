/*
 * Answers the game's native calls on a desktop through SDL, the environment and /proc. Screen
 * facts go through EnsureVideo, which brings up SDL's video once and remembers the outcome. Alerts
 * go to a presenter if one is set, wait for AnswerAlert or CancelAlert if there is no display, and
 * otherwise open a blocking SDL box; the result reaches the listener in each case. Sharing, photos
 * and albums report a cancel at once. mutex_ guards the listener, the presenter, the waiting alert
 * and the id file, and is released before the listener or presenter is called.
 */
#include "platform/DesktopPlugin.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Ids.h"
#include "engine/Log.h"
#include "engine/Paths.h"

namespace platform {
namespace {

constexpr const char* kAdvertisingIdFile = "advertising_id";

// Checks the shape alone: 36 characters, dashes at 8, 13, 18 and 23, hex digits of either case
// elsewhere.
bool IsUuidText(const std::string& s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

}  // namespace

DesktopPlugin::DesktopPlugin() = default;

DesktopPlugin::~DesktopPlugin() {
    // Shut down only if this object started it; a video subsystem that was already running belongs
    // to someone else.
    if (videoOwned_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void DesktopPlugin::SetListener(std::shared_ptr<NativeInterfaceListener> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// Returns a copy of the pointer, so the listener stays alive during a callback made without the
// lock, even if SetListener replaces it.
std::shared_ptr<NativeInterfaceListener> DesktopPlugin::Listener() const {
    std::lock_guard lock(mutex_);
    return listener_;
}

// ---------------------------------------------------------------- video and display facts

bool DesktopPlugin::EnsureVideo() {
    // One attempt per object: a failure is remembered too, so the warning appears once and later
    // calls return false.
    if (videoTried_) return videoOk_;
    videoTried_ = true;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        videoOk_ = true;
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        videoOk_ = videoOwned_ = true;
    } else {
        engine::Log::Warning(std::string("DesktopPlugin: no video subsystem, screen facts are 0: ") +
                             SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    // The offscreen and dummy drivers work without a screen. Video then counts as up, and sizes
    // can still be asked for, but no page or message box is opened.
    display_ = name != "offscreen" && name != "dummy" && SDL_GetNumVideoDisplays() > 0;
    return true;
}

bool DesktopPlugin::HasDisplay() { return EnsureVideo() && display_; }

PixelSize DesktopPlugin::DeviceSize() {
    if (!EnsureVideo()) return {};
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) {
        engine::Log::Warning(std::string("DesktopPlugin.DeviceSize: ") + SDL_GetError());
        return {};
    }
    return {mode.w, mode.h};
}

// Differs from DeviceSize by leaving out what the desktop reserves, such as panels and docks.
PixelSize DesktopPlugin::ContentSize() {
    if (!EnsureVideo()) return {};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        engine::Log::Warning(std::string("DesktopPlugin.ContentSize: ") + SDL_GetError());
        return {};
    }
    return {usable.w, usable.h};
}

DisplayMetrics DesktopPlugin::Metrics() {
    DisplayMetrics m;
    PixelSize size = DeviceSize();
    m.widthPixels = size.width;
    m.heightPixels = size.height;
    // DeviceSize gives an empty size both without video and on a failed query; DPI is worth asking
    // for only in the second case.
    if (!videoOk_) return m;
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) != 0) {
        // Metrics runs again for each banner height, so the warning is limited to one. The pixel
        // sizes are still returned.
        if (!dpiWarned_)
            engine::Log::Warning(std::string("DesktopPlugin: display DPI unknown: ") + SDL_GetError());
        dpiWarned_ = true;
        return m;
    }
    m.xdpi = hdpi;
    m.ydpi = vdpi;
    m.density = vdpi / 160.0f;  // Android's density is relative to 160 dpi
    return m;
}

// ---------------------------------------------------------------- pages

bool DesktopPlugin::IsOpenableUrl(std::string_view url) {
    // scheme ":" rest, no blanks or control characters (the text goes to the desktop's URL handler).
    auto colon = url.find(':');
    // Needs text on both sides of the colon: "mailto:x" passes, while ":x" and "mailto:" fail.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    // Read as unsigned, so UTF-8 bytes from 128 up pass; as signed chars they would be negative
    // and count as blanks.
    for (unsigned char c : url)
        if (c <= 32 || c == 127) return false;
    return true;
}

// Judges the form only. OpenURL can still return false for the same text, for instance without a
// display.
bool DesktopPlugin::CanOpenURL(const std::string& url) { return IsOpenableUrl(url); }

bool DesktopPlugin::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        engine::Log::Warning("DesktopPlugin.OpenURL refused a malformed address");
        return false;
    }
    if (!HasDisplay()) {
        engine::Log::Info("DesktopPlugin.OpenURL: no display, not opened: " + url);
        return false;
    }
    // SDL starts the desktop's URL handler directly, never through a shell.
    if (SDL_OpenURL(url.c_str()) != 0) {
        engine::Log::Warning(std::string("DesktopPlugin.OpenURL failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

std::string DesktopPlugin::StoreAddress(const std::string& appid) {
    const std::string details = "market://details?id=";
    const std::string search = "market://search?";
    // rfind with position 0 is a starts-with test. Both market forms must be tested before the
    // "://" check below, which they would also match and so come back unchanged. A bare id such as
    // "com.example.game" reaches the last line.
    if (appid.rfind(details, 0) == 0)
        return "https://play.google.com/store/apps/details?id=" + appid.substr(details.size());
    if (appid.rfind(search, 0) == 0)
        return "https://play.google.com/store/search?" + appid.substr(search.size());
    if (appid.find("://") != std::string::npos) return appid;
    return "https://play.google.com/store/apps/details?id=" + appid;
}

bool DesktopPlugin::OpenStore(const std::string& appid) {
    if (appid.empty()) return false;
    return OpenURL(StoreAddress(appid));
}

// ---------------------------------------------------------------- dialogs

void DesktopPlugin::ShowAlert(const std::string& title, const std::string& message,
                              const std::string& positive, const std::string& negative) {
    // Taken before the box opens: SDL's box blocks, and its answer goes to the listener of this
    // moment. On the other two routes the listener is read when the answer comes.
    auto listener = Listener();
    AlertPresenter presenter;
    {
        std::lock_guard lock(mutex_);
        presenter = presenter_;
        // Stored before the presenter runs, so that it can answer from inside its own call;
        // AnswerAlert returns false when nothing is pending.
        if (presenter) pending_ = PendingAlert{title, message, positive, negative};
    }
    if (presenter) {
        presenter(PendingAlert{title, message, positive, negative});
        return;
    }
    if (!HasDisplay()) {
        std::lock_guard lock(mutex_);
        if (pending_) engine::Log::Info("DesktopPlugin.ShowAlert: replaces the unanswered alert");
        // One alert can wait at a time. The replaced one gets neither a click nor a cancel.
        pending_ = PendingAlert{title, message, positive, negative};
        engine::Log::Info("DesktopPlugin.ShowAlert (no display, waiting for an answer): " + title);
        return;
    }
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, positive.c_str()};
    // An empty negative text gives a box with one button. The ids 0 and 1 are what pressed is
    // compared with below.
    if (!negative.empty()) buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, negative.c_str()};
    SDL_MessageBoxData box{
        SDL_MESSAGEBOX_INFORMATION, nullptr, title.c_str(), message.c_str(), count, buttons, nullptr};
    // Stays -1 when the box is closed without a button, and a box that fails to open is treated
    // the same way, so the listener hears a cancel.
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        engine::Log::Warning(std::string("DesktopPlugin.ShowAlert failed: ") + SDL_GetError());
        pressed = -1;
    }
    if (!listener) return;
    if (pressed == 0)
        listener->alertButtonClicked(positive);
    else if (pressed == 1)
        listener->alertButtonClicked(negative);
    else
        listener->alertButtonCanceled();
}

void DesktopPlugin::SetAlertPresenter(AlertPresenter presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = std::move(presenter);
}

std::optional<PendingAlert> DesktopPlugin::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

// Returns false when no alert is waiting, so a second answer to the same alert has no effect. The
// button text is passed on as given, without comparing it with the alert's own buttons.
bool DesktopPlugin::AnswerAlert(const std::string& button) {
    std::shared_ptr<NativeInterfaceListener> listener;
    {
        std::lock_guard lock(mutex_);
        if (!pending_) return false;
        // Cleared before the callback, so a listener that shows the next alert from there does not
        // have it wiped.
        pending_.reset();
        listener = listener_;
    }
    if (listener) listener->alertButtonClicked(button);
    return true;
}

bool DesktopPlugin::CancelAlert() {
    std::shared_ptr<NativeInterfaceListener> listener;
    {
        std::lock_guard lock(mutex_);
        if (!pending_) return false;
        pending_.reset();
        listener = listener_;
    }
    if (listener) listener->alertButtonCanceled();
    return true;
}

void DesktopPlugin::ShowShare(const std::string& title, const std::string&) {
    // No share sheet on the desktop: the sheet closes at once, cancelled.
    engine::Log::Info("DesktopPlugin.ShowShare: no share sheet here: " + title);
    // The listener is called before ShowShare returns, so a caller must have its state ready
    // beforehand. TakePhoto, SelectAlbum and GrantPermission do the same.
    if (auto l = Listener()) l->showShareClosed(true);
}

void DesktopPlugin::TakePhoto(int, int, const std::string&) {
    engine::Log::Info("DesktopPlugin.TakePhoto: no camera here");
    if (auto l = Listener()) l->takePhotoCanceled();
}

void DesktopPlugin::SelectAlbum(int, int, const std::string&) {
    engine::Log::Info("DesktopPlugin.SelectAlbum: no photo album here");
    if (auto l = Listener()) l->selectAlbumCanceled();
}

// A desktop app holds every permission it can ask for.
void DesktopPlugin::GrantPermission(const std::string&) {
    if (auto l = Listener()) l->OnPermissionGranted(2);
}
// The same value that GrantPermission reports; keep the two in step.
int DesktopPlugin::HasPermission(const std::string&) { return 2; }

// ---------------------------------------------------------------- facts

std::string DesktopPlugin::PackageName() { return TW_PACKAGE_NAME; }
std::string DesktopPlugin::VersionName() { return TW_PACKAGE_VERSION; }

// "de_AT.UTF-8" is cut to "de_AT" and gives "AT". "C.UTF-8" has no territory and "es_419" has none
// of two letters, so both give an empty string.
std::string DesktopPlugin::CountryFromLocale(std::string_view locale) {
    // language[_TERRITORY][.codeset][@modifier]
    auto cut = locale.find_first_of(".@");
    if (cut != std::string_view::npos) locale = locale.substr(0, cut);
    auto underscore = locale.rfind('_');
    if (underscore == std::string_view::npos) return "";
    std::string_view territory = locale.substr(underscore + 1);
    if (territory.size() != 2 || !std::isalpha(static_cast<unsigned char>(territory[0])) ||
        !std::isalpha(static_cast<unsigned char>(territory[1])))
        return "";
    std::string out(territory);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string DesktopPlugin::LocaleCountry() {
    // LC_ALL wins over LANG, as for every other program.
    for (const char* name : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is not empty decides, even if it names no country: LC_ALL=C with
        // LANG=de_DE gives an empty string.
        if (value && *value) return CountryFromLocale(value);
    }
    return "";
}

std::string DesktopPlugin::AdvertisingId() {
    // Held over both the read and the write, so two threads on a first call cannot create two
    // different ids.
    std::lock_guard lock(mutex_);
    const std::filesystem::path file = std::filesystem::path(engine::Paths::DataDir()) / kAdvertisingIdFile;
    {
        std::ifstream in(file);
        std::string id;
        // A file that is missing, or whose first line is not a UUID, leads to a new id that
        // overwrites it.
        if (in && std::getline(in, id) && IsUuidText(id)) return id;
    }
    std::string id = engine::RandomUuid();
    std::ofstream out(file, std::ios::trunc);
    out << id << '\n';
    // Closing flushes the buffer, so a failed write, such as on a full disk, shows in the test
    // that follows.
    out.close();
    if (!out) {
        engine::Log::Warning("DesktopPlugin.AdvertisingId: cannot keep the id in " + file.string());
        // An id that could not be kept would change on the next call, so none is given.
        return "";
    }
    return id;
}

float DesktopPlugin::ResidentMegabytesFromStatus(std::string_view status) {
    auto at = status.find("VmRSS:");
    if (at == std::string_view::npos) return 0;
    // The 6 is the length of "VmRSS:". A line holding "204800 kB" gives 200 megabytes. If the last
    // line has no newline, substr stops at the end of the text.
    std::istringstream line(std::string(status.substr(at + 6, status.find('\n', at) - at - 6)));
    double kb = 0;
    std::string unit;
    if (!(line >> kb >> unit) || unit != "kB" || kb < 0) return 0;
    return static_cast<float>(kb / 1024.0);
}

// SDL reports megabytes for the whole machine, whereas UsedMemoryMegabytes covers this process
// alone.
float DesktopPlugin::TotalMemoryMegabytes() { return static_cast<float>(SDL_GetSystemRAM()); }

float DesktopPlugin::UsedMemoryMegabytes() {
    std::ifstream in("/proc/self/status");
    std::stringstream text;
    text << in.rdbuf();
    // Reading through rdbuf does not touch the state of in, so it tells here whether the file
    // could be opened.
    float mb = in ? ResidentMegabytesFromStatus(text.str()) : 0.0f;
    if (mb <= 0) engine::Log::Warning("DesktopPlugin.UsedMemoryMegabytes: /proc/self/status has no VmRSS");
    return mb;
}

int DesktopPlugin::BannerHeightInPixel(const std::string& adSize) {
    // The ad SDK's sizes in dp, scaled by the display density (1 when unknown).
    int dp = adSize == "LARGE_BANNER"       ? 100
             : adSize == "MEDIUM_RECTANGLE" ? 250
             : adSize == "LEADERBOARD"      ? 90
                                            : 50;
    float density = Metrics().density;
    if (density <= 0) density = 1;
    // Adding 0.5 before the cut rounds to the nearest pixel: 50 dp at density 1.25 is 62.5 and
    // becomes 63. Unknown size names use 50 dp.
    return static_cast<int>(dp * density + 0.5f);
}

// ---------------------------------------------------------------- the process-wide plugin

namespace {
// Guards the two pointers below; generation is atomic and is read without it.
std::mutex currentMutex;
// Not owned, so a plugin that is set must live until it is replaced and its references are out of
// use.
NativePlugin* currentPlugin = nullptr;
std::unique_ptr<DesktopPlugin> builtIn;
std::atomic<std::uint64_t> generation{1};
}  // namespace

NativePlugin& NativePlugin::Current() {
    std::lock_guard lock(currentMutex);
    if (currentPlugin) return *currentPlugin;
    // Built on first need and then kept, so the built-in plugin has its listener and waiting alert
    // again after another plugin was current.
    if (!builtIn) builtIn = std::make_unique<DesktopPlugin>();
    return *builtIn;
}

void NativePlugin::SetCurrent(NativePlugin* plugin) {
    std::lock_guard lock(currentMutex);
    currentPlugin = plugin;
    // Raised after the pointer changes and under the same lock, so whoever sees the new number and
    // then calls Current does not get the old plugin. Setting the same plugin again raises it too.
    generation.fetch_add(1);
}

std::uint64_t NativePlugin::Generation() { return generation.load(); }

}  // namespace platform
