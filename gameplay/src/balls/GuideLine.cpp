/*
 * Draws the aim preview, turns the launcher arrows and runs the slider that aims by angle. A
 * preview is built by casting a ball-sized circle along the shot, then placing pooled marks on the
 * way, at the contact and for a short stretch after the bounce; with the power booster in use, a
 * struck block and its neighbours get overlays too. Marks stay in guideList and boosterguideList
 * until Release, so callers release before each redraw. JoystickHandler turns slider events into
 * GameManager calls, which draw through GuideLine or shoot.
 */
#include "gameplay/GuideLine.h"

#include <cmath>

#include "Quorvane/ObjectPoolManager.h"
#include "engine/Preferences.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Camera.h"
#include "engine/media/SpriteView.h"
#include "engine/physics/Hitbox.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Visual.h"
#include "gameplay/Boosters.h"
#include "gameplay/CBlock.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameSprites.h"
#include "gameplay/TutorialHandler.h"

using engine::Vec2;
using engine::Vec3;

namespace {

bool PowerArmed() {
    GameManager* gm = GameManager::Current();
    return gm && gm->boosterHandler && gm->boosterHandler->UseBooster();
}

bool TutorialLayer() {
    GameManager* gm = GameManager::Current();
    TutorialHandler* t = gm ? gm->tutorialHandler.Get() : nullptr;
    return t && t->IsTutorial && t->ChangeGuideLayer;
}

// Tells blocks from walls in casts that look at both layers; an empty hit, a trigger or anything
// on BG is refused.
bool SolidBlockHit(const engine::ShapeHit& hit) {
    return hit && !hit.isTrigger && hit.layer != engine::PhysicsQueries::LayerIndex("BG");
}

}  // namespace

// ---------------------------------------------------------------- marks

void Guide::SetImage(bool isBall) {
    IsBall = isBall;
    if (!spriteRenderer) return;
    if (isBall) {
        spriteRenderer->SetSprite(PowerArmed() ? std::string("obj_ball_power") : GameSprites::BallSkin());
        spriteRenderer->SetSortingOrder(-1);
    } else {
        spriteRenderer->SetSprite("obj_guide");
        spriteRenderer->SetSortingOrder(-2);
    }
}

void Guide::SetLayer(int order) {
    if (spriteRenderer) spriteRenderer->SetSortingOrder(order);
}

// Works only after SetImage, which sets IsBall and puts the normal order back; false can therefore
// leave the order alone.
void Guide::SetTutorial(bool isTutorial) {
    if (isTutorial) SetLayer(IsBall ? 3 : 2);
}

void BoosterGuide::SetA(int tileType) {
    if (!spriteRenderer) return;
    const char* name = "obj_brick_1_lightning";
    switch (static_cast<TileType>(tileType)) {
        case TileType::LD: name = "obj_brick_1_ld_lightning"; break;
        case TileType::LU: name = "obj_brick_1_lu_lightning"; break;
        case TileType::RD: name = "obj_brick_1_rd_lightning"; break;
        case TileType::RU: name = "obj_brick_1_ru_lightning"; break;
        case TileType::ROT: name = "obj_brick_1_tri_lightning"; break;
        default: break;
    }
    spriteRenderer->SetSprite(name);
}

// ---------------------------------------------------------------- guide line

void GuideLine::OnCreate() {
    if (auto* cam = camera.Get()) ratio = std::min(cam->viewHalfHeight / 5.68f, 1.0f);
}

void GuideLine::Init() {
    Release();
    IsGoldenAim = false;
}

// Pooled objects can be handed out again, so both lists are cleared here; keeping the handles
// would later release marks that are in use elsewhere.
void GuideLine::Release() {
    for (auto& g : guideList)
        if (Guide* m = g.Get()) Quorvane::ObjectPoolManager::Release(m->GetObject());
    for (auto& g : boosterguideList)
        if (BoosterGuide* m = g.Get()) Quorvane::ObjectPoolManager::Release(m->GetObject());
    guideList.clear();
    boosterguideList.clear();
}

