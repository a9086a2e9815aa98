/*
 * Reads timing values from the current engine, looked up on each call, or from a shared fallback
 * when there is none.
 */
#include "engine/Time.h"

#include "engine/Engine.h"

namespace engine {
namespace {
TimeState& T() {
    static TimeState none;  // read when no engine runs (tools, early start-up)
    auto* e = Engine::Current();
    return e ? e->Time() : none;
}
}  // namespace

float Time::deltaTime() { return T().deltaTime; }
float Time::realDeltaTime() { return T().realDeltaTime; }
// Float steps widen with time: near 100000 seconds they are about 0.008.
float Time::time() { return static_cast<float>(T().time); }
float Time::realTime() { return static_cast<float>(T().realTime); }
double Time::secondsSinceLaunch() { return T().secondsSinceLaunch; }
float Time::timeScale() { return T().timeScale; }
// Negative scales become 0, so scaled time can't be set to run backwards.
void Time::setTimeScale(float scale) { T().timeScale = scale < 0 ? 0 : scale; }
float Time::fixedStepSeconds() { return T().fixedStepSeconds; }
float Time::fixedStepTime() { return static_cast<float>(T().fixedStepTime); }
std::int64_t Time::frameCount() { return T().frameCount; }
}  // namespace engine
