/*
 * Builds a still picture of a level in play from literal values, with no level data or game rules
 * behind it. The builder registered as "Demo" makes the camera, then hangs the board, the two bars
 * and the launcher with its guide under one root object. Sprites and texts go through two small
 * helpers that create, place and order an object. Positions are world units around the middle of
 * the screen, so the cell constants, the walls and the bounce bounds depend on one another. Once
 * built, the motion comes from two components: one moves the flying balls, the other replays the
 * crash burst.
 */
#include "DemoScene.h"

#include <cmath>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/Camera.h"
#include "engine/media/Particles.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"

namespace tarnwhistle {
namespace {

using namespace engine;

constexpr float kCellW = 0.62f, kCellH = 0.47f, kWidthGap = 2.47f;
// Indexed from 0, while Band() counts from 1.
const Color kBandColours[6] = {Color::FromBytes(0xfd, 0xa2, 0x03), Color::FromBytes(0x51, 0xbf, 0x00),
                               Color::FromBytes(0x00, 0x84, 0xff), Color::FromBytes(0xa8, 0x00, 0xe6),
                               Color::FromBytes(0xea, 0x28, 0x6d), Color::FromBytes(0xff, 0x5b, 0x1b)};

// An upper bound belongs to the lower band: 20 of 40 lives is 50 percent and gives 3, 24 of 40 is
// 60 percent and gives 4. A maxLife of 0 or less skips the division and gives band 1. The result
// becomes the number in the brick sprite names.
int Band(int life, int maxLife) {
    float p = maxLife > 0 ? 100.0f * life / maxLife : 0;
    return p <= 16.67f ? 1 : p <= 33.33f ? 2 : p <= 50 ? 3 : p <= 66.67f ? 4 : p <= 83.33f ? 5 : 6;
}

// The scale is the same on both axes; callers that need a stretched bar overwrite it afterwards.
// The position is relative to the parent, so an overlay on a block passes {} to sit at the block's
// centre.
SceneObject* Sprite(const std::string& name, const char* sprite, Vec3 pos, SceneObject* parent = nullptr,
                    int order = 0, float scale = 1) {
    auto* o = SceneObject::Create(name, parent);
    o->SetLocalPosition(pos);
    o->SetLocalScale({scale, scale, 1});
    auto* r = o->Attach<SpriteView>();
    r->SetSprite(sprite);
    r->SetSortingOrder(order);
    return o;
}

// The default order of 5 is above every sprite order used in this scene (-5 to 3). Returns the
// text component, so a caller can still align, turn or move it.
WorldText* Text(const std::string& name, std::string text, Vec3 pos, float size,
                SceneObject* parent = nullptr, int order = 5) {
    auto* o = SceneObject::Create(name, parent);
    o->SetLocalPosition(pos);
    auto* t = o->Attach<WorldText>(std::move(text));
    t->SetFontSize(size);
    t->SetSortingOrder(order);
    return t;
}

// Replays the crash burst in the band colours, as a destroyed block would.
class CrashLoop : public Component {
public:
    void Start() override { StartRoutine(Loop()); }

private:
    // Starts at index 4, the colour the emitter is built with, then goes on to 5, 0, 1 and so
    // forth. The wait of 0.9 seconds is longer than the longest particle life of 0.85, so one
    // colour has died out before the next bursts.
    Routine Loop() {
        int band = 4;
        bool first = true;
        while (true) {
            if (auto* ps = Attached<ParticleEmitter>()) {
                ps->SetStartColor(kBandColours[band]);
                ps->Play();
                // The first burst starts a little way in, so the opening frame already shows it.
                if (first) ps->Simulate(0.15f);
                first = false;
            }
            band = (band + 1) % 6;
            co_await Sleep(0.9f);
        }
    }
};

// A ball that bounces about the board area.
class DemoBall : public Component {
public:
    Vec2 velocity{2.4f, 3.6f};
    void Update() override {
        SceneObject* o = GetObject();
        Vec3 p = o->Position();
        p.x += velocity.x * Time::deltaTime();
        p.y += velocity.y * Time::deltaTime();
        // The bounds are tested after the move, so a ball gets slightly past one before it turns,
        // and the reversed speed counts from the next frame. They lie short of the walls at 3.16
        // and the floor line at -4.45 because the position is the ball's centre.
        if (p.x < -3.05f || p.x > 3.05f) velocity.x = -velocity.x;
        if (p.y < -3.9f || p.y > 3.8f) velocity.y = -velocity.y;
        o->SetPosition(p);
    }
};

void BuildBoard(SceneObject* board) {
    // Rows from the top of the board down: tile letters and lives.
    // B box, L/l/R/r triangle corners (ld, lu, rd, ru), T turning triangle, X bomb, K lock, C chain, + extra
    // ball, = row strike
    const char* rows[] = {
        "BBLBTBRBB", "B.BXB.BKB", "lB.BBB.Br", "BB+B.BCBB", "..B=B.B..",
    };
    // Must match the rows cell for cell, with 0 under each '.'. The items '+' and '=' carry a 1
    // that is not displayed.
    const int lives[5][9] = {
        {24, 31, 18, 40, 12, 36, 22, 29, 33}, {15, 0, 27, 30, 9, 0, 21, 1, 17},
        {11, 19, 0, 26, 38, 14, 0, 8, 20},    {6, 13, 1, 23, 0, 16, 25, 4, 10},
        {0, 0, 3, 1, 7, 0, 5, 0, 0},
    };
    // Equals the largest entry of the table, so the 40 in the top row is 100 percent and takes
    // band 6.
    const int maxLife = 40;
    for (int r = 0; r < 5; ++r) {
        int row = 9 - r;  // row 0 at the bottom
        for (int c = 0; c < 9; ++c) {
            char k = rows[r][c];
            if (k == '.') continue;
            int life = lives[r][c];
            // For r = 0 the row is 9 and y is 0.47 * 9 - 2.4 = 1.83; for r = 4 the row is 5 and y
            // is -0.05. Rows 0 to 4 stay empty for the balls.
            Vec3 pos{kCellW * c - kWidthGap, kCellH * row - 2.4f, 0};
            std::string name = std::to_string(c) + "/" + std::to_string(row);
            std::string band = std::to_string(Band(life, maxLife));
            std::string sprite;
            bool showLife = true;
            switch (k) {
                case 'L': sprite = "obj_brick_" + band + "_ld"; break;
                case 'l': sprite = "obj_brick_" + band + "_lu"; break;
                case 'R': sprite = "obj_brick_" + band + "_rd"; break;
                case 'r': sprite = "obj_brick_" + band + "_ru"; break;
                case 'T': sprite = "obj_brick_" + band + "_tri"; break;
                case 'X': sprite = "brick_bomb_cross"; break;
                case '+':
                    sprite = "item_addball_1";
                    showLife = false;
                    break;
                case '=':
                    sprite = "item_rowhit";
                    showLife = false;
                    break;
                // B, K and C share the plain brick; the lock or chain is laid over it as a child
                // below.
                default: sprite = "obj_brick_" + band; break;
            }
            SceneObject* block = Sprite(name, sprite.c_str(), pos, board);
            if (k == 'T') block->SetLocalAngles({0, 0, -20});
            if (k == 'K') {
                Sprite("lock", "brick_lock", {}, block, 1);
                showLife = false;
            }
            if (k == 'C') Sprite("chain", "brick_chain", {}, block, 3);
            if (showLife) {
                // Triangles carry their number towards the filled corner.
                Vec3 at{};
                if (k == 'L') at = {-0.1f, -0.06f, 0};
                if (k == 'R') at = {0.1f, -0.06f, 0};
                if (k == 'l') at = {-0.1f, 0.06f, 0};
                if (k == 'r') at = {0.1f, 0.06f, 0};
                // Order 2 draws the number above the brick at 0 and under the chain at 3.
                auto* t = Text("life", std::to_string(life), at, k == 'X' ? 16 : 22, block, 2);
                // The number is a child of the turned block and would lean with it; 20 degrees
                // back cancels the block's -20.
                if (k == 'T') t->GetObject()->SetLocalAngles({0, 0, 20});
                if (k == 'X') t->GetObject()->SetLocalPosition({0.19f, -0.13f, 0});
            }
        }
    }
}

void BuildHud(SceneObject* root) {
    // Top bar: the level title, the score and its stars.
    auto* bar = Sprite("topBar", "obj_wall", {0, 5.08f, 0}, root, -5);
    // Bars, walls and floor stretch the same small sprite: each scale is the wanted size divided
    // by 0.16, here 6.4 by 1.2 units giving 40 by 7.5. Another sprite size would need another
    // divisor.
    bar->SetLocalScale({6.4f / 0.16f, 1.2f / 0.16f, 1});
    bar->Attached<SpriteView>()->SetColor(Color::FromBytes(0x16, 0x19, 0x2d));
    auto* title = Text("level", "关卡 12", {0, 5.22f, 0}, 54, root);
    title->Settings().alignment = BoxAlign::MiddleCenter;
    Text("score", "<color=#9aa6d6>分数</color>  <color=#ffd23f>1,280</color>", {0, 4.72f, 0}, 26, root);
    for (int i = 0; i < 3; ++i) {
        auto* s = Sprite("star", "icon_star", {2.2f + i * 0.34f, 5.1f, 0}, root, 1, 0.3f);
        if (i == 2) s->Attached<SpriteView>()->SetColor(Color(0.35f, 0.38f, 0.5f));
    }
    auto* pause = Sprite("pause", "icon_pause", {-2.72f, 5.08f, 0}, root, 1, 0.62f);
    (void)pause;

    // The side walls and the floor line.
    for (float x : {-3.16f, 3.16f}) {
        auto* w = Sprite("wall", "obj_wall", {x, 0.1f, 0}, root, -4);
        w->SetLocalScale({0.08f / 0.16f, 8.9f / 0.16f, 1});
        w->Attached<SpriteView>()->SetColor(Color::FromBytes(0x3a, 0x42, 0x70));
    }
    auto* floor = Sprite("floor", "obj_wall", {0, -4.45f, 0}, root, -4);
    floor->SetLocalScale({6.4f / 0.16f, 0.05f / 0.16f, 1});
    floor->Attached<SpriteView>()->SetColor(Color::FromBytes(0x3a, 0x42, 0x70));

    // Bottom bar: the boosters with their prices.
    auto* bottom = Sprite("bottomBar", "obj_wall", {0, -5.1f, 0}, root, -5);
    bottom->SetLocalScale({6.4f / 0.16f, 1.2f / 0.16f, 1});
    bottom->Attached<SpriteView>()->SetColor(Color::FromBytes(0x16, 0x19, 0x2d));
    const char* icons[] = {"icon_hammer", "icon_laser", "icon_doubleball", "icon_thunder"};
    const char* prices[] = {"50", "80", "60", "120"};
    // Icons and prices are paired by index. The centres fall at -2.1, -0.7, 0.7 and 2.1, even
    // about the middle.
    for (int i = 0; i < 4; ++i) {
        float x = -2.1f + i * 1.4f;
        Sprite("booster", icons[i], {x, -4.98f, 0}, root, 1, 0.78f);
        auto* coin = Sprite("coin", "obj_ruby", {x - 0.2f, -5.47f, 0}, root, 1, 0.42f);
        (void)coin;
        Text("price", std::string("<color=#ffd23f>") + prices[i] + "</color>", {x + 0.1f, -5.47f, 0}, 22,
             root);
    }
}

void BuildPlay(SceneObject* root) {
    // The launcher: the ball on the floor line, its arrow and the count.
    Vec3 launch{0.35f, -4.32f, 0};
    Sprite("ball", "obj_ball", launch, root, 3);
    auto* arrow = Sprite("shooter", "obj_shooter", launch, root, 2, 1.25f);
    // The same 32 degrees must be used for the guide direction below, or the arrow and the dots
    // part. Positive angles turn left from straight up.
    arrow->SetLocalAngles({0, 0, 32});
    arrow->Attached<SpriteView>()->SetColor(Color(1, 1, 1, 0.8f));
    Text("ballCount", "x<size=30>36</size>", {launch.x + 0.55f, launch.y + 0.02f, 0}, 22, root);

    // The guide: dots towards the left wall, then ten dots of the rebound.
    Vec2 dir{-std::sin(32 * math::kDeg2Rad), std::cos(32 * math::kDeg2Rad)};
    Vec2 p = launch.xy();
    const float gap = 0.16f;
    // Each step moves x by about -0.085, so from 0.35 the wall bound is first passed at i = 40,
    // near x = -3.04 and y = 1.11, after 39 plain dots. The limit of 200 only ends the loop if a
    // changed direction never reaches the left wall.
    for (int i = 1; i < 200; ++i) {
        Vec2 q = p + dir * (gap * i);
        if (q.x < -2.98f) {
            Sprite("guideBall", "obj_ball", {q.x, q.y, 0}, root, -1);
            // A side wall reverses x and keeps y; the rebound dots then fade from alpha 0.84 to
            // 0.30.
            Vec2 r{-dir.x, dir.y};
            for (int k = 1; k <= 10; ++k) {
                Vec2 d = q + r * (gap * k);
                Sprite("guide", "obj_guide", {d.x, d.y, 0}, root, -2)
                    ->Attached<SpriteView>()
                    ->SetColor(Color(1, 1, 1, 0.9f - k * 0.06f));
            }
            break;
        }
        Sprite("guide", "obj_guide", {q.x, q.y, 0}, root, -2);
    }

    // Balls in flight.
    const Vec3 flying[] = {{1.6f, -1.2f, 0}, {2.3f, 0.4f, 0}, {-0.6f, -0.5f, 0}, {1.1f, -2.6f, 0}};
    const Vec2 vel[] = {{2.1f, 3.9f}, {-2.8f, 2.2f}, {-1.9f, -3.4f}, {3.1f, 1.7f}};
    for (int i = 0; i < 4; ++i) {
        auto* b = Sprite("flyingBall", "obj_ball", flying[i], root, 3);
        b->Attach<DemoBall>()->velocity = vel[i];
    }

    // A block just broke here: its crash burst.
    auto* crash = SceneObject::Create("BlockCrash", root);
    // Column 5 of row 5, a '.' in the last board row, so the burst at (0.63, -0.05) fills a real
    // gap between blocks.
    crash->SetLocalPosition({kCellW * 5 - kWidthGap, kCellH * 5 - 2.4f, 0});
    ParticleBurstSettings s;
    s.count = 26;
    s.sprite = "fx_square";
    s.speedMin = 1.2f;
    s.speedMax = 3.2f;
    s.gravity = 6;
    s.startSize = 0.13f;
    s.endSize = 0.05f;
    s.spinDegreesPerSecond = 0;
    s.lifetimeMin = 0.5f;
    s.lifetimeMax = 0.85f;
    s.startColor = kBandColours[4];
    auto* ps = crash->Attach<ParticleEmitter>(s);
    // One above the default text order, so the squares fly over the numbers too.
    ps->SetSortingOrder(6);
    crash->Attach<CrashLoop>();
}

}  // namespace

void BuildDemoScene(Scene&) {
    auto* cam = SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetLocalPosition({0, 0, -10});
    auto* camera = cam->Attach<Camera>();
    // Shows y from -5.68 to 5.68. The top bar, centred at 5.08 and 1.2 high, ends exactly at the
    // upper edge.
    camera->viewHalfHeight = 5.68f;
    camera->backgroundColor = Color::FromBytes(0x22, 0x27, 0x45);

    auto* root = SceneObject::Create("Demo");
    auto* board = SceneObject::Create("Board", root);
    BuildBoard(board);
    BuildHud(root);
    BuildPlay(root);
}

void RegisterDemoScene(SceneSwitcher& scenes) { scenes.RegisterScene("Demo", BuildDemoScene); }

}  // namespace tarnwhistle
