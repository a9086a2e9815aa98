/*
 * Counts the score of a level and turns it into a bar with three stars. UpdateScore adds the
 * points of a removed block and changes the number at once, then queues the new total; CoBar takes
 * the totals in order, moves the bar and lights the stars it has reached. Init must come first,
 * because it sets the thresholds everything is measured by. The floating points and praise phrases
 * come from a pool, run on their own timers and hand themselves back.
 */
#include "gameplay/ScoreHandler.h"

#include <limits>

#include "Quorvane/ObjectPoolManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSound.h"
#include "gameplay/GameSprites.h"
#include "gameplay/TutorialHandler.h"

using engine::Vec3;

// The rate depends on the block's place in the count and applies to the whole of n: the 5th block
// gives 50, the 6th 66, the 11th 132 and the 16th 240.
int ScoreHandler::PointsFor(int n) {
    const int factor = n <= 5 ? 10 : n <= 10 ? 11 : n <= 15 ? 12 : 15;
    return n * factor;
}

// The thresholds must rise, since they are tested in order. Each share is measured from zero, not
// from the threshold before, so the bar jumps: with 100, 200 and 300, a score of 100 gives 0.2,
// 150 gives 0.65, 200 gives 0.8 and 201 about 0.93.
float ScoreHandler::BarFor(int a) const {
    // A zero threshold gives infinity for a positive score, which counts as a full bar, and 0 for
    // a score of 0.
    const auto div = [](double num, int den) {
        return den == 0 ? (num > 0 ? std::numeric_limits<double>::infinity() : 0.0) : num / den;
    };
    if (a <= star1Score) return static_cast<float>(0.2 * div(a, star1Score));
    if (a <= star2Score) return static_cast<float>(0.2 + 0.6 * div(a, star2Score));
    return static_cast<float>(0.8 + 0.2 * div(a, star3Score));
}

// bar keeps the raw value, which may pass 1; only the drawn width is clamped.
void ScoreHandler::SetBar(float value) {
    bar = value;
    if (auto* p = progress.Get()) {
        Vec3 s = p->LocalScale();
        s.x = std::clamp(value, 0.0f, 1.0f);
        p->SetLocalScale(s);
    }
}

void ScoreHandler::Init(int s1, int s2, int s3) {
    if (routine) StopRoutine(routine);
    routine = {};
    starCount = currentScore = removeBlockCount = prevScore = 0;
    SetBar(0);
    star1Score = s1;
    star2Score = s2;
    star3Score = s3;
    scoreQueue.clear();
    if (auto* t = score.Get()) t->SetText("0");
    for (auto& s : stars)
        if (auto* o = s.Get()) o->SetLive(false);
}

int ScoreHandler::StarsForScore(int a) const {
    const float b = BarFor(a);
    return b >= 1 ? 3 : b >= 0.8f ? 2 : b >= 0.2f ? 1 : 0;
}

// starCount follows the moving bar and can lag behind the score, so the higher of the two is
// reported.
int ScoreHandler::ReportedStars() const {
    // Past the full bar the mapping gives no more; a score at or above the third threshold has
    // three stars even where the mapping's jump stops short of 1.
    int byScore = StarsForScore(currentScore);
    if (star3Score > 0 && currentScore >= star3Score) byScore = 3;
    return std::max(starCount, byScore);
}

engine::SceneObject* ScoreHandler::Praise() const { return go.Get(); }

void ScoreHandler::UpdateScore(Vec3 position) {
    removeBlockCount += 1;
    // The 5th and 17th blocks bring praise, unless the last phrase is still on screen.
    if ((removeBlockCount == 5 || removeBlockCount == 17) && (!go || !go->IsLiveSelf()))
        if (auto* p = GameManager::TakeEffect<PraisePhrase>("GoodText")) {
            go = engine::Handle<engine::SceneObject>(p->GetObject());
            p->Show(removeBlockCount);
            p->GetObject()->SetLocalPosition({0, 0.45f, 10});
        }
    // The count was raised first, so the first block is n = 1. Five blocks add 10 + 20 + 30 + 40 +
    // 50 = 150, and the sixth brings it to 216.
    const int points = PointsFor(removeBlockCount);
    currentScore += points;
    if (auto* t = score.Get()) t->SetText(std::to_string(currentScore));
    if (auto* fx = GameManager::TakeEffect<ScoreEffect>("ScoreEffect")) fx->Show(points, position, 0);
    // The queue holds running totals, not points, so CoBar can map each entry directly. A running
    // CoBar takes the entry up itself.
    scoreQueue.push_back(currentScore);
    if (scoreQueue.size() == 1 && !routine && GetObject()->IsLive()) routine = StartRoutine(CoBar());
}

// A star that is already on is left alone, so it pops and sounds once, however often CoBar asks. i
// must be 0 to 2.
void ScoreHandler::StarAnimation(int i) {
    auto* icon = stars[i].Get();
    if (!icon || icon->IsLiveSelf()) return;
    icon->SetLive(true);
    GameSound::Play("star");
    engine::tweens::Sequence()
        .SetId(static_cast<const void*>(icon))
        .BindLifetime(icon)
        .Append(engine::TweenScale(icon, 1.5f, 0.1f))
        .Append(engine::TweenScale(icon, 1.0f, 0.1f));
}

// A pop can be cut off while the star is enlarged, so the size is put back to 1 as well.
void ScoreHandler::StopStarAnimation() {
    for (auto& star : stars)
        if (auto* icon = star.Get()) {
            engine::tweens::Kill(static_cast<const void*>(icon));
            icon->SetLocalScale({1, 1, 1});
        }
}

