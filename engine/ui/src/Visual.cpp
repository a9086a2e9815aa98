/*
 * Gives graphics their tint fades, draw colour, visibility notices and shadow drawing, and gives
 * masks their clip on screen. Starting a fade only records it and queues the graphic with the UI
 * system, which steps it until it ends. Rendering combines the graphic's colour, its tint and the
 * group alpha, then draws the enabled shadows and the shape itself through DrawShape.
 */
#include "engine/ui/Visual.h"

#include "ComponentKinds.h"
#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void Visual::FadeColorTo(Color target, float duration, bool onRealClock, bool useAlpha, bool useRGB) {
    Color to = target;
    if (!useRGB) to.r = tint_.r, to.g = tint_.g, to.b = tint_.b;
    if (!useAlpha) to.a = tint_.a;
    // There is nothing to animate here, so the tint is set at once; clearing the duration also
    // stops a fade already running.
    if (duration <= 0 || !IsActive() || to == tint_) {
        tint_ = to;
        fadeDuration_ = 0;
        return;
    }
    // Starting from the present tint lets a new fade take over midway without a jump.
    fadeFrom_ = tint_;
    fadeTo_ = to;
    fadeElapsed_ = 0;
    fadeDuration_ = duration;
    fadeUnscaled_ = onRealClock;
    if (auto* ui = UiSystem::Get()) ui->AddFading(this);
}

void Visual::FadeAlphaTo(float alpha, float duration, bool onRealClock) {
    FadeColorTo(Color(1, 1, 1, alpha), duration, onRealClock, true, false);
}

void Visual::StepFade(float scaledDt, float realDt) {
    if (fadeDuration_ <= 0) return;
    fadeElapsed_ += fadeUnscaled_ ? realDt : scaledDt;
    // With a duration of 0.1, 0.05 elapsed gives t = 0.5; a long frame is clamped to 1 and lands
    // on the target.
    float t = math::ClampUnit(fadeElapsed_ / fadeDuration_);
    tint_ = Color::Lerp(fadeFrom_, fadeTo_, t);
    if (t >= 1) fadeDuration_ = 0;
}

Color Visual::DrawColor(float groupAlpha) const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a * groupAlpha};
}

bool Visual::CastRay(Vec2 screenPoint, const Camera* eventCamera) const {
    auto* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPoint, eventCamera);
}

void Visual::SetLayoutDirty() {
    if (!GetObject() || !GetObject()->IsLive()) return;
    LayoutPass::QueueRelayout(rectTransform());
}

void Visual::OnDeactivate() {
    SetVisible(false);
    // The parent's layout loses this element.
    if (SceneObject* p = GetObject()->Parent())
        if (auto* prt = p->Attached<RectTransform>()) LayoutPass::QueueRelayout(prt);
}

void Visual::SetVisible(bool visible) {
    if (visible == visible_) return;
    // The flag is set before the hooks run, so a hook that asks for the same state again returns
    // at once.
    visible_ = visible;
    Handle<Visual> alive(this);
    for (auto* b : GetObject()->AllAttached<UiComponent>()) {
        // An earlier hook may have destroyed the object, and the remaining components with it.
        if (!alive) return;
        Engine::Guard(visible ? "OnShownOnScreen" : "OnHiddenFromScreen", b, [&] {
            if (visible)
                b->OnShownOnScreen();
            else
                b->OnHiddenFromScreen();
        });
    }
}

Affine Visual::LocalToScreen(const DrawContext& ctx, Vec2 offset) const {
    Affine m = ctx.worldToScreen * GetObject()->WorldMatrix();
    // The offset is applied first, in local units, so it turns and scales with the object.
    if (offset.x != 0 || offset.y != 0) m = m * Affine{1, 0, 0, 1, offset.x, offset.y};
    return m;
}

void Visual::Render(const DrawContext& ctx) {
    if (!ctx.graphics || !rectTransform()) return;
    Color own{color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
    // Shadows first (under the graphic); copied, as drawing may run a subclass's code.
    std::vector<DropShadow*> shadows;
    {
        detail::ComponentKinds scratch;
        for (auto& k : detail::KindsOf(GetObject(), scratch).All())
            if (k.shadow && k.shadow->IsEnabled()) shadows.push_back(k.shadow);
    }
    for (DropShadow* s : shadows) {
        Color c = s->shadowColor;
        c.a *= (s->useGraphicAlpha ? own.a : 1.0f) * ctx.alpha;
        if (c.a > 0.001f) DrawShape(ctx, c, s->shadowOffset);
    }
    DrawShape(ctx, {own.r, own.g, own.b, own.a * ctx.alpha}, {});
}

Rect RectClip::ScreenClip() const {
    auto* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->ScreenRect();
    Canvas* canvas = GetCanvas();
    float s = 1;
    if (canvas) {
        Affine m = canvas->WorldToScreen() * GetObject()->WorldMatrix();
        // The square root of the determinant gives the mean scale: doubling both axes makes it 4,
        // hence 2, so a padding of 5 takes 10 pixels off each side.
        s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    }
    return {r.x + padding.x * s, r.y + padding.y * s, std::max(0.0f, r.width - 2 * padding.x * s),
            std::max(0.0f, r.height - 2 * padding.y * s)};
}

}  // namespace engine::ui
