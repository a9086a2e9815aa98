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
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(T().time); }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
double Time::realtimeSinceStartup() { return T().realtimeSinceStartup; }
float Time::timeScale() { return T().timeScale; }
void Time::setTimeScale(float scale) { T().timeScale = scale < 0 ? 0 : scale; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
std::int64_t Time::frameCount() { return T().frameCount; }
}  // namespace engine
