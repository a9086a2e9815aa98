#pragma once
// The level's score and stars. Every destroyed block scores once; the points grow with the count
// of blocks destroyed in the same turn. The bar runs through three segments that meet the stars
// at 0.2, 0.8 and 1.0.
#include <deque>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
class SpriteView;
class WorldText;
}  // namespace engine

class ScoreHandler : public engine::Component {
public:
    engine::Handle<engine::SceneObject> progress;  // the bar: its x scale is the fill
    engine::Handle<engine::WorldText> score;
    engine::Handle<engine::SceneObject> stars[3];
    std::vector<engine::Handle<engine::SceneObject>> starImages;  // the scene's star pictures; unused here

    int star1Score = 0, star2Score = 0, star3Score = 0;
    int starCount = 0;

    // The stars the level's end reports: those of the score reached (the bar's animation may lag
    // behind it), never fewer than the bar has already lit.
    int ReportedStars() const;
    // Stars that a score reaches by the bar mapping (0 to 3).
    int StarsForScore(int scoreValue) const;
    engine::SceneObject* Praise() const;

    int CurrentScore() const { return currentScore; }
    int Star3Score() const { return star3Score; }
    int RemoveBlockCount() const { return removeBlockCount; }
    float Bar() const { return bar; }
    bool IsPlayingAnimation() const { return static_cast<bool>(routine); }

    void Init(int s1, int s2, int s3);
    void UpdateScore(engine::Vec3 position);
    void Reset() { removeBlockCount = 0; }
    void SkipUpdateScore();
    // The bar's animation stops where it is: the level is left.
    void StopBar();
    void SetUndoData() { prevScore = currentScore; }
    // The score goes back to the last shot's; the icons follow it without their pop.
    void Undo();
    // Every star icon's pop stops at once and the icon is back at scale 1.
    void StopStarAnimation();
    // Points of the n-th block destroyed in a turn.
    static int PointsFor(int n);
    // The bar position of a score.
    float BarFor(int scoreValue) const;

private:
    engine::Routine CoBar();
    void SetBar(float value);
    void StarAnimation(int i);

    int removeBlockCount = 0;
    int prevScore = 0;
    int currentScore = 0;
    float bar = 0;
    engine::RoutineHandle routine;
    std::deque<int> scoreQueue;
    engine::Handle<engine::SceneObject> go;  // the praise picture now or last shown
};

// The praise picture at the 5th and the 17th block of a turn (pooled as "GoodText").
class PraisePhrase : public engine::Component {
public:
    std::vector<std::string> sprites;  // entry 0 for the 5th block, entry 1 for the 17th
    std::vector<std::string> words;    // drawn over the picture, same order
    engine::SpriteView* spriteRenderer = nullptr;
    engine::SpriteView* spriteBack = nullptr;
    engine::WorldText* text = nullptr;
    void Show(int index);
    int ShownEntry() const { return shown_; }

private:
    engine::Routine CoRelease();
    int shown_ = -1;
};

// The floating number at a destroyed block (pooled as "ScoreEffect").
class ScoreEffect : public engine::Component {
public:
    engine::WorldText* scoreText = nullptr;  // part of its own tree
    void Show(int points, engine::Vec3 position, float delay);
    void ThunderShow(int points, engine::Vec3 position, float delay);

private:
    engine::Routine CoShow(float delay, bool grow);
};