// Mirrors dir at the surface; normal must have length 1, and dir then keeps its length. For (0.6,
// 0.8) against a ceiling with normal (0, -1) the dot product is -0.8, so the result is (0.6,
// -0.8).
Vec2 GuideLine::Reflect(Vec2 dir, Vec2 normal) { return dir - normal * (2 * Vec2::Dot(dir, normal)); }

// Returns null when the pool gives nothing, so a line can be short of marks without failing.
// SetImage has to come before SetTutorial, which reads IsBall and overrides the sorting order.
Guide* GuideLine::MakeMark(bool isBall, Vec3 at) {
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    Guide* g = pool ? pool->GetObject<Guide>("Guide") : nullptr;
    if (!g) return nullptr;
    engine::SceneObject* o = g->GetObject();
    if (o->Parent() != GetObject()) o->SetParent(GetObject(), false);
    o->SetPosition(at);
    o->SetLocalScale({ratio, ratio, ratio});
    g->SetImage(isBall);
    g->SetTutorial(TutorialLayer());
    guideList.emplace_back(g);
    return g;
}

// Casts against the walls only, so the line runs straight through blocks; SetBoosterGuide looks
// for those along the way. If no wall lies within 200 gaps, nothing is drawn.
void GuideLine::UpdateGuideLine(Vec3 ballPos, Vec3 dir) {
    const auto hit = engine::PhysicsQueries::CastCircle({ballPos.x, ballPos.y}, radius, {dir.x, dir.y},
                                                        gap * 200, engine::PhysicsQueries::MaskOf({"BG"}));
    if (!hit) return;
    SetGuide(hit, {ballPos.x, ballPos.y, 20}, dir);
    SetLastGuide(hit, dir, hit.centroid);
    if (PowerArmed()) SetBoosterGuide(hit);
}

// Follows the shot through up to 20 bounces off walls and blocks. Each leg starts at the centroid
// of the last hit, where the ball's centre stands on contact, and gets its own dots.
void GuideLine::UpdateGuideLineGoldenAim(Vec3 ballPos, Vec3 dir) {
    const engine::LayerBits mask = engine::PhysicsQueries::MaskOf({"BG", "block"});
    auto last =
        engine::PhysicsQueries::CastCircle({ballPos.x, ballPos.y}, radius, {dir.x, dir.y}, gap * 100, mask);
    if (!last) return;
    SetGuide(last, {ballPos.x, ballPos.y, 20}, dir);
    if (PowerArmed() && SolidBlockHit(last)) UpdateBoosterGuide(last.HitObject());
    Vec2 d{dir.x, dir.y};
    for (int bounce = 0; bounce < 20; ++bounce) {
        d = Reflect(d, last.normal);
        const auto hits = engine::PhysicsQueries::CastCircleAll(last.centroid, radius, d, gap * 100, mask);
        const engine::ShapeHit* next = nullptr;
        // The circle starts out touching what it just hit, so that collider is passed over, and so
        // are triggers. The first hit left is taken, which makes the order of the list matter.
        for (const auto& h : hits)
            if (h.collider.Get() != last.collider.Get() && !h.isTrigger) {
                next = &h;
                break;
            }
        if (!next) continue;  // the last hit stays
        const Vec3 from{last.centroid.x, last.centroid.y, 20};
        last = *next;
        SetGuide(last, from, {d.x, d.y, 0});
        if (PowerArmed() && SolidBlockHit(last)) UpdateBoosterGuide(last.HitObject());
        // A shot that reaches the object named down ends there, so no dots are drawn beyond it.
        if (engine::SceneObject* o = last.HitObject(); o && o->Name() == "down") return;
    }
    SetLastGuide(last, {d.x, d.y, 0}, last.centroid);
    if (PowerArmed()) {
        // A distance of 0 makes this an overlap test at the last contact, which finds a block
        // touched there even when the hit itself was a wall.
        const auto here = engine::PhysicsQueries::CastCircle(last.centroid, radius, d, 0,
                                                             engine::PhysicsQueries::MaskOf({"block"}));
        if (SolidBlockHit(here)) UpdateBoosterGuide(here.HitObject());
    }
}

