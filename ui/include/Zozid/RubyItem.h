#pragma once
// One pooled coin (pool name "RubyItem") that flies from where coins were earned to the coin
// counter in 1.2 s, flipping all the way, then calls back, plays "ruby" and goes back to the pool.
#include <functional>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class SpriteView;
}

namespace Zozid {

class RubyItem : public engine::Component {
public:
    static constexpr const char* kPoolName = "RubyItem";

    void StartMove(engine::Vec3 startPos, engine::Vec3 endPos, std::function<void()> callback = {});
    // A small rise and fade, then back to the pool.
    void MoveUp();

    void OnCreate() override;

private:
    engine::Routine Move(engine::Vec3 endPos, std::function<void()> callback);
    engine::Routine Rise();
    void ResetLook(float scale);
    engine::Handle<engine::SpriteView> spriteRenderer;
    engine::Handle<engine::SceneObject> myTransform;
};

}  // namespace Zozid
