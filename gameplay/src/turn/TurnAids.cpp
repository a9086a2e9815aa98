/*
 * Runs three aids for a turn: a glow after a stretch of counted time, a speed-up of game time in
 * two steps, and a row of pulsing warning icons. The first two each count in a coroutine that adds
 * the frame time at frame end, skips paused frames and clears its own routine handle when it
 * finishes. The warning row takes icons from the object pool in Show and gives them back in Close.
 */
#include "gameplay/TurnAids.h"

#include <algorithm>

#include "Quorvane/ObjectPoolManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "gameplay/GameManager.h"

// ---------------------------------------------------------------- stop-balls timer

bool StopBallHandler::IsGlowing() const {
    auto* g = glow.Get();
    return g && g->IsLiveSelf();
}

void StopBallHandler::Init() {
    isPause = false;
    deltaTime = 0;
    if (auto* g = glow.Get()) g->SetLive(false);
}

void StopBallHandler::StartTime() {
    // An earlier count is stopped first, so two coroutines do not add to deltaTime together. The
    // sum itself is zeroed in Init and Stop, not here.
    if (routine) StopRoutine(routine);
    routine = StartRoutine(CoTime());
}

engine::Routine StopBallHandler::CoTime() {
    bool glowing = false;
    while (true) {
        co_await engine::FrameEnd();
        // The flag holds the previous frame's answer, so the coroutine ends one frame after the
        // glow appears. From then on, changes to deltaTime have no effect.
        if (glowing) {
            routine = {};
            co_return;
        }
        if (isPause) continue;
        deltaTime += engine::Time::deltaTime();
        if (deltaTime >= 5) Animation();
        glowing = IsGlowing();
    }
}

void StopBallHandler::Animation() {
    if (auto* g = glow.Get()) g->SetLive(true);
    if (auto* p = pivot.Get())
        engine::TweenScale(p, engine::Vec3{1.05f, 1.05f, 1.05f}, 0.3f)
            .Repeat(-1, engine::LoopType::PingPong)
            .SetId(static_cast<const void*>(p));
}

void StopBallHandler::Stop() {
    if (routine) StopRoutine(routine);
    routine = {};
    deltaTime = 0;
    if (auto* g = glow.Get()) g->SetLive(false);
    if (auto* p = pivot.Get()) {
        // The pulse repeats without end, so it is killed before the scale is reset; otherwise it
        // would overwrite the reset.
        engine::tweens::Kill(static_cast<const void*>(p));
        p->SetLocalScale({1, 1, 1});
    }
    isPause = false;
}

// ---------------------------------------------------------------- fast forward

void FastForwardHandler::Init() {
    ReleaseFastForward();
    if (auto* i = image.Get()) i->SetColor({1, 1, 1, 0});
    isDone = false;
    if (auto* i = info.Get()) i->SetLive(false);
    isPause = false;
}

void FastForwardHandler::StartFastForword() {
    if (routine) StopRoutine(routine);
    routine = StartRoutine(CoFastForword());
}

engine::Routine FastForwardHandler::CoFastForword() {
    float elapsed = 0;
    bool first = false, second = false;
    while (true) {
        co_await engine::FrameEnd();
        if (isDone) {
            routine = {};
            co_return;
        }
        if (isPause) continue;
        // Scaled time is added, so the second wait shortens once the first factor applies: with
        // conditions 4 and 10 and a factor of 2, the last six game seconds take three real ones.
        elapsed += engine::Time::deltaTime();
        // The later threshold sets isDone, which ends the coroutine at the next frame end. The
        // time scale stays raised until ReleaseFastForward.
        if (elapsed >= secondCondition && !second) {
            second = true;
            engine::Time::setTimeScale(secondFactor);
            isDone = true;
            if (auto* t = infoText.Get()) t->SetText("x3");
        } else if (elapsed >= firstCondition && !first) {
            first = true;
            engine::Time::setTimeScale(firstFactor);
            if (auto* i = info.Get()) i->SetLive(true);
            if (auto* t = infoText.Get()) t->SetText("x2");
        }
    }
}

void FastForwardHandler::ReleaseFastForward() {
    engine::Time::setTimeScale(1);
    isDone = false;
    if (routine) StopRoutine(routine);
    routine = {};
    if (auto* i = image.Get()) i->SetColor({1, 1, 1, 0});
    engine::tweens::Complete("fastforward");
    if (auto* i = info.Get()) i->SetLive(false);
    isPause = false;
}

void FastForwardHandler::ShowImage() {
    // Finishes a flash still running under this id, so two sequences do not compete for the
    // image's colour.
    engine::tweens::Complete("fastforward");
    auto* i = image.Get();
    if (!i) return;
    engine::tweens::Sequence()
        .SetId("fastforward")
        .BindLifetime(i)
        .Append(engine::TweenColor(i, engine::Color{1, 1, 1, 0.8f}, 0.2f))
        .Append(engine::TweenColor(i, engine::Color{1, 1, 1, 0}, 0.2f))
        .Repeat(2, engine::LoopType::PingPong);
}

// ---------------------------------------------------------------- danger warning

void WarningHandler::Show(float camSize, int width) {
    GameManager* gm = GameManager::Current();
    auto* parent = iconParent.Get();
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    if (!gm || !parent || !pool) return;
    // Icons shrink with a camera size below 5.68 but do not grow above it: 2.84 gives 0.5, while 8
    // is capped at 1.
    const float s = std::min(camSize / 5.68f, 1.0f);
    const float b = gm->BlockScale();
    const float g = gm->WidthGap();
    for (int i = 0; i < width; ++i) {
        engine::SceneObject* mark = pool->GetObject("WarningIcon");
        auto* r = mark ? mark->Attached<engine::SpriteView>() : nullptr;
        if (!r) continue;
        mark->SetParent(parent, false);
        mark->SetLocalScale({s * b, s * b, s * b});
        mark->SetLocalPosition({b * 0.62f * static_cast<float>(i) - g, 0, 0});
        r->SetColor({1, 1, 1, 0});
        iconList.emplace_back(r);
    }
    // Shifts the parent by the midpoint of the outer icons to centre the row: with b = 1, g = 0
    // and three icons, x runs 0, 0.62, 1.24 and the parent goes to -0.62.
    if (!iconList.empty()) {
        const float x0 = iconList.front()->GetObject()->LocalPosition().x;
        const float x1 = iconList.back()->GetObject()->LocalPosition().x;
        engine::Vec3 p = parent->LocalPosition();
        parent->SetLocalPosition({-(x0 + x1) / 2, p.y, p.z});
    }
    Animation();
}

void WarningHandler::Animation() {
    auto seq = engine::tweens::Sequence().SetId(tweenId).Repeat(-1, engine::LoopType::PingPong);
    // The first sprite found opens the sequence and the rest join it, so they fade together even
    // when bg is missing.
    bool first = true;
    auto add = [&](engine::SpriteView* r) {
        if (!r) return;
        auto t = engine::TweenColor(r, engine::Color::White(), 0.5f);
        if (first)
            seq.Append(t);
        else
            seq.Join(t);
        first = false;
    };
    add(bg.Get());
    for (auto& h : iconList) add(h.Get());
}

void WarningHandler::Close() {
    // Killed before the icons go back to the pool, so the endless fade cannot go on colouring
    // sprites that may be reused elsewhere.
    engine::tweens::Kill(tweenId);
    if (auto* b = bg.Get()) b->SetColor({1, 1, 1, 0});
    for (auto& h : iconList)
        if (auto* r = h.Get()) Quorvane::ObjectPoolManager::Release(r->GetObject());
    iconList.clear();
}
