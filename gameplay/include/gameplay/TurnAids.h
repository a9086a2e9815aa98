#pragma once
// Three small aids of a turn: the stop-balls timer (the stop button glows and pulses after 5 game
// seconds without a block hit), the fast forward (time scale 2 after 4 game seconds from the last
// launch, 3 after 10) and the danger warning (a blinking row of marks when a block to clear
// stands one row above the bottom).
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
class SpriteView;
class WorldText;
}  // namespace engine

class StopBallHandler : public engine::Component {
public:
    engine::Handle<engine::SceneObject> glow;
    engine::Handle<engine::SceneObject> pivot;

    float DeltaTime() const { return deltaTime; }
    bool IsGlowing() const;
    bool IsRunning() const { return static_cast<bool>(routine); }

    void Init();
    void StartTime();
    void Reset() { deltaTime = 0; }
    void Pause() { isPause = true; }
    void Resume() { isPause = false; }
    void Stop();
    void Animation();

private:
    engine::Routine CoTime();
    float deltaTime = 0;
    engine::RoutineHandle routine;
    bool isPause = false;
};

class FastForwardHandler : public engine::Component {
public:
    engine::Handle<engine::SpriteView> image;
    float firstCondition = 4;
    float secondCondition = 10;
    float firstFactor = 2;
    float secondFactor = 3;
    engine::Handle<engine::SceneObject> info;
    engine::Handle<engine::WorldText> infoText;
    bool isPause = false;

    bool IsDone() const { return isDone; }
    bool IsRunning() const { return static_cast<bool>(routine); }

    void Init();
    void StartFastForword();
    void ReleaseFastForward();
    void Pause() { isPause = true; }
    void Resume() { isPause = false; }
    void ShowImage();

private:
    engine::Routine CoFastForword();
    engine::RoutineHandle routine;
    bool isDone = false;
};

class WarningHandler : public engine::Component {
public:
    engine::Handle<engine::SpriteView> bg;
    engine::Handle<engine::SceneObject> iconParent;
    std::string tweenId = "tween_warning";

    const std::vector<engine::Handle<engine::SpriteView>>& IconList() const { return iconList; }
    bool IsShown() const { return !iconList.empty(); }

    void Show(float camSize, int width);
    void Close();
    void Animation();

private:
    std::vector<engine::Handle<engine::SpriteView>> iconList;
};
