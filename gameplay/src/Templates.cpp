// The pooled templates of the play field: every block kind, the balls, the guide marks and the
// effects, built from our own sprites.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OutlinedText.h"
#include "Quorvane/ObjectPoolManager.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/TweenShortcuts.h"
#include "engine/media/Animator.h"
#include "engine/media/Particles.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "engine/physics/Hitbox.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsQueries.h"
#include "gameplay/Ball.h"
#include "gameplay/Blocks.h"
#include "gameplay/BombBlocks.h"
#include "gameplay/Boosters.h"
#include "gameplay/GuideLine.h"
#include "gameplay/ItemBlocks.h"
#include "gameplay/MultiCellBlocks.h"
#include "gameplay/PlayField.h"
#include "gameplay/ScoreHandler.h"
#include "gameplay/StatefulBlocks.h"

using engine::Color;
using engine::SceneObject;
using engine::SpriteView;
using engine::Vec2;
using engine::Vec3;

namespace {

// Taken from CBlock so that hitboxes, and the offsets of blocks spanning several cells, follow the
// same cell size as the grid.
constexpr float kW = CBlock::kCellWidth, kH = CBlock::kCellHeight;

// Creates a child object carrying one sprite and returns its view, not the object; callers use
// GetObject() when they need to hide, scale or keep the child. The single scale value goes to both
// x and y, so a stretched sprite has to overwrite the child's scale afterwards, as the beams and
// the praise glow do.
SpriteView* Sprite(SceneObject& parent, const char* name, const char* sprite, int order, Vec3 pos = {},
                   float scale = 1, const char* layer = "Default") {
    SceneObject* o = SceneObject::Create(name, &parent);
    o->SetLocalPosition(pos);
    o->SetLocalScale({scale, scale, 1});
    auto* r = o->Attach<SpriteView>();
    // EmptyBlock passes a null body: it still gets a view, but no picture is set on it.
    if (sprite) r->SetSprite(sprite);
    r->SetSortingOrder(order);
    r->SetDrawLayerName(layer);
    return r;
}

// Sorting order 2 puts the number above the body at 0 and the overlays and decorations at 1. The
// "0" is only the text it starts with.
engine::WorldText* LifeText(SceneObject& parent, Vec3 pos = {}, float size = 22) {
    SceneObject* o = SceneObject::Create("life", &parent);
    o->SetLocalPosition(pos);
    auto* t = o->Attach<engine::WorldText>("0");
    t->SetFontSize(size);
    t->SetSortingOrder(2);
    return t;
}

// A short-lived effect: plays its particle bursts and fades its sprites once it is placed, then
// goes back to the pool.
class PooledEffect : public engine::Component {
public:
    // Used both as the length of the fade and scale tweens and as the wait before release, so the
    // sprites finish just as the effect is given back.
    float lifetime = 0.8f;
    bool returnsToPool = true;  // false: another component of the effect gives it back
    // Multiplies each axis separately: a beam scaled {12, 0.25, 1} with growTo {1, 0.2, 1} ends at
    // {12, 0.05, 1}, keeping its length while it thins out.
    Vec3 growTo{1, 1, 1};       // the sprites' scale at the end, times their start scale
    // These point to components of the effect's own root and children; the lists do not own them.
    std::vector<engine::ParticleEmitter*> particles;
    std::vector<SpriteView*> sprites;

