#include "engine/media/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/media/AudioSystem.h"

namespace engine {
namespace {

// Frame times are floats: 42 frames of 1/60 s must count as the 0.7 s they stand for.
constexpr double kTimeSlack = 1e-4;
constexpr double kNoEnd = std::numeric_limits<double>::infinity();

bool EnginePaused() {
    auto* engine = Engine::Current();
    return engine && engine->IsPaused();
}

// The application's pause or the global one: either holds the timeline and the sound.
bool Held() { return EnginePaused() || AudioSystem::AllPaused(); }

}  // namespace

AudioPlayer::~AudioPlayer() { ReleaseChannel(); }

std::string AudioPlayer::ClipName() const { return clip_ ? clip_->Name() : std::string(); }

void AudioPlayer::SetClip(std::shared_ptr<const AudioClip> clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

void AudioPlayer::SetVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    ApplyVolume();
}

void AudioPlayer::SetMute(bool mute) {
    mute_ = mute;
    ApplyVolume();
}

void AudioPlayer::SetLoop(bool loop) {
    if (loop == loop_) return;
    loop_ = loop;
    if (state_ != State::Playing || !clip_) return;
    const double length = clip_->Length();
    // Finish the round that is playing; a single play that becomes a loop goes on at its end.
    end_ = loop ? end_ : (std::floor(elapsed_ / length) + 1) * length;
}

void AudioPlayer::Play() { Begin(0); }

void AudioPlayer::PlayDelayed(float seconds) {
    Begin(std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0);
}

void AudioPlayer::Begin(double delay) {
    Stop();
    if (!clip_ || clip_->Length() <= 0) return;
    if (!IsLiveAndEnabled()) {
        Log::Warning("audio: \"" + clip_->Name() + "\" not played: its player on '" + Name() +
                     "' is inactive or disabled");
        return;
    }
    callFrame_ = Time::frameCount();
    elapsed_ = 0;
    delay_ = delay;
    if (delay > 0) {
        state_ = State::Waiting;
        return;
    }
    state_ = State::Playing;
    end_ = loop_ ? kNoEnd : clip_->Length();
    StartVoice(loop_);
}

void AudioPlayer::Stop() {
    if (state_ == State::Playing) HaltVoice();
    state_ = State::Stopped;
    elapsed_ = 0;
}

double AudioPlayer::PlaybackTime() const {
    if (state_ != State::Playing || !clip_) return 0;
    const double length = clip_->Length();
    return elapsed_ < length ? elapsed_ : std::fmod(elapsed_, length);
}

void AudioPlayer::Update() {
    if (state_ == State::Stopped || Held()) return;
    if (Time::frameCount() == callFrame_) return;  // this frame's time went by before the call
    elapsed_ += Time::realDeltaTime();

    if (state_ == State::Waiting) {
        if (elapsed_ + kTimeSlack < delay_) return;
        state_ = State::Playing;
        elapsed_ = 0;  // the sound starts now, at the beginning of the clip
        end_ = loop_ ? kNoEnd : clip_->Length();
        StartVoice(loop_);
        return;
    }
    if (elapsed_ + kTimeSlack < end_) return;
    if (loop_) {
        // A single play that became a loop: keep going, looping from here.
        end_ = kNoEnd;
        StartVoice(true);
        return;
    }
    HaltVoice();  // the mixer has usually finished already; this keeps the two in step
    state_ = State::Stopped;
    elapsed_ = 0;
}

void AudioPlayer::OnDeactivate() { Stop(); }

void AudioPlayer::OnPauseChange(bool paused) {
    if (auto* system = system_.Get()) system->PauseChannel(channel_, paused || AudioSystem::AllPaused());
}

void AudioPlayer::OnTeardown() {
    Stop();
    ReleaseChannel();
}

void AudioPlayer::StartVoice(bool loop) {
    AudioSystem* current = AudioSystem::Current();
    if (system_.Get() != current) {
        ReleaseChannel();
        if (current) {
            system_ = Handle<AudioSystem>(current);
            channel_ = current->AcquireChannel();
        }
    }
    if (auto* system = system_.Get()) {
        system->StartChannel(channel_, *clip_, loop, mute_ ? 0.0f : volume_);
        if (Held()) system->PauseChannel(channel_, true);
    }
}

void AudioPlayer::HaltVoice() {
    if (auto* system = system_.Get()) system->HaltChannel(channel_);
}

void AudioPlayer::ApplyVolume() {
    if (auto* system = system_.Get()) system->SetChannelVolume(channel_, mute_ ? 0.0f : volume_);
}

void AudioPlayer::ReleaseChannel() {
    if (auto* system = system_.Get()) system->ReleaseChannel(channel_);
    system_.Reset();
    channel_ = -1;
}

}  // namespace engine