engine::Routine ScoreHandler::CoBar() {
    while (!scoreQueue.empty()) {
        const int a = scoreQueue.front();
        scoreQueue.pop_front();
        // Once the bar is full the goal is 0, so the remaining totals drain without moving it.
        const float goal = bar < 1 ? BarFor(a) : 0;
        while (bar < goal) {
            float next = bar + engine::Time::deltaTime();
            if (next >= 1) {
                SetBar(next);
                break;
            }
            SetBar(std::min(next, goal));
            co_await engine::NextFrame();
        }
        // One total can pass several thresholds, so each case lights the lower stars too, and max
        // keeps starCount from dropping.
        if (bar >= 1) {
            StarAnimation(2), StarAnimation(1), StarAnimation(0);
            starCount = std::max(starCount, 3);
        } else if (bar >= 0.8f) {
            StarAnimation(1), StarAnimation(0);
            starCount = std::max(starCount, 2);
        } else if (bar >= 0.2f) {
            StarAnimation(0);
            starCount = std::max(starCount, 1);
        }
        co_await engine::NextFrame();
    }
    routine = {};
}

// The bar stays where it stopped; the number already shows the full score.
void ScoreHandler::StopBar() {
    if (routine) StopRoutine(routine);
    routine = {};
    scoreQueue.clear();
}

void ScoreHandler::SkipUpdateScore() {
    if (routine) StopRoutine(routine);
    routine = {};
    // The tiny divisor replaces a third threshold of 0 and keeps the division finite; any positive
    // score then fills the bar.
    SetBar(static_cast<float>(0.8 + 0.2 * currentScore / (star3Score == 0 ? 1e-9 : star3Score)));
    if (bar >= 0.2f) StarAnimation(0), starCount = std::max(starCount, 1);
    if (bar >= 0.8f) StarAnimation(1), starCount = std::max(starCount, 2);
    if (bar >= 1) StarAnimation(2), starCount = 3;
}

void ScoreHandler::Undo() {
    scoreQueue.clear();
    if (routine) StopRoutine(routine);
    routine = {};
    currentScore = prevScore;
    if (auto* t = score.Get()) t->SetText(std::to_string(currentScore));
    // The pops are stopped before the stars are switched, so none stays enlarged.
    StopStarAnimation();
    const int thresholds[3] = {star1Score, star2Score, star3Score};
    for (int i = 0; i < 3; ++i)
        if (auto* o = stars[i].Get()) o->SetLive(currentScore >= thresholds[i]);
}

// ---------------------------------------------------------------- floating score

void ScoreEffect::Show(int points, Vec3 position, float delay) {
    if (scoreText) scoreText->SetText(std::to_string(points));
    GameManager* gm = GameManager::Current();
    const float s = gm ? gm->BlockScale() : 1.0f;
    GetObject()->SetPosition({position.x, position.y + 0.2f, position.z});
    GetObject()->SetLocalScale({s, s, s});
    StartRoutine(CoShow(delay, true));
}

// Unlike Show, the size is fixed at 1.5 and there is no growing phase, so it ends 0.5 seconds
// after the delay instead of 1 second.
void ScoreEffect::ThunderShow(int points, Vec3 position, float delay) {
    if (scoreText) scoreText->SetText(std::to_string(points));
    GetObject()->SetPosition({position.x, position.y + 0.2f, position.z});
    GetObject()->SetLocalScale({1.5f, 1.5f, 1.5f});
    StartRoutine(CoShow(delay, false));
}

engine::Routine ScoreEffect::CoShow(float delay, bool grow) {
    engine::SceneObject* o = GetObject();
    // The text is hidden during the delay. Setting the colour also undoes the fade that an earlier
    // use of the pooled object ended with.
    if (scoreText) scoreText->SetColor({1, 1, 1, 0});
    co_await engine::Sleep(delay);
    if (scoreText) scoreText->SetColor({1, 1, 1, 1});
    if (grow) {
        const Vec3 s = o->LocalScale();
        engine::TweenScale(o, Vec3{s.x * 1.5f, s.y * 1.5f, s.z * 1.5f}, 0.5f);
        co_await engine::Sleep(0.5f);
    }
    engine::TweenMoveY(o, o->LocalPosition().y + 0.3f, 0.5f);
    if (scoreText) engine::TweenFade(scoreText, 0.0f, 0.5f);
    // The wait matches the rise and fade, so the object goes back to the pool only when both have
    // run their time.
    co_await engine::Sleep(0.5f);
    Quorvane::ObjectPoolManager::Release(o);
}

// ---------------------------------------------------------------- praise

void PraisePhrase::Show(int index) {
    GameSound::Play("goodtext");
    // The block count picks the phrase by its tens: 5 gives entry 0 and 17 gives entry 1. An index
    // past either list leaves that part unchanged.
    shown_ = index / 10;
    const auto i = static_cast<std::size_t>(shown_);
    if (spriteRenderer && i < sprites.size()) spriteRenderer->SetSprite(sprites[i]);
    if (text && i < words.size()) text->SetText(words[i]);
    GameManager* gm = GameManager::Current();
    const bool tutorial = gm && gm->tutorialHandler && gm->tutorialHandler->IsTutorial;
    // The phrase is drawn higher during a tutorial, and its text one step above the sprites: 12
    // over 11, otherwise 5 over 4.
    const int order = tutorial ? 11 : 4;
    if (spriteRenderer) spriteRenderer->SetSortingOrder(order);
    if (spriteBack) spriteBack->SetSortingOrder(order);
    if (text) text->SetSortingOrder(order + 1);
    StartRoutine(CoRelease());
}

// While these two seconds run, UpdateScore sees the phrase as still shown and starts no other.
engine::Routine PraisePhrase::CoRelease() {
    co_await engine::Sleep(2.0f);
    Quorvane::ObjectPoolManager::Release(GetObject());
}
