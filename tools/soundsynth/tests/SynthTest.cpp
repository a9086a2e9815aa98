/*
 * Runs short descriptions through parsing, rendering and WAV encoding, and checks the resulting
 * bytes, samples and error texts. Expected sizes and positions follow from seconds times sample
 * rate, so changing a rate or length in a description means recomputing the sample ranges below
 * it. The pitch and error tests are tables that call the parser directly, without rendering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "soundsynth/Synth.h"

namespace {

// Reads little-endian bytes. The top byte is widened to unsigned before the shift, since 0x80 or
// more shifted by 24 does not fit in an int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
}

// EXPECT_TRUE records a failure but does not stop the test, so the caller still gets a Sound after
// a failed parse.
soundsynth::Sound ParseOk(const std::string& text) {
    auto r = soundsynth::Parse(text);
    EXPECT_TRUE(r.ok) << r.error;
    return r.sound;
}

TEST(SoundSynth, WritesAPlayableMonoPcmWavOfTheDescribedLength) {
    const auto sound = ParseOk(R"(
        # a description as the content folder has them
        rate 8000
        length 0.25
        tone
          wave square
          freq 880 440
          length 0.1
    )");
    const auto samples = soundsynth::Render(sound);
    const auto wav = soundsynth::EncodeWav(samples, sound.rate);

    ASSERT_EQ(wav.size(), 44u + 2000u * 2);  // 0.25 s at 8000 Hz, 16-bit
    EXPECT_EQ(Tag(wav, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes: 4044 - 8 = 4036 here.
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
    EXPECT_EQ(Tag(wav, 8), "WAVE");
    EXPECT_EQ(Tag(wav, 12), "fmt ");
    EXPECT_EQ(U32(wav, 16), 16u);
    EXPECT_EQ(U16(wav, 20), 1);  // PCM
    EXPECT_EQ(U16(wav, 22), 1);  // mono
    EXPECT_EQ(U32(wav, 24), 8000u);
    // Bytes per second: 8000 samples of 2 bytes each.
    EXPECT_EQ(U32(wav, 28), 16000u);
    EXPECT_EQ(U16(wav, 32), 2);
    EXPECT_EQ(U16(wav, 34), 16);
    EXPECT_EQ(Tag(wav, 36), "data");
    EXPECT_EQ(U32(wav, 40), 4000u);

    // Sound while the tone lasts, silence after it; normalised to the default peak.
    int loudest = 0;
    // The tone lasts 0.1 s at 8000 Hz, which is samples 0 to 799.
    for (std::size_t i = 0; i < 800; ++i) loudest = std::max(loudest, std::abs(int(samples[i])));
    // No peak is given in the description, so 0.6 of full scale is expected: 0.6 * 32767 =
    // 19660.2, rounded to 19660.
    EXPECT_EQ(loudest, std::lround(0.6 * 32767));
    EXPECT_TRUE(std::all_of(samples.begin() + 800, samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SoundSynth, LengthDefaultsToTheEndOfTheLastToneAndTonesMix) {
    const auto sound = ParseOk(R"(
        rate 10000
        peak 0
        tone
          freq A4
          length 0.1
          volume 0.25
        tone
          wave noise
          at 0.2
          length 0.1
          volume 0.25
    )");
    const auto samples = soundsynth::Render(sound);
    // No overall length is given; the second tone ends at 0.2 + 0.1 = 0.3 s, and at 10000 Hz that
    // makes 3000 samples.
    ASSERT_EQ(samples.size(), 3000u);
    auto loudestIn = [&](std::size_t from, std::size_t to) {
        int m = 0;
        for (std::size_t i = from; i < to; ++i) m = std::max(m, std::abs(int(samples[i])));
        return m;
    };
    EXPECT_GT(loudestIn(0, 1000), 5000);
    EXPECT_EQ(loudestIn(1000, 2000), 0);  // the gap between the tones
    EXPECT_GT(loudestIn(2000, 3000), 5000);
    // The tones do not overlap, so neither may exceed its own volume: 0.25 * 32767 = 8191.75, with
    // 1 added for rounding.
    EXPECT_LE(loudestIn(0, 3000), 0.25 * 32767 + 1);  // peak 0: left as mixed
    // This also covers the noise tone, whose samples must repeat exactly from one call to the
    // next.
    EXPECT_EQ(soundsynth::Render(sound), samples) << "rendering must be deterministic";
}

TEST(SoundSynth, NotesAreEqualTemperedFromA4) {
    struct Case {
        const char* word;
        double hz;
    };
    // Each semitone is a factor of 2^(1/12): C4 lies 9 below A4, so 440 * 2^(-9/12) = 261.6256. A
    // plain number is taken as hertz.
    for (const Case& c : std::vector<Case>{{"A4", 440},
                                           {"A5", 880},
                                           {"C4", 261.6256},
                                           {"C#5", 554.3653},
                                           {"Eb3", 155.5635},
                                           {"Bb2", 116.5409},
                                           {"123.5", 123.5}}) {
        double hz = 0;
        ASSERT_TRUE(soundsynth::ParsePitch(c.word, hz)) << c.word;
        EXPECT_NEAR(hz, c.hz, 0.001) << c.word;
    }
    // Rejected are unknown letters, a missing octave, a two-digit octave, a wrong order, a stray
    // character and an empty word.
    for (const char* bad : {"H4", "A", "A#", "C10", "4A", "Ax4", ""}) {
        double hz = 0;
        EXPECT_FALSE(soundsynth::ParsePitch(bad, hz)) << bad;
    }
}

TEST(SoundSynth, MistakesAreReportedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {"", "no tone"},
             {"rate 44100\n", "no tone"},
             {"wave sine\ntone\n", "line 1: unknown setting 'wave'"},
             {"tone\nwave organ\n", "line 2: unknown wave 'organ'"},
             {"tone\n\nlength -1\n", "line 3: 'length' must be between"},
             {"tone\nfreq 440 Q9\n", "line 2: 'Q9' is neither a number nor a note"},
             {"tone\nvolume loud\n", "line 2: 'loud' is not a number"},
             {"tone\nvolume 1 2\n", "line 2: 'volume' takes 1 value(s)"},
             {"rate 100\ntone\n", "line 1: 'rate' must be between"},
             {"tone\nvibrato 5\n", "line 2: 'vibrato' takes 2 value(s)"},
         }) {
        const auto r = soundsynth::Parse(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        // Only the start is compared, which leaves the rest of a message, such as the limits after
        // "between", free to change.
        EXPECT_TRUE(r.error.starts_with(c.error)) << c.text << " gave: " << r.error;
    }
}

}  // namespace
