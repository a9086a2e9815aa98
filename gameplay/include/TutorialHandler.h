#pragma once
// The in-play tutorials' seam: the turn asks whether one runs, hides it with a shot and moves it
// on at the turn's end. The tutorial steps themselves come with the tutorial feature.
#include "engine/Component.h"

class TutorialHandler : public engine::Component {
public:
    bool IsTutorial = false;
    bool IsHide = false;
    bool ChangeGuideLayer = false;
    int CurrentLevel = 0;

    void CheckTutorial(int levelNumber) {
        Release();
        CurrentLevel = levelNumber;
    }
    void Release() { IsTutorial = IsHide = ChangeGuideLayer = false; }
    void HideTutorial() { IsHide = true; }
    void NextTutorial() { IsHide = false; }
    void OnEscape() {}
    void CheckBooster2Tutorial() {}
};
