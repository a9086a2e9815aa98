#pragma once
// An audio player: a component that plays one clip at a time on a mixer channel of its own.
//
// Its timeline follows the engine's frames in real (unscaled) time, like the sound it plays, so on
// the manual clock a test can step it frame by frame; it stands still while the application is
// paused. A player counts as playing from the call on: through a delayed start, and for the clip's
// length (until stopped when it loops). It plays only while its object is active and it is enabled;
// being disabled stops it.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/media/AudioClip.h"

namespace engine {

class AudioSystem;

class AudioPlayer : public Component {
public:
    AudioPlayer() = default;
    ~AudioPlayer() override;

    // Changing the clip stops the player.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
    // The clip's name, or an empty text without a clip.
    std::string ClipName() const;

    float Volume() const { return volume_; }
    void SetVolume(float volume);  // 0..1
    bool Loop() const { return loop_; }
    // Turning looping off lets the current round finish.
    void SetLoop(bool loop);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);  // silent, but the timeline runs on

    // Starts the clip from its beginning now (a playing clip restarts). Without a clip, or on an
    // inactive object, nothing plays.
    void Play();
    // Starts the clip `seconds` after the call; the player is busy from the call on.
    void PlayDelayed(float seconds);
    // Stops the sound, or cancels a start that is still waiting.
    void Stop();

    // Playing or waiting to start.
    bool IsPlaying() const { return state_ != State::Stopped; }
    // Waiting for a delayed start.
    bool IsWaitingToStart() const { return state_ == State::Waiting; }
    // Seconds into the clip (0 while stopped or waiting).
    double PlaybackTime() const;

protected:
    void Update() override;
    void OnDeactivate() override;
    void OnPauseChange(bool paused) override;
    void OnTeardown() override;

private:
    enum class State { Stopped, Waiting, Playing };

    void Begin(double delay);
    void StartVoice(bool loop);
    void HaltVoice();
    void ApplyVolume();
    void ReleaseChannel();

    std::shared_ptr<const AudioClip> clip_;
    float volume_ = 1;
    bool loop_ = false;
    bool mute_ = false;

    State state_ = State::Stopped;
    double delay_ = 0;
    double elapsed_ = 0;           // since the call while waiting, since the start while playing
    double end_ = 0;               // when a non-looping play ends, on the elapsed timeline
    std::int64_t callFrame_ = -1;  // the frame of the last call; its time passed before the call

    Handle<AudioSystem> system_;  // the system that lent `channel_`
    int channel_ = -1;
};

}  // namespace engine
