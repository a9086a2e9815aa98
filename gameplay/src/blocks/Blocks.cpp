/*
 * Picks the sprites of the simple block shapes, spins the rotating block and keeps empty cells
 * invisible. Each SetSprite stores the index in bgIndex and builds the sprite name from it, and
 * the shapes differ in the ending they add. RotateBlock keeps one endless tween per block under
 * its own id, while EmptyBlock is set up with no life and already removed.
 */
#include "gameplay/Blocks.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/media/SpriteView.h"
#include "engine/media/Text.h"
#include "gameplay/GameSprites.h"

void BoxBlock::SetSprite(int index) {
    bgIndex = index;
    if (spriteRenderer) spriteRenderer->SetSprite(GameSprites::Format("obj_brick_{0}", index));
}

void TriangleBlock::SetSprite(int index) {
    bgIndex = index;
    if (spriteRenderer) spriteRenderer->SetSprite(GameSprites::Format("obj_brick_{0}_", index) + suffix_);
}

void RotBlock::SetSprite(int index) {
    bgIndex = index;
    if (spriteRenderer) spriteRenderer->SetSprite(GameSprites::Format("obj_brick_{0}_tri", index));
}

void RotBlock::ChangeOrderInLayer(int layer) {
    CBlock::ChangeOrderInLayer(layer);
    if (textLife) textLife->SetSortingOrder(layer);
}

void RotBlock::RotateBlock() {
    ROTATIONID = std::to_string(GetObject()->InstanceId()) + "_rot";
    if (rotDir != 1 && rotDir != -1) return;
    // A second call resumes the tween under this id; starting another would add its turn to the
    // first and spin the block faster.
    if (engine::tweens::HasRunningTween(ROTATIONID)) {
        engine::tweens::Play(ROTATIONID);
        return;
    }
    // Degrees per second, with the sign against rotDir: for rotDir 1 and a fixed step of 0.02
    // seconds, each callback turns the block by -3 degrees.
    const float step = -static_cast<float>(rotDir) * 150.0f;
    engine::Handle<RotBlock> self(this);
    // The tween serves as a clock; its value is ignored, and the turning happens in the callback.
    engine::tweens::Virtual(0, 1, 1, [](float) {})
        .SetId(ROTATIONID)
        .BindLifetime(GetObject())
        .Repeat(-1)
        .WhenStepped([self, step] {
            RotBlock* b = self.Get();
            if (!b) return;
            const float d = step * engine::Time::fixedStepSeconds();
            engine::SceneObject* o = b->GetObject();
            engine::Vec3 e = o->LocalAngles();
            e.z += d;
            o->SetLocalAngles(e);
            // The number turns back by the same amount, so it stays upright.
            if (b->textLife) {
                engine::SceneObject* t = b->textLife->GetObject();
                engine::Vec3 te = t->LocalAngles();
                te.z -= d;
                t->SetLocalAngles(te);
            }
        });
}

void FixedBlock::SetSprite(int index) {
    bgIndex = index;
    if (spriteRenderer) spriteRenderer->SetSprite(GameSprites::Format("obj_brick_{0}", index));
}

void EmptyBlock::SetInfo() {
    life = 0;
    isRemove = true;
}

void EmptyBlock::Show() {
    if (spriteRenderer) spriteRenderer->SetEnabled(false);
    if (textLife) textLife->SetEnabled(false);
}
