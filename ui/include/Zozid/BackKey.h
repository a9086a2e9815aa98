#pragma once
// The device back key as the screens see it. The page manager routes one release per frame to the
// one screen that owns it (the popup on top when it is not animating, else the current page when no
// page change runs); that screen's OnBackKey runs. A release is handled at most once, so a popup
// that closes on it does not let the page below act on the same release.
#include <cstdint>
#include <functional>

namespace Zozid {

class BackKey {
public:
    // True in a frame in which the back key was released. The engine's input unless replaced
    // (tests and tools feed their own).
    static bool Released();
    static void SetSource(std::function<bool()> source);

    // Takes this frame's release for one handler; false when it was taken already (or none came).
    static bool Claim();

private:
    static inline std::function<bool()> source_;
    // The frame of the last claim and the engine it ran in: frame numbers start again with each
    // engine, so a claim counts only in the engine that made it.
    static inline std::uint64_t claimedEngine_ = 0;
    static inline std::int64_t claimedFrame_ = -1;
};

}  // namespace Zozid
