#pragma once
// The first component of the framework object: the app's settings and run-time state, and the
// framework's reaction to pause, resume and quit.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace Quorvane {

// The app's settings, as the framework object's template gives them; PlatformContext carries them.
struct PlatformSettings {
    enum class StoreType {
        AppleStore = 0,
        GoogleStore = 1,
        Tstore = 2,
        OllehStore = 3,
        AmazonStore = 4,
        BlackBerryStore = 5,
        MacAppStore = 6,
        MetroStore = 7,
        WP8Store = 8,
        FacebookStore = 9,
    };

    std::string pubID;
    std::string appID = "tarnwhistle";
    std::string appDisplayName = "Tarnwhistle";
    std::string revision = "0";
    std::string sharedRevision = "0";
    StoreType storeType = StoreType::GoogleStore;
};

class PlatformContext : public engine::Component, public PlatformSettings {
public:
    using Settings = PlatformSettings;

    PlatformContext() = default;
    explicit PlatformContext(const Settings& s) : PlatformSettings(s) {}

    // Run-time state. The recover point counts as set whenever it holds a value, also an empty one.
    bool isFirstRun = false;
    std::optional<std::string> recoverPoint;
    std::int64_t lastPlayed = 0;  // seconds since the epoch, UTC
    std::int64_t installed = 0;

    // The start-up banner of the device log.
    std::string Banner() const;

    void OnCreate() override;
    void OnPauseChange(bool paused) override;
    void OnShutdown() override;

    // Stored dates: one fixed form written, any readable form read (unreadable counts as absent).
    static std::optional<std::int64_t> ReadStoredDate(const std::string& key);
    static void WriteStoredDate(const std::string& key, std::int64_t epochSeconds);

    // The touch-echo line for this frame's pointer ("EI] Began (320,568)"), or none when no touch is
    // down; `wasHeld` carries the pointer's state from frame to frame.
    static std::optional<std::string> EchoLine(bool& wasHeld);

private:
    engine::Routine SampleFrameRate();
    engine::Routine EchoInput();
};

}  // namespace Quorvane
