/*
 * Turns ad types and unit states into text, reads ad types back from text, and supplies the base
 * behaviour of banner, interstitial and video units. The base operations only assert, so a
 * concrete unit has to override each one it is asked to perform. Callers get units from the Create
 * functions, which return an AdMob object through a pointer to its base class. The configuration
 * loader depends on the parsing here to accept or refuse an ad type.
 */
#include "Quorvane/Promotion/AdUnits.h"

#include <charconv>

#include "Quorvane/Debugger.h"
#include "Quorvane/Promotion/AdMobUnits.h"

namespace Quorvane::Promotion {

const char* AdTypeName(AdType type) {
    switch (type) {
        case AdType::INTERSTITIAL: return "INTERSTITIAL";
        case AdType::BANNER: return "BANNER";
        case AdType::VIDEO: return "VIDEO";
        case AdType::NONE: break;
    }
    // Reached by NONE and by a value outside the enum, so the result is a valid string in both
    // cases.
    return "NONE";
}

// Accepts an exact, case-sensitive name or a decimal number from 0 to 3. Names are compared
// through AdTypeName, so both directions share one spelling; a new type must be added to this list
// and to the range below.
std::optional<AdType> ParseAdType(const std::string& text) {
    for (AdType t : {AdType::NONE, AdType::INTERSTITIAL, AdType::BANNER, AdType::VIDEO})
        if (text == AdTypeName(t)) return t;
    int value = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "2" passes, while "2x" stops early and is refused. Empty
    // text and a number too large for int set ec, and "-1" or "4" fails the range test.
    if (ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= 3)
        return static_cast<AdType>(value);
    return std::nullopt;
}

const char* UnitStatusName(UnitStatus status) {
    switch (status) {
        case UnitStatus::None: return "None";
        case UnitStatus::Init: return "Init";
        case UnitStatus::Loading: return "Loading";
        case UnitStatus::Loaded: return "Loaded";
        case UnitStatus::Show: return "Show";
    }
    // Kept outside the switch, with no default case, so a compiler can warn when a new status has
    // no name.
    return "None";
}

// ---------------------------------------------------------------- base operations

void Banner::Initialize() {
    // The base versions exist so that a missing override is reported by name at run time. Those
    // with a result return 0 or false after the assertion, which reads as not loaded, not visible
    // or not available if execution goes on.
    Debugger::Assert(false, "Quorvane.Promotion.Banner.Initialize(). You have to override this method.");
}
void Banner::Load(BoolCallback) {
    Debugger::Assert(false, "Quorvane.Promotion.Banner.Load(). You have to override this method");
}
int Banner::GetBannerHeightInPixel() {
    Debugger::Assert(false,
                     "Quorvane.Promotion.Banner.GetBannerHeightInPixel(). You have to override this method");
    return 0;
}
void Banner::Show() {
    Debugger::Assert(false, "Quorvane.Promotion.Banner.Show(). You have to override this method");
}
void Banner::Destroy() {
    Debugger::Assert(false, "Quorvane.Promotion.Banner.Destroy(). You have to override this method");
}
void Banner::Hide() {
    Debugger::Assert(false, "Quorvane.Promotion.Banner.Hide(). You have to override this method");
}
bool Banner::IsVisibleImpl() {
    Debugger::Assert(false, "Quorvane.Promotion.Banner.IsVisible(). You have to override this method");
    return false;
}
bool Banner::IsLoadableImpl() {
    Debugger::Assert(false, "Quorvane.Promotion.Banner.IsLoadable(). You have to override this method");
    return false;
}
bool Banner::IsLoadedImpl() {
    Debugger::Assert(false, "Quorvane.Promotion.Banner.IsLoaded(). You have to override this method");
    return false;
}

bool Interstitial::IsLoadedImpl() {
    Debugger::Assert(false,
                     "Quorvane.Promotion.Interstitial.IsLoadedImpl(). You have to override this method.");
    return false;
}
bool Interstitial::IsLoadableImpl() {
    Debugger::Assert(false,
                     "Quorvane.Promotion.Interstitial.IsLoadableImpl(). You have to override this method.");
    return false;
}
void Interstitial::Initialize() {
    Debugger::Assert(false, "Quorvane.Promotion.Interstitial.Initialize(). You have to override this method");
}
void Interstitial::Load(BoolCallback) {
    Debugger::Assert(false, "Quorvane.Promotion.Interstitial.Load(). You have to override this method");
}
void Interstitial::Show(const std::string&, std::function<void()>, BoolCallback) {
    Debugger::Assert(false, "Quorvane.Promotion.Interstitial.Show(). You have to override this method");
}
void Interstitial::Destroy() {
    Debugger::Assert(false, "Quorvane.Promotion.Interstitial.Destroy(). You have to override this metdho");
}

void Video::Destroy() {
    Debugger::Assert(false, "Quorvane.Promotion.Video.Destroy(). You have to override this method.");
}
bool Video::IsLoadedImpl() {
    Debugger::Assert(false, "Quorvane.Promotion.Video.IsLoaded(). You have to override this method.");
    return false;
}
bool Video::IsLoadableImpl() {
    Debugger::Assert(false, "Quorvane.Promotion.Video.IsLoadable(). You have to override this method");
    return false;
}
void Video::Initialize() {
    Debugger::Assert(false, "Quorvane.Promotion.Video.Initialize(). You have to override this method.");
}
void Video::Load(BoolCallback) {
    Debugger::Assert(false, "Quorvane.Promotion.Video.Load(). You have to override this method.");
}
void Video::Show(const std::string&, BoolCallback) {
    Debugger::Assert(false, "Quorvane.Promotion.Video.Show(). You have to override this method.");
}
bool Video::IsAvailableImpl() {
    Debugger::Assert(false, "Quorvane.Promotion.Video.IsAvailable(). You have to override this method.");
    return false;
}

// ---------------------------------------------------------------- factories

std::shared_ptr<Banner> Banner::Create(const std::string& network, const std::string& key,
                                       bool bannerOnBottom) {
    // The network name does not choose the class: an AdMob banner is built for any value, and the
    // name is handed to its constructor.
    auto unit = std::make_shared<AdMobBannerImpl>(network, bannerOnBottom, key);
    Debugger::Assert(unit != nullptr, "Banner.Create Fail : UnknownType " + network);
    // Each banner gets its own listener object, so callbacks set on one unit do not reach another.
    unit->admanagerCallback = std::make_shared<AdManagerCallbackListener>();
    unit->bannerOnBottom = bannerOnBottom;
    Debugger::Log("AdMobBannerImpl] Banner.Create");
    return unit;
}

std::shared_ptr<Interstitial> Interstitial::Create(const std::string& network, const std::string& key,
                                                   const PlacementIds& placementIds) {
    // Here the network name appears only in the assertion text; the unit itself is built from the
    // key and the placement ids.
    auto unit = std::make_shared<AdMobInterstitialImpl>(key, placementIds);
    Debugger::Assert(unit != nullptr, "Interstitial.Create Fail : UnknownType " + network);
    unit->admanagerCallback = std::make_shared<AdManagerCallbackListener>();
    return unit;
}

std::shared_ptr<Video> Video::Create(const std::string& network, const std::string& key,
                                     const PlacementIds& placementIds) {
    auto unit = std::make_shared<AdMobVideoImpl>(network, key, placementIds);
    Debugger::Assert(unit != nullptr, "Video.Create Fail : UnknownType " + network);
    // The key serves twice, as a constructor argument and as the zone id of the unit.
    unit->zoneId = key;
    Debugger::Log(network + ":" + key + "] Video.Create Done");
    return unit;
}

}  // namespace Quorvane::Promotion
