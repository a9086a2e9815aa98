#pragma once
// Game time. One logical frame at a 60 fps target; fixed steps of 0.02 s of scaled time come from
// an accumulator, so a time scale of 3 gives three times the fixed steps per frame.
#include <chrono>
#include <cstdint>

namespace engine {

// Where frame time comes from: the wall (real-time play) or a manual clock (tests step frames).
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual double Seconds() = 0;  // monotonic
};

class SteadyFrameClock final : public FrameClock {
public:
    double Seconds() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

class ManualFrameClock final : public FrameClock {
public:
    double Seconds() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

struct TimeState {
    float deltaTime = 0;      // scaled
    float realDeltaTime = 0;  // real
    double time = 0;          // scaled time since start
    double realTime = 0;
    double secondsSinceLaunch = 0;
    float timeScale = 1;
    float fixedStepSeconds = 0.02f;
    double fixedStepTime = 0;
    float deltaTimeCap = 1.0f / 3.0f;  // longer frames (a stall, a debugger) are cut to this
    std::int64_t frameCount = 0;
    std::int64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

// Static view of the running engine's time, for game code.
class Time {
public:
    static float deltaTime();
    static float realDeltaTime();
    static float time();
    static float realTime();
    static double secondsSinceLaunch();
    static float timeScale();
    static void setTimeScale(float scale);
    static float fixedStepSeconds();
    static float fixedStepTime();
    static std::int64_t frameCount();
};

}  // namespace engine
