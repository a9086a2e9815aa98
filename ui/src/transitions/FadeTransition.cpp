/*
 * Fades between pages with a full-screen image on an overlay canvas: its alpha rises to 1 on the
 * way out and falls to 0 on the way in. The layer is built on first need and then reused through
 * handles.
 */
#include "Zozid/FadeTransition.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Zozid {

using namespace engine;

FadeTransition::FadeTransition(float duration) : _duration(duration) {}

FadeTransition::~FadeTransition() = default;

void FadeTransition::SetFadeColor(Color color) {
    _fadeColor = color;
    _fadeInColor = {color.r, color.g, color.b, 0};
    _fadeOutColor = {color.r, color.g, color.b, 1};
    // An existing image keeps its current alpha, so a colour change during a fade does not make it
    // jump.
    if (ui::Image* image = FadeImage()) image->SetColor({color.r, color.g, color.b, image->alpha()});
}

ui::Image* FadeTransition::FadeImage() {
    // If the image has been destroyed, the whole layer is built again. Layer and image are stored
    // together, so Fade has to call this before it reads _fadeLayer.
    if (_fadeImage) return _fadeImage.Get();
    SceneObject* layer = ui::CreateElement("[FadeTransition]");
    auto* canvas = layer->Attach<ui::Canvas>();
    canvas->SetCanvasMode(ui::CanvasMode::Overlay);
    canvas->SetSortingOrder(1000);
    SceneObject* imageObj = ui::CreateElement("Image", layer);
    imageObj->SetLocalScale({1, 1, 1});
    imageObj->SetLocalPosition({0, 0, 0});
    ui::RectTransform::Of(imageObj)->Stretch();
    auto* image = imageObj->Attach<ui::Image>();
    image->SetColor(_fadeInColor);
    image->SetHitTarget(false);
    layer->SetLive(false);
    _fadeLayer = Handle<SceneObject>(layer);
    _fadeImage = Handle<ui::Image>(image);
    return image;
}

Routine FadeTransition::TransitionOut(APPageHandler* /*outPage*/) { return Fade(0, 1); }
Routine FadeTransition::TransitionIn(APPageHandler* /*page*/) { return Fade(1, 0); }

Routine FadeTransition::Fade(float from, float to) {
    Handle<ui::Image> image(FadeImage());
    Handle<SceneObject> layer = _fadeLayer;
    // Each direction gets half the duration: 1 second means 0.5 out and 0.5 in.
    const float fadeTime = _duration * 0.5f;
    const double start = Time::time();
    Color c = from < to ? _fadeInColor : _fadeOutColor;
    image->SetColor(c);
    layer->SetLive(true);
    auto unfinished = [&] { return image && (from < to ? image->alpha() < 1 : image->alpha() > 0); };
    while (unfinished()) {
        // Clamping lets a late frame land on the final alpha, and a zero duration gets there in
        // one step. The wait below then gives that alpha a frame before the layer is hidden.
        float t = fadeTime > 0 ? math::ClampUnit(float((Time::time() - start) / fadeTime)) : 1.0f;
        image->SetAlpha(math::Lerp(from, to, t));
        co_await NextFrame();
    }
    if (layer) layer->SetLive(false);
}

}  // namespace Zozid
