#pragma once
// A tiny synthesiser for the game's sound effects: a text description in, 16-bit mono PCM out.
//
// A description is one setting per line; '#' starts a comment. Settings before the first `tone`
// apply to the whole sound, the ones after a `tone` line to that tone:
//
//   rate 44100          samples per second (8000..96000)
//   length 0.4          seconds; without it the sound ends with its last tone
//   peak 0.6            loudest sample after mixing, as a fraction of full scale (0 = leave as mixed)
//
//   tone                starts a tone; tones are mixed together
//   wave square         sine | square | triangle | saw | noise
//   at 0.1              start, seconds from the beginning
//   length 0.2          seconds
//   freq 880 440        start and end pitch, in Hz or as a note (A4, C#5, Eb3); one value = steady.
//                       For `noise` the pitch is how often a new random value is drawn (0 = every sample)
//   sweep exp           how the pitch moves: exp (even musical steps) or linear
//   duty 0.5            square wave: the fraction of a period spent high
//   volume 1            this tone's level relative to the others
//   attack 0.002        envelope: rise from silence, seconds
//   decay 0.1           then fall towards `sustain` over this many seconds
//   sustain 1           the level held after the decay
//   release 0.005       fade to silence over the last seconds of the tone
//   noise 0.2           white noise mixed into the tone (0..1)
//   lowpass 3000 400    one-pole low-pass cutoff, start and end (Hz); 0 = off
//   vibrato 6 0.3       pitch wobble: rate in Hz, depth in semitones
//
// Everything is deterministic: the same description always gives the same samples.
#include <cstdint>
#include <string>
#include <vector>

namespace soundsynth {

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class Sweep { Exponential, Linear };

struct Tone {
    Wave wave = Wave::Sine;
    double at = 0;
    double length = 0.1;
    double freqStart = 440;
    double freqEnd = 440;
    bool freqGiven = false;  // a noise tone without a pitch is plain white noise
    Sweep sweep = Sweep::Exponential;
    double duty = 0.5;
    double volume = 1;
    double attack = 0.002;
    double decay = 0;
    double sustain = 1;
    double release = 0.005;
    double noise = 0;
    double lowpassStart = 0;
    double lowpassEnd = 0;
    double vibratoRate = 0;
    double vibratoDepth = 0;
};

struct Sound {
    int rate = 44100;
    double length = -1;  // < 0: until the end of the last tone
    double peak = 0.6;
    std::vector<Tone> tones;

    // Number of samples the sound renders to.
    std::size_t SampleCount() const;
};

struct ParseResult {
    bool ok = false;
    Sound sound;
    std::string error;  // "line N: what is wrong" when !ok
};

ParseResult Parse(const std::string& text);

// A note name ("A4", "C#5", "Eb3") in Hz, or a number as written; false when it is neither.
bool ParsePitch(const std::string& word, double& hz);

std::vector<std::int16_t> Render(const Sound& sound);

// A complete RIFF/WAVE file: PCM, one channel, 16 bits.
std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples, int rate);

}  // namespace soundsynth
