// The sound generator: the same samples every run, files a player reads (PCM WAV of the
// format and length we expect, levels that do not clip), a music loop without a seam, and
// the committed assets/audio files equal to a fresh run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "tools/soundgen/SoundGen.h"

namespace {

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Read independently of the generator's writer, walking the chunks as any player would.
std::optional<Wav> Parse(const std::vector<std::uint8_t>& b) {
    auto u32 = [&](std::size_t p) {
        return std::uint32_t(b[p]) | b[p + 1] << 8 | b[p + 2] << 16 | std::uint32_t(b[p + 3]) << 24;
    };
    auto u16 = [&](std::size_t p) { return int(b[p] | b[p + 1] << 8); };
    if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4)) return std::nullopt;
    if (u32(4) != b.size() - 8) return std::nullopt;
    Wav w;
    bool data = false;
    for (std::size_t p = 12; p + 8 <= b.size();) {
        const std::size_t size = u32(p + 4);
        if (p + 8 + size > b.size()) return std::nullopt;
        if (!std::memcmp(&b[p], "fmt ", 4)) {
            w.format = u16(p + 8);
            w.channels = u16(p + 10);
            w.rate = static_cast<int>(u32(p + 12));
            w.bits = u16(p + 22);
        } else if (!std::memcmp(&b[p], "data", 4)) {
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), &b[p + 8], w.samples.size() * 2);
            data = true;
        }
        p += 8 + size + (size & 1);
    }
    if (!data) return std::nullopt;
    return w;
}

double Db(int peak) { return 20.0 * std::log10(std::max(1, peak) / 32767.0); }
int Peak(const std::vector<std::int16_t>& s) {
    int p = 0;
    for (auto v : s) p = std::max(p, std::abs(int(v)));
    return p;
}

const struct Expected {
    const char* name;
    double minSeconds, maxSeconds;
} kExpected[] = {
    {"Sounds/ButtonClick", 0.01, 0.08}, {"Sounds/GameStart", 1.2, 1.8}, {"Sounds/Whip", 0.35, 0.7},
    {"Sounds/Intro", 1.2, 2.0},         {"Sounds/Music", 19.0, 30.0},   {"Sounds/Countdown", 0.1, 0.5},
    {"Sounds/Finish", 1.5, 3.5},
};

TEST(SoundGen, EveryRunGivesTheSameSamples) {
    const std::vector<soundgen::Sound> a = soundgen::MakeAll(), b = soundgen::MakeAll();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_TRUE(a[i].samples == b[i].samples) << a[i].name;
    }
}

// The files under assets/audio are what a fresh run makes, sample for sample: nobody edited
// them by hand, and a change to the generator came with regenerated files.
TEST(SoundGen, CommittedFilesMatchAFreshRun) {
    const std::filesystem::path root = CAMELRACE_ASSETS_DIR "/audio";
    for (const soundgen::Sound& s : soundgen::MakeAll()) {
        SCOPED_TRACE(s.name);
        const std::optional<Wav> w = Parse(ReadBytes(root / (s.name + ".wav")));
        ASSERT_TRUE(w) << "missing or not a WAV; run camelrace-soundgen assets/audio";
        ASSERT_EQ(w->samples.size(), s.samples.size());
        const auto diff = std::mismatch(s.samples.begin(), s.samples.end(), w->samples.begin());
        EXPECT_TRUE(diff.first == s.samples.end()) << "first differing sample at " << (diff.first - s.samples.begin())
                                                   << "; run camelrace-soundgen assets/audio";
    }
}

// What WriteAll puts on disk is a 16-bit PCM WAV of the expected shape and length, at
// about -3 dBFS without clipping, starting and (for one-shots) ending at silence.
TEST(SoundGen, WrittenFilesAreWavsOfTheExpectedShape) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(soundgen::WriteAll(dir.path(), &error)) << error;
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        const std::optional<Wav> w = Parse(ReadBytes(dir / (std::string(e.name) + ".wav")));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->format, 1);
        EXPECT_EQ(w->bits, 16);
        EXPECT_EQ(w->channels, 1);
        EXPECT_EQ(w->rate, 22050);
        const double seconds = double(w->samples.size()) / w->channels / w->rate;
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);
        const int peak = Peak(w->samples);
        EXPECT_NEAR(Db(peak), soundgen::kPeakDb, 0.5);
        EXPECT_LT(peak, 32767) << "clipped";
        // A loop goes on from its own end; a one-shot rises from and falls to silence.
        if (std::string(e.name) != "Sounds/Music") {
            EXPECT_LT(std::abs(int(w->samples.front())), 300) << "starts with a click";
            EXPECT_LT(std::abs(int(w->samples.back())), 300) << "ends with a click";
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "Sounds/Music.wav.tmp"));
}

// The end of the loop joins its start: the step from the last sample to the first is no
// bigger than the ordinary steps inside the tune.
TEST(SoundGen, MusicLoopsWithoutASeam) {
    const soundgen::Sound m = soundgen::MakeMusic();
    ASSERT_TRUE(m.loops);
    const std::vector<std::int16_t>& s = m.samples;
    ASSERT_GT(s.size(), 1000u);
    std::vector<int> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 9 / 10, steps.end());
    const int usual = steps[steps.size() * 9 / 10];
    EXPECT_LE(std::abs(s.front() - s.back()), usual);
}

// The tune is a tune, not one held tone: its loudness moves with the notes and the drum
// strokes (eighth-of-a-second windows).
TEST(SoundGen, MusicIsNotMonotone) {
    const soundgen::Sound m = soundgen::MakeMusic();
    const std::size_t win = 22050 / 8;
    std::vector<double> levels;
    for (std::size_t i = 0; i + win <= m.samples.size(); i += win) {
        double sum = 0;
        for (std::size_t k = 0; k < win; ++k) sum += double(m.samples[i + k]) * m.samples[i + k];
        levels.push_back(std::sqrt(sum / win));
    }
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GT(*hi / std::max(1.0, *lo), 2.0) << "no accents: the melody or the drum is missing";
}

TEST(SoundGen, AnUnwritableFolderIsReported) {
    TempDir dir;
    std::ofstream(dir / "Sounds") << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(soundgen::WriteAll(dir.path(), &error));
    EXPECT_NE(error.find("Sounds"), std::string::npos) << error;
}

}  // namespace
