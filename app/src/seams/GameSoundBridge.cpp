/*
 * Passes the game's sound requests on to Zozid::APSound and keeps no state of its own.
 */
#include "seams/GameSoundBridge.h"

#include "Zozid/APSound.h"

namespace tarnwhistle {
namespace {

class APSoundPlayer final : public IGameSound {
public:
    void Play(const std::string& name, float volume, bool loop, bool skipIfPlaying) override {
        // The second argument has the opposite sense of skipIfPlaying, hence the negation: a
        // caller asking to skip a sound already playing passes true, and APSound receives false.
        Zozid::APSound::Play(name, !skipIfPlaying, volume, loop);
    }
    void PlayDelayed(float delay, const std::string& name, float volume, bool loop,
                     bool skipIfPlaying) override {
        Zozid::APSound::Play(delay, name, !skipIfPlaying, volume, loop);
    }
    bool IsPlaying(const std::string& name) const override { return Zozid::APSound::IsPlaying(name); }
};

}  // namespace

std::shared_ptr<IGameSound> MakeAPSoundPlayer() { return std::make_shared<APSoundPlayer>(); }

}  // namespace tarnwhistle