void GuideLine::SetGuide(const engine::ShapeHit& hit, Vec3 from, Vec3 dir) {
    // The ball picture stands where the ball's centre touches: the real flight's turning point.
    const Vec3 h{hit.centroid.x, hit.centroid.y, 20};
    const float dx = h.x - from.x, dy = h.y - from.y;
    const float D = dx * dx + dy * dy;
    MakeMark(true, h);
    Vec3 p = from;
    for (int i = 0; i < 200; ++i) {
        // Compares squared distances, so no root is needed. With a gap of 0.5 and a contact 2
        // away, D is 4 and dots stand at 0, 0.5, 1 and 1.5. The limit of 200 ends the loop if the
        // steps never reach D.
        const float px = p.x - from.x, py = p.y - from.y;
        if (px * px + py * py >= D) break;
        MakeMark(false, {p.x, p.y, 20});
        p = {p.x + dir.x * gap, p.y + dir.y * gap, 20};
    }
}

void GuideLine::SetLastGuide(const engine::ShapeHit& hit, Vec3 dir, Vec2 end) {
    const Vec2 r = Reflect({dir.x, dir.y}, hit.normal);
    for (int k = 1; k <= 10; ++k) {
        const Vec2 p = end + r * (gap * static_cast<float>(k));
        MakeMark(false, {p.x, p.y, 20});
    }
}

void GuideLine::SetBoosterGuide(const engine::ShapeHit& hit) {
    const engine::LayerBits blocks = engine::PhysicsQueries::MaskOf({"block"});
    // Dots were added from the launch point outwards, so the first one overlapping a solid block
    // finds the block the ball meets first. Walking a copy keeps the loop valid if guideList
    // changes meanwhile.
    for (auto& g : std::vector<engine::Handle<Guide>>(guideList)) {
        Guide* m = g.Get();
        if (!m || m->IsBall) continue;
        const Vec3 p = m->GetObject()->Position();
        const auto here = engine::PhysicsQueries::CastCircle({p.x, p.y}, radius, {1, 0}, 0, blocks);
        if (SolidBlockHit(here)) {
            UpdateBoosterGuide(here.HitObject());
            return;
        }
        if (SolidBlockHit(hit)) {
            UpdateBoosterGuide(hit.HitObject());
            return;
        }
    }
}

// TXT and ALLBOMB are asked about the exact cell through AcceptsCell; for the other types the
// position does not matter.
bool GuideLine::CanShowBoosterGuide(CBlock* block, int x, int y) const {
    if (!block || block->IsRemove()) return false;
    switch (block->TT()) {
        case TileType::GC:
        case TileType::ROWHIT:
        case TileType::COLUMNHIT:
        case TileType::MOVEUP:
        case TileType::INFINITYFIXED:
        case TileType::BALLADD:
        case TileType::BOOSTER: return false;
        case TileType::TXT:
        case TileType::ALLBOMB: return block->AcceptsCell(x, y);
        default: return true;
    }
}

void GuideLine::UpdateBoosterGuide(engine::SceneObject* hitObject) {
    GameManager* gm = GameManager::Current();
    if (!gm || !hitObject) return;
    const auto& blocks = gm->Blocks();
    const int w = gm->Width();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        CBlock* b = blocks[i].Get();
        if (!b || b->GetObject() != hitObject) continue;
        // The list runs row by row: with a width of 7, index 16 is column 2, row 2.
        const int bx = static_cast<int>(i) % w, by = static_cast<int>(i) / w;
        // A refused cell does not end the search, as a later index may hold the same object and be
        // accepted.
        if (!CanShowBoosterGuide(b, bx, by)) continue;
        MakeBoosterGuide(b, hitObject->Position());
        if (gm->State() == GameManager::STATE::UNDO) return;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int cx = b->X() + dx, cy = b->Height() + dy;
                if (cx < 0 || cx >= w || cy < 0 || cy >= gm->Height()) continue;
                CBlock* t = gm->TargetAt(cx, cy);
                if (!t || t == b || !CanShowBoosterGuide(t, cx, cy)) continue;
                const Vec3 p = t->GetObject()->Position();
                MakeBoosterGuide(t, p);
                // These types get four overlays: the one at p, then one block size up, diagonally
                // and to the right.
                if (t->TT() == TileType::TXT || t->TT() == TileType::ALLBOMB) {
                    const Vec3 s = CBlock::GetSize();
                    MakeBoosterGuide(t, {p.x, p.y + s.y, p.z});
                    MakeBoosterGuide(t, {p.x + s.x, p.y + s.y, p.z});
                    MakeBoosterGuide(t, {p.x + s.x, p.y, p.z});
                }
            }
        return;
    }
}

