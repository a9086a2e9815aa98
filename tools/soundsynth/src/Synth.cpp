/*
 * Turns a text description into mixed sound samples and wraps samples as a WAV file. Parsing goes
 * line by line: settings fill the sound until the first tone opens, then the newest tone, and the
 * first bad line ends it with an error. Rendering sizes one buffer of doubles for the whole sound,
 * adds each tone into it, then scales and rounds to 16 bits. Encoding knows nothing of the sound,
 * so the caller must hand it the rate the samples were rendered at.
 */
#include "soundsynth/Synth.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>

namespace soundsynth {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Octave numbers step up at C, not at A, so A and B sit at the top of their octave: 9 and 11
// semitones above its C.
constexpr int kSemitoneFromC[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole word must be used up, so "12x" fails; from_chars also takes "inf" and "nan", which the
// finite check turns away. On false, `value` may already have been overwritten.
bool ParseNumber(const std::string& word, double& value) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Small, fast and the same on every platform (std:: distributions are not).
struct Noise {
    std::uint32_t state;
    // A zero state would stay zero through every shift and xor, so a zero seed is swapped for
    // another constant.
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 4294967295; dividing by half that maximum gives just above 0 to
        // 2, hence just above -1 to exactly 1.
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

// `time` counts from the tone's start. The decay is a squared curve: with sustain 0.2, halfway
// through it the level is 0.2 + 0.8 * 0.25 = 0.4. A zero attack or decay skips its stage and so
// its division.
double Envelope(const Tone& t, double time) {
    double level;
    if (t.attack > 0 && time < t.attack) {
        level = time / t.attack;
    } else {
        const double since = time - t.attack;
        if (t.decay > 0 && since < t.decay) {
            const double left = 1 - since / t.decay;
            level = t.sustain + (1 - t.sustain) * left * left;
        } else {
            level = t.sustain;
        }
    }
    const double untilEnd = t.length - time;
    // The release multiplies whatever level was reached, so a tone too short to finish its attack
    // or decay still fades out.
    if (t.release > 0 && untilEnd < t.release) level *= std::max(0.0, untilEnd / t.release);
    return level;
}

// Equal ratios need both ends above zero, so a zero end falls back to a straight line. Halfway
// from 880 to 440 is about 622 exponentially and 660 linearly.
double Between(double from, double to, double f, Sweep sweep) {
    if (sweep == Sweep::Linear || from <= 0 || to <= 0) return from + (to - from) * f;
    return from * std::pow(to / from, f);
}

void RenderTone(const Tone& t, int rate, std::size_t index, std::vector<double>& mix) {
    const auto first = static_cast<std::size_t>(std::llround(t.at * rate));
    const auto count = static_cast<std::size_t>(std::llround(t.length * rate));
    // The seed depends on the tone's position in the list, so two noise tones differ from each
    // other yet repeat on each run; reordering tones changes their noise.
    Noise noise(0x2545F491u + static_cast<std::uint32_t>(index) * 0x9E3779B9u);
    double phase = 0;
    double held = noise.Next();
    double filtered = 0;
    // The buffer bound cuts off tones that outlast a given sound length. It also covers rounding:
    // start and length are rounded separately and can add up to one sample past the end.
    for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const double time = static_cast<double>(i) / rate;
        // Dividing by count - 1 makes the last sample land exactly on the end values; a one-sample
        // tone stays at the start.
        const double f = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
        double freq = t.wave == Wave::Noise && !t.freqGiven ? 0 : Between(t.freqStart, t.freqEnd, f, t.sweep);
        if (t.vibratoRate > 0 && t.vibratoDepth != 0)
            freq *= std::pow(2.0, t.vibratoDepth * std::sin(kTwoPi * t.vibratoRate * time) / 12.0);
        const double before = phase;
        // Phase is summed step by step, in periods, rather than computed as frequency times time,
        // so the wave stays continuous while the pitch moves. Taking off the whole part keeps it
        // within 0..1, as the wave formulas expect.
        phase += freq / rate;
        phase -= std::floor(phase);

        double s = 0;
        switch (t.wave) {
            case Wave::Sine: s = std::sin(kTwoPi * phase); break;
            case Wave::Square: s = phase < t.duty ? 1 : -1; break;
            // Rises from -1 at phase 0 to 1 at 0.5, then falls back; both halves meet at 1.
            case Wave::Triangle: s = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; break;
            case Wave::Saw: s = 2 * phase - 1; break;
            case Wave::Noise:
                // A pitched noise: a new random value each time the phase wraps.
                if (freq <= 0 || phase < before) held = noise.Next();
                s = held;
                break;
        }
        if (t.noise > 0) s = (1 - t.noise) * s + t.noise * noise.Next();
        const double cutoff = Between(t.lowpassStart, t.lowpassEnd, f, Sweep::Exponential);
        if (cutoff > 0) {
            // The share of the gap to the input that the filter closes per sample: 3000 Hz at rate
            // 44100 gives about 0.35. `filtered` must carry over between samples for this to
            // smooth anything.
            const double alpha = 1 - std::exp(-kTwoPi * cutoff / rate);
            filtered += alpha * (s - filtered);
            s = filtered;
        }
        // The envelope comes after the filter, so the filter's lag cannot stretch the attack or
        // the release.
        mix[first + i] += s * t.volume * Envelope(t, time);
    }
}

// Checks and reads the values of one line. `words` is borrowed and must outlive the reader; it
// must also be non-empty, as words[0] is the setting's name and values start at index 1.
struct Reader {
    const std::vector<std::string>& words;
    int line;
    std::string error;

    bool Fail(const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    // Has to pass before Number indexes into `words`, which has no bounds check of its own.
    bool Count(std::size_t min, std::size_t max) {
        const std::size_t n = words.size() - 1;
        if (n >= min && n <= max) return true;
        return Fail("'" + words[0] + "' takes " + std::to_string(min) +
                    (max > min ? " to " + std::to_string(max) : "") + " value(s)");
    }
    bool Number(std::size_t i, double lo, double hi, double& out) {
        double v;
        if (!ParseNumber(words[i], v)) return Fail("'" + words[i] + "' is not a number");
        if (v < lo || v > hi)
            return Fail("'" + words[0] + "' must be between " + Format(lo) + " and " + Format(hi));
        // Written only after both checks, so a rejected value leaves the old setting in place.
        out = v;
        return true;
    }
    bool One(double lo, double hi, double& out) { return Count(1, 1) && Number(1, lo, hi, out); }
    bool Pair(double lo, double hi, double& a, double& b, bool pitch) {
        if (!Count(1, 2)) return false;
        auto read = [&](std::size_t i, double& out) {
            if (!pitch) return Number(i, lo, hi, out);
            if (!ParsePitch(words[i], out)) return Fail("'" + words[i] + "' is neither a number nor a note");
            if (out < lo || out > hi)
                return Fail("'" + words[0] + "' must be between " + Format(lo) + " and " + Format(hi) +
                            " Hz");
            return true;
        };
        if (!read(1, a)) return false;
        // A single value serves as both start and end, which makes the setting steady.
        b = a;
        return words.size() < 3 || read(2, b);
    }
    // Stream output keeps limits short in messages: 40000 rather than the 40000.000000 of
    // std::to_string.
    static std::string Format(double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }
};

// Settings are written straight into the tone, so a repeated one overrides the earlier. False
// means the reason is in `r.error`.
bool ApplyToneSetting(Reader& r, Tone& t) {
    const std::string& key = r.words[0];
    if (key == "wave") {
        if (!r.Count(1, 1)) return false;
        const std::string& w = r.words[1];
        if (w == "sine")
            t.wave = Wave::Sine;
        else if (w == "square")
            t.wave = Wave::Square;
        else if (w == "triangle")
            t.wave = Wave::Triangle;
        else if (w == "saw")
            t.wave = Wave::Saw;
        else if (w == "noise")
            t.wave = Wave::Noise;
        else
            return r.Fail("unknown wave '" + w + "' (sine, square, triangle, saw, noise)");
        return true;
    }
    if (key == "sweep") {
        if (!r.Count(1, 1)) return false;
        if (r.words[1] == "exp")
            t.sweep = Sweep::Exponential;
        else if (r.words[1] == "linear")
            t.sweep = Sweep::Linear;
        else
            return r.Fail("unknown sweep '" + r.words[1] + "' (exp, linear)");
        return true;
    }
    if (key == "at") return r.One(0, 60, t.at);
    if (key == "length") return r.One(0, 60, t.length);
    if (key == "freq") {
        // Only recorded here and judged when rendering, so `freq` may come before or after `wave
        // noise`.
        t.freqGiven = true;
        return r.Pair(0, 40000, t.freqStart, t.freqEnd, true);
    }
    // The limits exclude 0 and 1, where a square wave would sit at one level.
    if (key == "duty") return r.One(0.01, 0.99, t.duty);
    if (key == "volume") return r.One(0, 1, t.volume);
    if (key == "attack") return r.One(0, 60, t.attack);
    if (key == "decay") return r.One(0, 60, t.decay);
    if (key == "sustain") return r.One(0, 1, t.sustain);
    if (key == "release") return r.One(0, 60, t.release);
    if (key == "noise") return r.One(0, 1, t.noise);
    if (key == "lowpass") return r.Pair(0, 40000, t.lowpassStart, t.lowpassEnd, false);
    if (key == "vibrato") {
        if (!r.Count(2, 2)) return false;
        return r.Number(1, 0, 100, t.vibratoRate) && r.Number(2, -24, 24, t.vibratoDepth);
    }
    return r.Fail("unknown tone setting '" + key + "'");
}

bool ApplySoundSetting(Reader& r, Sound& s) {
    const std::string& key = r.words[0];
    if (key == "rate") {
        double v;
        if (!r.One(8000, 96000, v)) return false;
        s.rate = static_cast<int>(v);
        return true;
    }
    // Negative lengths are refused here, so the default -1 can only mean that no length was set; 0
    // gives an empty sound.
    if (key == "length") return r.One(0, 60, s.length);
    if (key == "peak") return r.One(0, 1, s.peak);
    return r.Fail("unknown setting '" + key + "' (or a tone setting before the first 'tone')");
}

}  // namespace

std::size_t Sound::SampleCount() const {
    double end = length;
    if (end < 0) {
        end = 0;
        for (const Tone& t : tones) end = std::max(end, t.at + t.length);
    }
    return static_cast<std::size_t>(std::llround(end * rate));
}

// Numbers are tried first. The note letter may be in either case but the flat sign must be a small
// b, so "bb3" is B flat.
bool ParsePitch(const std::string& word, double& hz) {
    if (ParseNumber(word, hz)) return true;
    if (word.size() < 2) return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semitone = kSemitoneFromC[letter - 'A'];
    std::size_t i = 1;
    if (word[i] == '#') {
        ++semitone;
        ++i;
    } else if (word[i] == 'b') {
        --semitone;
        ++i;
    }
    int octave = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data() + i, end, octave);
    if (ec != std::errc() || ptr != end || octave < 0 || octave > 9) return false;
    // Semitones from A4, twelve to a doubling. Eb3: (3 - 4) * 12 + 3 - 9 = -18, about 155.6 Hz.
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
    return true;
}

ParseResult Parse(const std::string& text) {
    ParseResult result;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const auto words = Words(line);
        if (words.empty()) continue;
        Reader r{words, lineNo, {}};
        bool ok;
        if (words[0] == "tone") {
            ok = r.Count(0, 0);
            if (ok) result.sound.tones.emplace_back();
        } else if (result.sound.tones.empty()) {
            ok = ApplySoundSetting(r, result.sound);
        } else {
            ok = ApplyToneSetting(r, result.sound.tones.back());
        }
        // The settings read so far stay in `result.sound`, so callers must look at `ok` before
        // using it.
        if (!ok) {
            result.error = r.error;
            return result;
        }
    }
    if (result.sound.tones.empty()) {
        result.error = "no tone";
        return result;
    }
    result.ok = true;
    return result;
}

