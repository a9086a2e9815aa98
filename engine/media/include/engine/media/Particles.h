#pragma once
// Particle bursts for crash and pickup effects: `count` particles leave the object's position at
// once in random directions within `spreadDegrees` around `directionDegrees`, with a random speed
// and lifetime, fall with `gravity`, shrink from startSize to endSize and fade out.
// Particles live in world space (moving the object does not drag them) and follow scaled time.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/media/Renderer.h"
#include "engine/media/Sprite.h"

namespace engine {

struct ParticleBurstSettings {
    int count = 16;
    float speedMin = 1.5f, speedMax = 4.0f;         // world units per second
    float lifetimeMin = 0.35f, lifetimeMax = 0.7f;  // seconds
    float gravity = 9.0f;                           // world units per second², downwards
    float startSize = 0.12f, endSize = 0.02f;       // world units
    float directionDegrees = 90, spreadDegrees = 360;
    float spinDegreesPerSecond = 0;  // random in [-spin, spin]
    Color startColor = Color::White();
    float endAlpha = 0;
    std::string sprite = "fx_particle";
    bool playOnActivate = true;
    bool useRealTime = false;
};

class ParticleEmitter : public Renderer {
public:
    ParticleEmitter() = default;
    explicit ParticleEmitter(ParticleBurstSettings settings) : settings_(std::move(settings)) {}

    ParticleBurstSettings& Settings() { return settings_; }
    const ParticleBurstSettings& Settings() const { return settings_; }
    Color StartColor() const { return settings_.startColor; }
    void SetStartColor(Color c) { settings_.startColor = c; }
    void SetSeed(std::uint32_t seed) { rng_.seed(seed); }

    // Emits one burst (earlier particles keep flying).
    void Play();
    void Stop();  // removes every particle
    bool IsAlive() const { return !particles_.empty(); }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    // Moves the particles on by dt seconds (Update does this with the frame's time).
    void Simulate(float dt);

    void OnActivate() override;
    void OnDeactivate() override;
    void Update() override;
    void Render(Graphics& graphics, const Camera& camera) override;

private:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, lifetime = 1, angle = 0, spin = 0;
    };
    ParticleBurstSettings settings_;
    std::vector<Particle> particles_;
    std::mt19937 rng_{0x7a57u};
    SpritePtr sprite_;
    std::string spriteName_;
};

}  // namespace engine