void GuideLine::MakeBoosterGuide(CBlock* block, Vec3 position) {
    GameManager* gm = GameManager::Current();
    auto* pool = Quorvane::ObjectPoolManager::Instance();
    BoosterGuide* g = pool ? pool->GetObject<BoosterGuide>("BoosterGuide") : nullptr;
    if (!g || !block) return;
    engine::SceneObject* o = g->GetObject();
    if (o->Parent() != GetObject()) o->SetParent(GetObject(), false);
    o->SetPosition(position);
    const float s = ratio * (gm ? gm->BlockScale() : 1.0f);
    o->SetLocalScale({s, s, s});
    // Copies the block's angle so the overlay still matches a rotated block.
    o->SetLocalAngles(block->GetObject()->LocalAngles());
    g->SetImage(static_cast<int>(block->TT()));
    boosterguideList.emplace_back(g);
}

// ---------------------------------------------------------------- launcher arrow

void ShooterHandler::Init(Vec3 ballPos) {
    if (auto* a = imgShooter.Get()) {
        a->SetLive(true);
        a->SetPosition({ballPos.x, ballPos.y, a->Position().z});
        a->SetLocalAngles({0, 0, 0});
    }
    if (auto* m = imgDoubleShooter.Get()) m->SetLive(false);
}

void ShooterHandler::Show(Vec3 ballPos, Vec3 dir) {
    const float angle = std::atan2(dir.y, dir.x) * engine::math::kRad2Deg;
    if (auto* a = imgShooter.Get()) {
        a->SetLive(true);
        a->SetPosition({ballPos.x, ballPos.y, a->Position().z});
        // The arrow points up at rotation 0, so 90 is taken off: a shot at 60 degrees turns this
        // arrow by -30 and the double-ball arrow by +30, matching the mirrored guide line.
        a->SetLocalAngles({0, 0, angle - 90});
    }
    GameManager* gm = GameManager::Current();
    if (auto* m = imgDoubleShooter.Get(); m && gm && gm->doubleBallHandler && gm->doubleBallHandler->IsUse) {
        m->SetLive(true);
        m->SetPosition({ballPos.x, ballPos.y, m->Position().z});
        m->SetLocalAngles({0, 0, 90 - angle});
    }
}

void ShooterHandler::Reset() {
    if (auto* a = imgShooter.Get()) a->SetLocalAngles({0, 0, 0});
    GameManager* gm = GameManager::Current();
    if (auto* m = imgDoubleShooter.Get(); m && gm && gm->doubleBallHandler && gm->doubleBallHandler->IsUse)
        m->SetLocalAngles({0, 0, 0});
}

void ShooterHandler::Hide() {
    if (auto* a = imgShooter.Get()) a->SetLive(false);
}

// ---------------------------------------------------------------- slider and button bar

void JoystickHandler::SetSlider(engine::ui::Slider* s) {
    // valueListener_ belongs to the old slider, so it has to be removed there before the new
    // slider's listener overwrites it.
    if (auto* old = slider.Get()) old->onValueChanged().RemoveListener(valueListener_);
    slider = engine::Handle<engine::ui::Slider>(s);
    if (!s) return;
    s->SetMinValue(sliderMin);
    s->SetMaxValue(sliderMax);
    sliderValue = (sliderMin + sliderMax) / 2;
    s->SetValueQuietly(sliderValue);
    valueListener_ = s->onValueChanged().AddListener([h = engine::Handle<JoystickHandler>(this)](float v) {
        if (JoystickHandler* j = h.Get()) j->OnSliderChangeValue(v);
    });
}