std::vector<std::int16_t> Render(const Sound& sound) {
    std::vector<double> mix(sound.SampleCount(), 0.0);
    for (std::size_t i = 0; i < sound.tones.size(); ++i) RenderTone(sound.tones[i], sound.rate, i, mix);

    double loudest = 0;
    for (double s : mix) loudest = std::max(loudest, std::abs(s));
    // A loudest sample of 1.5 with peak 0.6 gives gain 0.4. Silence keeps gain 1, which avoids
    // dividing by zero.
    const double gain = sound.peak > 0 && loudest > 0 ? sound.peak / loudest : 1.0;

    std::vector<std::int16_t> out(mix.size());
    // The clamp matters when peak is 0 and overlapping tones add up beyond full scale. Scaling by
    // 32767 keeps both signs symmetric and within 16 bits.
    for (std::size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix[i] * gain, -1.0, 1.0) * 32767));
    return out;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out(44 + dataBytes);
    std::size_t at = 0;
    // Writes the low byte first, as WAV requires, whatever the machine's own byte order. `put` and
    // `tag` share the position `at`, so the order of the calls below is the file layout.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<std::uint8_t>(t[i]);
    };
    tag("RIFF");
    // This size leaves out the first 8 bytes, the tag and the size itself: 44 - 8 = 36 header
    // bytes plus the data.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate) * 2, 4);
    put(2, 2);  // bytes per frame
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
    return out;
}

}  // namespace soundsynth