    // Runs on each activation, so an effect taken from the pool again replays from the start.
    void OnActivate() override { StartRoutine(Run()); }

private:
    // Waits a frame, starts the emitters, resets each sprite and starts its tweens, then sleeps
    // for the lifetime and releases the object. The reset has to come before the tweens, because
    // the previous run left the sprites transparent and at their final scale.
    engine::Routine Run() {
        co_await engine::NextFrame();  // placed by the caller in the frame it was taken
        for (auto* p : particles) p->Play();
        for (auto* s : sprites) {
            engine::SceneObject* o = s->GetObject();
            // The start scale is recorded on the first run only. Later runs find the sprite still
            // grown: a ring of scale 4 with growTo 3 ends at 12, and reading the scale afresh
            // would make the second run grow from 12 to 36.
            if (!start_.count(o)) start_[o] = o->LocalScale();
            const Vec3 s0 = start_[o];
            o->SetLocalScale(s0);
            // The last run faded alpha to 0, so it is put back to full before fading again; red,
            // green and blue stay as the template set them.
            Color c = s->GetColor();
            c.a = 1;
            s->SetColor(c);
            engine::TweenFade(s, 0.0f, lifetime).WithEase(engine::Ease::InQuad);
            engine::TweenScale(o, Vec3{s0.x * growTo.x, s0.y * growTo.y, s0.z * growTo.z}, lifetime)
                .WithEase(engine::Ease::OutQuad);
        }
        co_await engine::Sleep(lifetime);
        // When the flag is false the routine simply ends here and the object stays out until its
        // other component releases it, which avoids giving it back twice.
        if (returnsToPool) Quorvane::ObjectPoolManager::Release(GetObject());
    }
    // Start scale of each sprite object, filled on first use and kept across trips through the
    // pool.
    std::map<engine::SceneObject*, Vec3> start_;
};

// Pops its object in from a smaller size whenever it is shown.
class PopIn : public engine::Component {
public:
    void OnActivate() override {
        // Starting from half size each time is what makes the pop repeat; without it a reused
        // object would already be at full size. The tween ends at scale 1, so any other scale set
        // on this object is lost.
        GetObject()->SetLocalScale({0.5f, 0.5f, 1});
        engine::TweenScale(GetObject(), 1.0f, 0.3f).WithEase(engine::Ease::OutBack);
    }
};

// Attaches one emitter to the given object and returns it so the caller can still adjust its
// settings. The speed is an upper limit: 3.5 gives particles between 1.4 and 3.5. Particles shrink
// to a fifth of their size, so 0.12 ends at 0.024. Calling it twice on one root gives two
// independent emitters, as in CoinBrickCrash.
engine::ParticleEmitter* Burst(SceneObject& root, Color colour, int count, const char* sprite = "fx_square",
                               float size = 0.12f, float speed = 3.5f) {
    engine::ParticleBurstSettings s;
    s.count = count;
    s.speedMin = speed * 0.4f;
    s.speedMax = speed;
    s.startColor = colour;
    s.sprite = sprite;
    s.startSize = size;
    s.endSize = size * 0.2f;
    // Off by default because PooledEffect calls Play() itself, a frame after activation, when the
    // effect has been placed. Bursts without a PooledEffect, such as those of LockBlock and
    // CoinAddBlock, switch it back on.
    s.playOnActivate = false;
    s.spinDegreesPerSecond = 360;
    auto* p = root.Attach<engine::ParticleEmitter>(s);
    p->SetDrawLayerName("Effect");
    return p;
}

// Joins bursts and sprites already made on this root to a PooledEffect that plays and releases
// them. Either list may be empty. The component is returned so that a template can change further
// fields, as BoosterItemGet does with returnsToPool.
PooledEffect* Effect(SceneObject& root, float lifetime, std::vector<engine::ParticleEmitter*> ps,
                     std::vector<SpriteView*> sprites, Vec3 grow = {1, 1, 1}) {
    auto* e = root.Attach<PooledEffect>();
    e->lifetime = lifetime;
    e->particles = std::move(ps);
    e->sprites = std::move(sprites);
    e->growTo = grow;
    return e;
}

// --- blocks

void Overlays(CBlock& b, SceneObject& root) {
    // The push order fixes the indexes in damageSpriteRenderer: 0 flash, 1 power flash, 2 crack.
    // The list holds no names, so keep this order, and keep it the same in AllBlock and TxTBlock,
    // which build their own overlays.
    for (const char* s : {"obj_brick_flash", "obj_brick_flash_power", "obj_brick_crack"}) {
        SpriteView* r = Sprite(root, s, s, 1);
        // Overlays start hidden, so a fresh block shows only its body and number.
        r->GetObject()->SetLive(false);
        b.damageSpriteRenderer.push_back(r);
    }
}

// Attaches the block component to the root and wires up the parts shared by ordinary kinds. It
// leaves collider2D unset because the shape differs by kind, so the caller adds it. With overlays
// or text turned off those members are not touched, and the caller must not use textLife.
template <class T>
T* BlockBase(SceneObject& root, const char* body, bool overlays = true, bool text = true) {
    T* b = root.Attach<T>();
    b->spriteRenderer = Sprite(root, "body", body, 0);
    if (overlays) Overlays(*b, root);
    if (text) b->textLife = LifeText(root);
    return b;
}

// A full-cell block with overlays and a number. It returns nothing, so templates that add more
// parts fetch the component again with Attached<T>().
template <class T>
void BoxKind(SceneObject& root, const char* body = "obj_brick_1") {
    T* b = BlockBase<T>(root, body);
    b->collider2D = root.Attach<engine::BoxHitbox>(Vec2{kW, kH});
}

// Same parts as BoxKind, but with a triangular hitbox filling half the cell. The corner must agree
// with the body picture, since it decides both the collision shape and where the number goes.
template <class T>
void TriangleKind(SceneObject& root, const char* body, engine::TriangleCorner corner) {
    T* b = BlockBase<T>(root, body);
    b->collider2D = root.Attach<engine::TriangleHitbox>(Vec2{kW, kH}, corner);
    // The number sits in the triangle's filled half.
    const float dx = (corner == engine::TriangleCorner::LeftDown || corner == engine::TriangleCorner::LeftUp)
                         ? -0.1f
                         : 0.1f;
    const float dy =
        (corner == engine::TriangleCorner::LeftDown || corner == engine::TriangleCorner::RightDown) ? -0.07f
                                                                                                    : 0.07f;
    // The offset points towards the filled corner: LeftDown gives (-0.1, -0.07) and RightUp gives
    // (0.1, 0.07). This relies on BlockBase having made the text, which it does by default.
    b->textLife->GetObject()->SetLocalPosition({dx, dy, 0});
}

// Items have neither damage overlays nor a number; textLife is left alone here and set only by
// StrikeKind.
template <class T>
T* ItemKind(SceneObject& root, const char* sprite) {
    T* b = root.Attach<T>();
    b->spriteRenderer = Sprite(root, "body", sprite, 0);
    auto* c = root.Attach<engine::CircleHitbox>(0.18f);
    // Item hitboxes are triggers, unlike the block hitboxes in the other helpers, which keep the
    // default setting.
    c->SetTrigger(true);
    b->collider2D = c;
    return b;
}

// An item that also shows a number, made smaller and moved off centre so that it does not cover
// the icon.
template <class T>
T* StrikeKind(SceneObject& root, const char* sprite) {
    T* b = ItemKind<T>(root, sprite);
    b->textLife = LifeText(root, {0.17f, -0.15f, 0}, 16);
    return b;
}

// Splits a 0xRRGGBB value into bytes: 0xffd54a becomes 255, 213, 74. Alpha is given from 0 to 1
// and truncated rather than rounded, so 0.9 becomes 229.
Color Hex(int rgb, float a = 1) {
    return Color::FromBytes((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, static_cast<int>(a * 255));
}

// A metal cover that an animator opens (fades out) and closes (fades in).
SpriteView* Cover(SceneObject& root, engine::Animator*& animator) {
    // The cover starts fully transparent, so a new block begins in the open state. The animator
    // parameter is a reference to the block's own field and is filled in below.
    SpriteView* metal = Sprite(root, "metal", "brick_metal", 1);
    metal->SetColor({1, 1, 1, 0});
    animator = root.Attach<engine::Animator>();
    // The clips run after this function has returned, so they capture the pointer by value. Each
    // build captures its own metal child, which must live as long as the animator.
    animator->AddClip("open", [metal](SceneObject&) { return engine::TweenFade(metal, 0.0f, 0.25f); });
    // Closing stops at 0.92, so a trace of the body still shows through the metal.
    animator->AddClip("close", [metal](SceneObject&) { return engine::TweenFade(metal, 0.92f, 0.25f); });
    return metal;
}

// A template's name and the function that fills an empty root object with its parts. Names are
// string literals, so they stay valid after the list itself is gone.
struct Entry {
    const char* name;
    std::function<void(SceneObject&)> build;
};

// Makes a new list on each call without running the build functions. Both public functions below
// read it, so a template added here is listed and registered alike, in the same order.
std::vector<Entry> Entries() {
    using engine::TriangleCorner;
    std::vector<Entry> e;
    // --- plain kinds
    e.push_back({"EmptyBlock", [](SceneObject& r) { BlockBase<EmptyBlock>(r, nullptr, false, false); }});
    e.push_back({"BoxBlock", [](SceneObject& r) { BoxKind<BoxBlock>(r); }});
    // In the four triangle kinds the suffix of the picture and the corner passed to the hitbox go
    // together: ld with LeftDown, lu with LeftUp, rd with RightDown, ru with RightUp. Change them
    // as a pair.
    e.push_back({"LDBlock", [](SceneObject& r) {
                     TriangleKind<LDBlock>(r, "obj_brick_1_ld", TriangleCorner::LeftDown);
                 }});
    e.push_back({"LUBlock",
                 [](SceneObject& r) { TriangleKind<LUBlock>(r, "obj_brick_1_lu", TriangleCorner::LeftUp); }});
    e.push_back({"RDBlock", [](SceneObject& r) {
                     TriangleKind<RDBlock>(r, "obj_brick_1_rd", TriangleCorner::RightDown);
                 }});
    e.push_back({"RUBlock", [](SceneObject& r) {
                     TriangleKind<RUBlock>(r, "obj_brick_1_ru", TriangleCorner::RightUp);
                 }});
    e.push_back({"RotBlock", [](SceneObject& r) {
                     auto* b = BlockBase<RotBlock>(r, "obj_brick_1_tri");
                     // A triangle with its tip at the top centre and a base 0.46 wide, so it needs
                     // a polygon instead of the half-cell triangle hitbox.
                     b->collider2D = r.Attach<engine::PolygonHitbox>(
                         std::vector<Vec2>{{0, 0.22f}, {0.23f, -0.205f}, {-0.23f, -0.205f}});
                     // Lowered towards the wide base, where there is more room for the number than
                     // near the tip.
                     b->textLife->GetObject()->SetLocalPosition({0, -0.06f, 0});
                 }});
    e.push_back({"FixedBlock", [](SceneObject& r) {
                     BoxKind<FixedBlock>(r);
                     // The rivets share sorting order 1 with the damage overlays and are mostly
                     // transparent, so the body stays visible under them.
                     Sprite(r, "rivets", "brick_fixed", 1)->SetColor({1, 1, 1, 0.35f});
                 }});
    e.push_back({"InfinityFixedBlock", [](SceneObject& r) {
                     // Built from BlockBase directly because BoxKind would add overlays and a
                     // number. This kind has neither, so its textLife and damageSpriteRenderer are
                     // not filled here.
                     auto* b = BlockBase<InfinityFixedBlock>(r, "brick_infinity", false, false);
                     b->collider2D = r.Attach<engine::BoxHitbox>(Vec2{kW, kH});
                 }});
    // --- stateful kinds
    e.push_back({"ChangeBlock", [](SceneObject& r) {
                     BoxKind<ChangeBlock>(r);
                     auto* b = r.Attached<ChangeBlock>();
                     // Cover does two jobs in this line: it sets the block's animator through the
                     // reference and returns the metal sprite, which this kind keeps.
                     b->metalBody = Cover(r, b->animator);
                 }});
    e.push_back({"FixedChangeBlock", [](SceneObject& r) {
                     BoxKind<FixedChangeBlock>(r);
                     auto* b = r.Attached<FixedChangeBlock>();
                     Sprite(r, "rivets", "brick_fixed", 1)->SetColor({1, 1, 1, 0.35f});
                     // Only the animator is kept here. The metal sprite is still reached through
                     // the pointer held by the two clips.
                     Cover(r, b->animator);
                 }});
    e.push_back({"GhostBlock", [](SceneObject& r) {
                     BoxKind<GhostBlock>(r);
                     r.Attached<GhostBlock>()->ghost = Sprite(r, "ghost", "brick_ghost_on", 1);
                 }});
    e.push_back({"LockBlock", [](SceneObject& r) {
                     BoxKind<LockBlock>(r);
                     auto* b = r.Attached<LockBlock>();
                     // img_lock holds the child object rather than its sprite view, so the lock is
                     // handled as a whole object.
                     b->img_lock = Sprite(r, "lock", "brick_lock", 1)->GetObject();
                     SceneObject* anim = SceneObject::Create("unlock", &r);
                     // No PooledEffect drives this burst, so it has to play by itself when its
                     // object becomes active. The object is switched off below, which holds the
                     // burst back until lockAnimation is made live.
                     Burst(*anim, Hex(0xffd54a), 14, "fx_star", 0.1f, 2.5f)->Settings().playOnActivate = true;
                     b->lockAnimation = anim;
                     anim->SetLive(false);
                 }});
    e.push_back({"KeyBlock", [](SceneObject& r) { BoxKind<KeyBlock>(r, "brick_key"); }});
    e.push_back({"LockDropBlock", [](SceneObject& r) {
                     BoxKind<LockDropBlock>(r);
                     r.Attached<LockDropBlock>()->lockdrop = Sprite(r, "land", "brick_land_2", 1);
                 }});
    e.push_back({"ChainBlock", [](SceneObject& r) {
                     BoxKind<ChainBlock>(r);
                     r.Attached<ChainBlock>()->chain = Sprite(r, "chain", "brick_chain", 1);
                 }});
    e.push_back({"CoinAddBlock", [](SceneObject& r) {
                     BoxKind<CoinAddBlock>(r, "brick_coin");
                     auto* b = r.Attached<CoinAddBlock>();
                     b->textLife->GetObject()->SetLocalPosition({0, -0.13f, 0});
                     b->textLife->SetFontSize(16);
                     SceneObject* shine = SceneObject::Create("shine", &r);
                     // Unlike the burst of LockBlock, this child is never switched off here, so
                     // the shine plays whenever the block itself is activated.
                     Burst(*shine, Hex(0xfff0a6), 6, "fx_star", 0.08f, 0.8f)->Settings().playOnActivate =
                         true;
                     b->goEffect = shine;
                 }});
    // --- items
    e.push_back({"RowHitBlock", [](SceneObject& r) { StrikeKind<RowHitBlock>(r, "item_rowhit"); }});
    e.push_back({"ColumnHitBlock", [](SceneObject& r) { StrikeKind<ColumnHitBlock>(r, "item_columnhit"); }});
    e.push_back({"MoveUpBlock", [](SceneObject& r) { ItemKind<MoveUpBlock>(r, "item_moveup"); }});
    e.push_back({"BallAddBlock", [](SceneObject& r) { ItemKind<BallAddBlock>(r, "item_addball_1"); }});
    e.push_back({"BallCopyBlock", [](SceneObject& r) { ItemKind<BallCopyBlock>(r, "item_ballcopy"); }});
    e.push_back({"BoosterBlock", [](SceneObject& r) { ItemKind<BoosterBlock>(r, "item_booster"); }});
    e.push_back({"PortalBlock", [](SceneObject& r) {
                     auto* b = ItemKind<PortalBlock>(r, "item_in");
                     // A second copy of the body's picture on a child of its own, so it can spin
                     // while the body, the root and its hitbox stay still.
                     SpriteView* swirl = Sprite(r, "portal", "item_in", 0);
                     b->portanIn = swirl->GetObject();
                     // One full turn takes 1.5 seconds and repeats for ever. Linear easing keeps
                     // the speed even where one turn meets the next; an eased turn would visibly
                     // slow down and start again.
                     engine::TweenLocalRotate(b->portanIn, {0, 0, 360}, 1.5f,
                                              engine::RotateMode::FastBeyond360)
                         .WithEase(engine::Ease::Linear)
                         .Repeat(-1, engine::LoopType::Accumulate);
                 }});
    // --- bombs and multi-cell blocks
    e.push_back(
        {"BombBlock", [](SceneObject& r) {
             BoxKind<BombBlock>(r, "brick_bomb_horiznontal");
             auto* b = r.Attached<BombBlock>();
             b->textLife->GetObject()->SetLocalPosition({0.17f, -0.1f, 0});
             b->textLife->SetFontSize(18);
             // All four sparks start at the same place with the same look, and are stored by
             // index. Each pulses between scale 0.8 and 1.25 without end, taking a quarter of a
             // second each way.
             for (int i = 0; i < 4; ++i) {
                 SpriteView* s = Sprite(r, "spark", "fx_star", 1, {0.06f, 0.17f, 0}, 0.8f);
                 s->SetColor(Hex(0xffe14d));
                 engine::TweenScale(s->GetObject(), 1.25f, 0.25f).Repeat(-1, engine::LoopType::PingPong);
                 b->sparks[i] = s->GetObject();
             }
         }});
    e.push_back({"RandomBombBlock", [](SceneObject& r) {
                     BoxKind<RandomBombBlock>(r, "brick_bomb_random");
                     auto* b = r.Attached<RandomBombBlock>();
                     b->textLife->GetObject()->SetLocalPosition({0.17f, -0.1f, 0});
                     b->textLife->SetFontSize(18);
                     SpriteView* s = Sprite(r, "icon", "fx_star", 1, {0.06f, 0.17f, 0}, 0.8f);
                     s->SetColor(Hex(0xff7ad9));
                     b->icon = s->GetObject();
                 }});
    e.push_back({"AllBlock", [](SceneObject& r) {
                     auto* b = r.Attach<AllBlock>();
                     // The block covers three by three cells while its root sits on the centre of
                     // a corner cell, so the middle is one cell away in x and y. Body, overlays,
                     // number and hitbox all use that offset.
                     b->spriteRenderer = Sprite(r, "body", "brick_allbomb", 0, {kW, kH, 0});
                     for (const char* s : {"obj_brick_flash", "obj_brick_flash_power", "obj_brick_crack"}) {
                         SpriteView* o = Sprite(r, s, s, 1, {kW, kH, 0}, 1);
                         // The overlay pictures are stretched threefold to cover the whole block.
                         // Overlays() cannot be used here, as it places them on the root at normal
                         // size.
                         o->GetObject()->SetLocalScale({3, 3, 1});
                         o->GetObject()->SetLive(false);
                         b->damageSpriteRenderer.push_back(o);
                     }
                     b->textLife = LifeText(r, {kW, kH - 0.2f, 0}, 34);
                     auto* c = r.Attach<engine::BoxHitbox>(Vec2{3 * kW, 3 * kH});
                     // With this offset the box runs from -0.5 to 2.5 cells on both axes, exactly
                     // the nine cells. Without it the box would be centred on the corner cell.
                     c->SetOffset({kW, kH});
                     b->collider2D = c;
                 }});
    e.push_back({"TxTBlock", [](SceneObject& r) {
                     auto* b = r.Attach<TxTBlock>();
                     // The quarters' colliders live on child objects; a body on the block's own
                     // object is what routes their contacts to the block.
                     r.Attach<engine::PhysicsBody>(engine::BodyType::Kinematic);
                     for (int q = 0; q < 4; ++q) {
                         // Each dir entry is a cell offset from the root, turned into a local
                         // position by the cell size. The overlays below use the same formula so
                         // that they line up with their quarters.
                         const Vec3 at{TxTBlock::dir[q].first * kW, TxTBlock::dir[q].second * kH, 0};
                         b->spriteRenderers[q] = Sprite(r, "quarter", "obj_brick_disable", 0, at);
                         SceneObject* qo = b->spriteRenderers[q]->GetObject();
                         b->collider2Ds[q] = qo->Attach<engine::BoxHitbox>(Vec2{kW, kH});
                     }
                     // The single sprite and collider fields shared with other kinds point to
                     // quarter 0 and do not stay unset; the full set is in the two arrays.
                     b->spriteRenderer = b->spriteRenderers[0];
                     b->collider2D = b->collider2Ds[0];
                     // Overlays are grouped by kind, then by quarter: indexes 0 to 3 are flashes,
                     // 4 to 7 power flashes, 8 to 11 cracks. The crack of quarter 2 is therefore 2
                     // * 4 + 2 = 10. Swapping the two loops would change every index except the
                     // first and last.
                     for (const char* s : {"obj_brick_flash", "obj_brick_flash_power", "obj_brick_crack"})
                         for (int q = 0; q < 4; ++q) {
                             const Vec3 at{TxTBlock::dir[q].first * kW, TxTBlock::dir[q].second * kH, 0};
                             SpriteView* o = Sprite(r, s, s, 1, at);
                             o->GetObject()->SetLive(false);
                             b->damageSpriteRenderer.push_back(o);
                         }
                     b->textBg = Sprite(r, "textbg", "fx_particle", 0, {kW / 2, kH / 2, 0}, 2.6f);
                     b->textBg->SetColor(Hex(0x1b2440, 0.8f));
                     b->textLife = LifeText(r, {kW / 2, kH / 2, 0}, 22);
                     // One step higher than the usual 2 that LifeText sets.
                     b->textLife->SetSortingOrder(3);
                 }});
    // --- balls and marks
    e.push_back({"Ball", [](SceneObject& r) {
                     r.SetPosition({0, 0, 99});
                     auto* b = r.Attach<Ball>();
                     b->rigidbody = r.Attach<engine::PhysicsBody>();
                     b->collider2D = r.Attach<engine::CircleHitbox>(0.07f);
                     // Order 3 draws the ball over ordinary block bodies, overlays and numbers,
                     // which use 0 to 2. The sprite is on a child, so its 0.75 scale does not
                     // affect the hitbox on the root.
                     b->spriteRenderer = Sprite(r, "img", "obj_ball", 3, {}, 0.75f);
                 }});
    e.push_back({"BallItem", [](SceneObject& r) {
                     auto* b = r.Attach<BallItem>();
                     // The view is on the root itself, so moving or scaling the object acts
                     // directly on the picture. The same goes for the guides and the warning icon.
                     b->spriteRenderer = r.Attach<SpriteView>();
                     b->spriteRenderer->SetSprite("item_addball_1");
                     b->spriteRenderer->SetSortingOrder(3);
                 }});
    e.push_back({"Guide", [](SceneObject& r) {
                     auto* g = r.Attach<Guide>();
                     // No picture is set here, only the slight transparency; the sprite has to be
                     // chosen after the object is taken.
                     g->spriteRenderer = r.Attach<SpriteView>();
                     g->spriteRenderer->SetColor({1, 1, 1, 0.85f});
                 }});
    e.push_back({"BoosterGuide", [](SceneObject& r) {
                     auto* g = r.Attach<BoosterGuide>();
                     g->spriteRenderer = r.Attach<SpriteView>();
                     // Order 4 keeps this mark above the balls, which are drawn at 3.
                     g->spriteRenderer->SetSortingOrder(4);
                 }});
    e.push_back({"WarningIcon", [](SceneObject& r) {
                     // Just a sprite on the effect layer: no component here times it out or
                     // returns it to the pool.
                     auto* s = r.Attach<SpriteView>();
                     s->SetSprite("icon_warning");
                     s->SetDrawLayerName("Effect");
                 }});
    // --- effects
    e.push_back({"BlockCrash", [](SceneObject& r) {
                     auto* fx = r.Attach<BlockCrashEffect>();
                     auto* chunks = Burst(r, Color::White(), 16, "fx_square", 0.13f, 4.0f);
                     auto* sparks = Burst(r, Color::White(), 8, "fx_particle", 0.07f, 5.5f);
                     // Gravity is changed for the sparks alone; the chunks keep the emitter's
                     // default.
                     sparks->Settings().gravity = 4;
                     fx->particles = {chunks, sparks};
                     // This effect has no PooledEffect, so its time limit comes from this separate
                     // component.
                     r.Attach<Quorvane::ObjectRemoveTimer>(1.0f);
                 }});
    // Makes the bar shared by the three line effects, 12 units long and as thick as asked. Entries
    // that use it capture it by value, because they run after this local variable is gone.
    const auto beam = [](SceneObject& r, Color c, float thick) {
        SpriteView* s = Sprite(r, "beam", "obj_brick_white", 0, {}, 1, "Effect");
        s->GetObject()->SetLocalScale({12, thick, 1});
        s->SetColor(c);
        return s;
    };
    e.push_back({"ItemLine", [beam](SceneObject& r) {
                     Effect(r, 0.35f, {Burst(r, Hex(0xffe680), 10, "fx_particle", 0.08f, 3)},
                            {beam(r, Hex(0xfff2b0), 0.25f)}, {1, 0.2f, 1});
                 }});
    e.push_back({"BombLine", [beam](SceneObject& r) {
                     Effect(r, 0.45f, {Burst(r, Hex(0xff8a3d), 20, "fx_particle", 0.12f, 4)},
                            {beam(r, Hex(0xffb35c), 0.8f)}, {1, 0.1f, 1});
                 }});
    // The bar thins from 0.8 to 0.08 over the lifetime while its length stays at 12, since growTo
    // leaves x at 1.
    e.push_back({"HammerLine", [beam](SceneObject& r) {
                     Effect(r, 0.45f, {Burst(r, Hex(0xffd23f), 20, "fx_star", 0.12f, 4)},
                            {beam(r, Hex(0xffe9a0), 0.8f)}, {1, 0.1f, 1});
                 }});
    e.push_back(
        {"BombCircle", [](SceneObject& r) {
             SpriteView* ring = Sprite(r, "ring", "fx_particle", 0, {}, 4, "Effect");
             ring->SetColor(Hex(0xff8a3d, 0.8f));
             Effect(r, 0.45f, {Burst(r, Hex(0xffb35c), 24, "fx_particle", 0.12f, 4)}, {ring}, {3, 3, 1});
         }});
    // With no sprites to fade, the effect only plays its burst and is released after the lifetime.
    e.push_back({"KeyOpen", [](SceneObject& r) {
                     Effect(r, 0.8f, {Burst(r, Hex(0xffd54a), 18, "fx_star", 0.12f, 3.5f)}, {});
                 }});
    e.push_back({"ChainCrash", [](SceneObject& r) {
                     Effect(r, 0.7f, {Burst(r, Hex(0xc9d1e6), 12, "fx_square", 0.1f, 3)}, {});
                 }});
    e.push_back({"CoinBrickCrash", [](SceneObject& r) {
                     Effect(r, 0.9f,
                            {Burst(r, Hex(0xffc933), 14, "fx_particle", 0.14f, 3.5f),
                             Burst(r, Hex(0xfff0a6), 8, "fx_star", 0.12f, 2.5f)},
                            {});
                 }});
    e.push_back(
        {"BallAddGet", [](SceneObject& r) {
             SpriteView* ring = Sprite(r, "ring", "fx_particle", 0, {}, 2, "Effect");
             ring->SetColor(Hex(0x6cff8a, 0.7f));
             Effect(r, 0.5f, {Burst(r, Hex(0x6cff8a), 10, "fx_particle", 0.08f, 2.5f)}, {ring}, {3, 3, 1});
         }});
    e.push_back({"BoosterItemGet", [](SceneObject& r) {
                     // BoosterItem shares the root with a PooledEffect: the latter plays the
                     // burst, fades the icon and grows it from 1 to 1.8, and leaves the release to
                     // the former.
                     r.Attach<BoosterItem>();
                     SpriteView* s = Sprite(r, "icon", "item_booster", 0, {}, 1, "Effect");
                     // The burst fades in 0.9 s; the item's own routine gives the effect back.
                     Effect(r, 0.9f, {Burst(r, Hex(0xffb020), 12, "fx_star", 0.1f, 3)}, {s}, {1.8f, 1.8f, 1})
                         ->returnsToPool = false;
                 }});
    e.push_back({"RandomAim", [](SceneObject& r) {
                     auto* b = r.Attach<RandomBombBullet>();
                     SpriteView* s = Sprite(r, "bullet", "fx_star", 0, {}, 1, "Effect");
                     s->SetColor(Hex(0xff7ad9));
                     b->bullet = s->GetObject();
                 }});
    e.push_back({"ScoreEffect", [](SceneObject& r) {
                     auto* fx = r.Attach<ScoreEffect>();
                     fx->scoreText = r.Attach<engine::WorldText>("0");
                     fx->scoreText->SetFontSize(20);
                     fx->scoreText->SetDrawLayerName("Effect");
                     fx->scoreText->SetColor(Hex(0xfff2b0));
                 }});
    e.push_back({"GoodText", [](SceneObject& r) {
                     auto* p = r.Attach<PraisePhrase>();
                     // Sits on the root, so glow, picture, outline and word all pop in together.
                     r.Attach<PopIn>();
                     // The two lists run in parallel: index 0 pairs the "good" picture with
                     // "Good!", index 1 the "great" one with "Great!". Add or reorder entries in
                     // both. The picture and word set below are those of index 0.
                     p->sprites = {"praise_good", "praise_great"};
                     p->words = {"Good!", "Great!"};
                     p->spriteBack = Sprite(r, "back", "fx_glow", 4, {}, 1, "Effect");
                     p->spriteBack->GetObject()->SetLocalScale({3.6f, 1.9f, 1});
                     p->spriteBack->SetColor(Hex(0xfff2a0, 0.45f));
                     p->spriteRenderer = Sprite(r, "picture", "praise_good", 4, {}, 0.9f, "Effect");
                     // The words sit on the ribbon's face, a little above the picture's middle.
                     SceneObject* outline = SceneObject::Create("outline", &r);
                     SceneObject* word = SceneObject::Create("word", &r);
                     word->SetLocalPosition({0, 0.1f, 0});
                     p->text = word->Attach<engine::WorldText>("Good!");
                     p->text->SetFontSize(46);
                     p->text->SetDrawLayerName("Effect");
                     p->text->SetColor(Hex(0xfffbe6));
                     // Called last, when the text already has its size, layer and colour, with a
                     // separate object to hold the outline.
                     OutlinedText::Decorate(outline, p->text, Hex(0x2a1240, 0.9f), 3.5f);
                 }});
    return e;
}

}  // namespace

namespace PlayField {

// Returns the names in list order, copied into strings that the caller owns.
std::vector<std::string> TemplateNames() {
    std::vector<std::string> names;
    for (auto& e : Entries()) names.emplace_back(e.name);
    return names;
}

// Hands over each name with its build function, in the order of the list; looping over Entries()
// does not itself build any object.
void RegisterTemplates(engine::Templates& templates) {
    for (auto& e : Entries()) templates.Register(e.name, e.build, true);
}

}  // namespace PlayField