void JoystickHandler::SetInteractable(bool on) {
    sliderInteractable = on;
    if (auto* s = slider.Get()) s->SetInteractable(on);
}

void JoystickHandler::Init() {
    isClickSlider = isUse = false;
    SetInteractable(true);
    SetJoystick(static_cast<int>(GameManager::STATE::CAN_INPUT));
}

void JoystickHandler::SetJoystick(int state) {
    const bool canInput = state == static_cast<int>(GameManager::STATE::CAN_INPUT);
    if (auto* h = handleImage.Get())
        h->SetColor(canInput ? engine::Color::White() : engine::Color{0.5f, 0.5f, 0.5f, 1});
    if (auto* t = touchArea.Get()) t->SetLive(canInput);
    // A slider held through the shot keeps its press to the release.
    if (!isUse) SetInteractable(canInput);
    const bool flying = state == static_cast<int>(GameManager::STATE::MOVE_BALL);
    for (auto* b : {btnHammer.Get(), btnLaser.Get(), btnAddBall.Get(), btnThunder.Get()})
        flying ? FadeOut(b) : FadeIn(b);
    for (auto* b : {btnStopBall.Get(), btnUndo.Get()}) flying ? FadeIn(b) : FadeOut(b);
}

void JoystickHandler::Reset() {
    sliderValue = (sliderMin + sliderMax) / 2;
    if (auto* s = slider.Get()) s->SetValueQuietly(sliderValue);
}

void JoystickHandler::FadeIn(engine::SceneObject* button) {
    if (!button) return;
    // An earlier move still running would pull the button the other way, so it is killed first.
    // The fade is a change of height, not of transparency.
    engine::tweens::Kill(button);
    engine::TweenLocalMoveY(button, buttonShownY, 0.5f);
}

void JoystickHandler::FadeOut(engine::SceneObject* button) {
    if (!button) return;
    engine::tweens::Kill(button);
    engine::TweenLocalMoveY(button, buttonShownY + buttonHiddenOffset, 0.5f);
}

void JoystickHandler::OnSliderPointerDown() {
    isClickSlider = isUse = true;
    if (GameManager* gm = GameManager::Current()) gm->JoystickDown();
}

void JoystickHandler::OnSliderChangeValue(float value) {
    sliderValue = std::clamp(value, sliderMin, sliderMax);
    if (!isClickSlider) return;
    if (GameManager* gm = GameManager::Current()) gm->MoveAsJoystick(sliderValue);
}

// isUse stays set, so the press is not over: sliding back in through OnSliderPointerEnter picks
// the aim up again.
void JoystickHandler::OnSliderPointerExit() {
    isClickSlider = false;
    SetInteractable(false);
    if (GameManager* gm = GameManager::Current()) gm->JoystickExit();
}

void JoystickHandler::OnSliderPointerEnter() {
    if (!isUse) return;
    isClickSlider = true;
    if (GameManager* gm = GameManager::Current()) gm->MoveAsJoystick(sliderValue);
    SetInteractable(true);
}

// Shoots only when the release comes while the pointer is on the slider; after leaving it, the
// slider goes back to the middle and nothing is shot.
void JoystickHandler::OnSliderPointerUp() {
    GameManager* gm = GameManager::Current();
    if (isClickSlider) {
        if (gm) gm->MoveAsJoystickUp(sliderValue);
    } else {
        Reset();
        if (gm) gm->JoystickExit();  // a cancelled shot still gives touch aiming back
    }
    isClickSlider = isUse = false;
    // SetJoystick leaves the slider's interactable flag alone while isUse is set, so the state
    // reached by the shot is applied here, once the press has ended.
    if (gm) SetInteractable(gm->State() == GameManager::STATE::CAN_INPUT);
}
