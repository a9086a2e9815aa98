/*
 * Throws a burst of sprites from the object's position and draws them until their lifetimes run
 * out. Play makes the whole burst at once, Update ages it through Simulate, and Render derives
 * size and alpha from each particle's age. Positions are in world space, so a burst stays behind
 * when its object moves.
 */
#include "engine/media/Particles.h"

#include <cmath>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/Camera.h"
#include "engine/media/Graphics.h"

namespace engine {

void ParticleEmitter::OnActivate() {
    if (settings_.playOnActivate) Play();
}

void ParticleEmitter::OnDeactivate() { particles_.clear(); }

// Adds to the particles still alive, so a second call overlaps the first burst.
void ParticleEmitter::Play() {
    Vec2 origin = GetObject() ? GetObject()->Position().xy() : Vec2{};
    auto uniform = [&](float a, float b) {
        // The distribution needs its bounds in order and leaves the upper one out, so nextafter
        // brings b back in.
        if (b < a) std::swap(a, b);
        return std::uniform_real_distribution<float>(a, std::nextafter(b, b + 1))(rng_);
    };
    for (int i = 0; i < settings_.count; ++i) {
        // Direction 90 with spread 60 gives angles from 60 to 120 degrees.
        float angle =
            (settings_.directionDegrees + uniform(-0.5f, 0.5f) * settings_.spreadDegrees) * math::kDeg2Rad;
        float speed = uniform(settings_.speedMin, settings_.speedMax);
        Particle p;
        p.position = origin;
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        // The floor keeps the division by lifetime in Render away from zero.
        p.lifetime = std::max(0.01f, uniform(settings_.lifetimeMin, settings_.lifetimeMax));
        p.angle = settings_.spinDegreesPerSecond != 0 ? uniform(0, 360) : 0;  // unrotated draws are cheaper
        p.spin = uniform(-settings_.spinDegreesPerSecond, settings_.spinDegreesPerSecond);
        particles_.push_back(p);
    }
}

void ParticleEmitter::Stop() { particles_.clear(); }

void ParticleEmitter::Simulate(float dt) {
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.velocity.y -= settings_.gravity * dt;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleEmitter::Update() {
    Simulate(settings_.useRealTime ? Time::realDeltaTime() : Time::deltaTime());
}

void ParticleEmitter::Render(Graphics& graphics, const Camera& camera) {
    if (particles_.empty()) return;
    if (!sprite_ || spriteName_ != settings_.sprite) {
        spriteName_ = settings_.sprite;
        sprite_ = Sprites::Get(spriteName_);
        if (!sprite_) return;
    }
    Affine view = camera.WorldToScreenMatrix();
    Vec2 world = sprite_->WorldSize();
    // The longer side takes the set size: a 2 x 1 sprite at size 0.5 is scaled by 0.25.
    float base = std::max(world.x, world.y);
    for (const auto& p : particles_) {
        float t = math::ClampUnit(p.age / p.lifetime);
        float size = math::Lerp(settings_.startSize, settings_.endSize, t) / base;
        float rad = p.angle * math::kDeg2Rad;
        float c = std::cos(rad) * size, s = std::sin(rad) * size;
        Affine m{c, s, -s, c, p.position.x, p.position.y};
        Color col = settings_.startColor;
        // Squaring t holds the fade back: halfway to an endAlpha of 0, alpha is still 0.75.
        col.a *= math::Lerp(1.0f, settings_.endAlpha, t * t);
        graphics.DrawSprite(*sprite_, view * m, col);
    }
}

}  // namespace engine
