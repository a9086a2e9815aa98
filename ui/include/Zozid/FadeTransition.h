#pragma once
// The page transition: a full-screen colour layer that fades in over half the duration (out) and
// away over the other half (in), on scaled game time. The layer is an overlay canvas of sort order
// 1000 made at first use; it catches no touches (the pages have their input off meanwhile).
#include "Zozid/Screen.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
}

namespace Zozid {

class FadeTransition : public IPageTransition {
public:
    explicit FadeTransition(float duration);
    ~FadeTransition() override;
    FadeTransition(const FadeTransition&) = delete;
    FadeTransition& operator=(const FadeTransition&) = delete;

    float Duration() const { return _duration; }
    void SetDuration(float seconds) { _duration = seconds; }
    engine::Color FadeColor() const { return _fadeColor; }
    // Sets the colour; the two fade ends take its red, green and blue; the image keeps its alpha.
    void SetFadeColor(engine::Color color);
    // The full-screen image of the layer (made at first use).
    engine::ui::Image* FadeImage();
    // The layer's object, or none before the first use.
    engine::SceneObject* FadeLayer() const { return _fadeLayer.Get(); }

    engine::Routine TransitionIn(APPageHandler* page) override;
    engine::Routine TransitionOut(APPageHandler* outPage) override;

private:
    engine::Routine Fade(float from, float to);
    float _duration = 1;
    engine::Color _fadeColor = engine::Color::Black();
    engine::Color _fadeInColor{0, 0, 0, 0};
    engine::Color _fadeOutColor{0, 0, 0, 1};
    engine::Handle<engine::SceneObject> _fadeLayer;
    engine::Handle<engine::ui::Image> _fadeImage;
};

}  // namespace Zozid
