// The sound backend on SDL's real "disk" audio driver: the mixer's output goes to a file
// we read back, so "heard" and "silent" are checked on the samples that would reach the
// speakers. Clips are small WAV files written to a temporary assets root.
//
// Sections: WAV writing and the fixture · playing, looping, restarting, volume and mute ·
// sources that go away · bad, cut and other-format clips · the WAV reader · no device.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "TempDir.h"
#include "engine/render/SdlAudio.h"
#include "engine/render/WavFile.h"
#include "engine/world/AudioSource.h"

namespace {

constexpr int kRate = 22050;
// Output that may already have been mixed when a change is made: SDL's buffers between
// the mixer and the file. Samples after this much are judged.
constexpr std::size_t kLatency = kRate / 10;

void AppendU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void AppendU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void AppendTag(std::vector<std::uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// A WAV file with the given header fields around `samples` 16-bit values.
struct WavLayout {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = kRate;
    std::uint16_t bits = 16;
    std::uint16_t blockAlign = 2;
    std::int64_t dataSizeOverride = -1;  // a lying data chunk size
};
std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& samples, const WavLayout& layout = {}) {
    std::vector<std::uint8_t> b;
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    AppendTag(b, "RIFF");
    AppendU32(b, 36 + bytes);
    AppendTag(b, "WAVE");
    AppendTag(b, "fmt ");
    AppendU32(b, 16);
    AppendU16(b, layout.format);
    AppendU16(b, layout.channels);
    AppendU32(b, layout.rate);
    AppendU32(b, layout.rate * layout.blockAlign);
    AppendU16(b, layout.blockAlign);
    AppendU16(b, layout.bits);
    AppendTag(b, "data");
    AppendU32(b, layout.dataSizeOverride >= 0 ? static_cast<std::uint32_t>(layout.dataSizeOverride) : bytes);
    for (std::int16_t v : samples) AppendU16(b, static_cast<std::uint16_t>(v));
    return b;
}
std::vector<std::int16_t> Tone(double seconds, double freq = 440) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * freq * i / kRate));
    return s;
}

class AudioTest : public EngineTest {
protected:
    std::filesystem::path assetsRoot() const override { return assets.path(); }
    bool loadBuildTable() const override { return false; }

    void SetUp() override {
        EngineTest::SetUp();
        WriteClip("Sounds/Tone", Wav(Tone(0.2)));
        WriteClip("Sounds/Blip", Wav(Tone(0.05, 880)));
        output = scratch / "out.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        audio = std::make_unique<SdlAudio>(Options());
        if (!audio->available()) GTEST_SKIP() << "SDL's disk audio driver is not available";
    }
    void TearDown() override {
        audio.reset();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        EngineTest::TearDown();
    }
    static AudioOptions Options() {
        AudioOptions o;
        o.frequency = kRate;
        o.channels = 1;
        o.bufferFrames = 256;
        return o;
    }
    void WriteClip(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path file = assets.path() / "audio" / (name + ".wav");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    AudioSource* Source(const std::string& clip, bool loop = false, float clipLength = 0) {
        GameObject* go = GameObject::Create("Speaker " + clip);
        auto* s = go->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->clipLength = clipLength;
        return s;
    }

    // What the device has been given so far (mono, 16-bit).
    std::vector<std::int16_t> Output() const {
        std::ifstream in(output, std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> s(raw.size() / 2);
        std::memcpy(s.data(), raw.data(), s.size() * 2);
        return s;
    }
    std::size_t OutputLength() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(output, ec);
        return ec ? 0 : static_cast<std::size_t>(size / 2);
    }
    // Runs frames (engine, then audio, as the window loop does) until the device has taken
    // `seconds` more of output. Returns where that stretch started.
    std::size_t Play(double seconds) {
        const std::size_t from = OutputLength();
        const std::size_t until = from + static_cast<std::size_t>(seconds * kRate);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (OutputLength() < until && std::chrono::steady_clock::now() < giveUp) {
            engine->Tick(0.01f);
            audio->Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(OutputLength(), until) << "the disk driver stopped writing";
        return from;
    }
    // Loudest sample in [from + latency, end of output).
    int PeakAfter(std::size_t from) const {
        const std::vector<std::int16_t> s = Output();
        int peak = 0;
        for (std::size_t i = from + kLatency; i < s.size(); ++i) peak = std::max(peak, std::abs(int(s[i])));
        return peak;
    }

    TempDir assets;
    TempDir scratch;
    std::filesystem::path output;
    std::unique_ptr<SdlAudio> audio;
};

constexpr int kHeard = 4000;  // the test tones peak at 16000

TEST_F(AudioTest, APlayingSourceIsHeardAndStopSilencesIt) {
    const std::size_t before = Play(0.15);
    EXPECT_EQ(PeakAfter(before), 0) << "nothing plays yet";

    AudioSource* s = Source("Sounds/Tone", true);
    s->Play();
    const std::size_t playing = Play(0.3);
    EXPECT_GT(PeakAfter(playing), kHeard);
    EXPECT_TRUE(audio->IsSounding(s));

    s->Stop();
    const std::size_t stopped = Play(0.3);
    EXPECT_EQ(PeakAfter(stopped), 0);
    EXPECT_FALSE(audio->IsSounding(s));
    EXPECT_EQ(audio->playingCount(), 0);

    // StopAll silences at once, and a source that still plays does not start over by itself.
    s->Play();
    EXPECT_GT(PeakAfter(Play(0.2)), kHeard);
    audio->StopAll();
    EXPECT_EQ(PeakAfter(Play(0.25)), 0);
    EXPECT_TRUE(s->isPlaying());
    s->Play();
    EXPECT_GT(PeakAfter(Play(0.2)), kHeard);
}

// A looping clip keeps sounding long after its length; a one-shot ends with its clip.
TEST_F(AudioTest, LoopingPlaysPastTheClipAndAOneShotEnds) {
    AudioSource* loop = Source("Sounds/Blip", true, 0.05f);
    loop->Play();
    const std::size_t from = Play(0.6);
    EXPECT_GT(PeakAfter(from + kRate / 3), kHeard) << "still sounding 10 clip lengths in";
    EXPECT_TRUE(loop->isPlaying());
    loop->Stop();

    AudioSource* once = Source("Sounds/Blip", false, 0.05f);
    once->Play();
    Play(0.1);
    const std::size_t after = Play(0.3);
    EXPECT_EQ(PeakAfter(after), 0);
    EXPECT_FALSE(audio->IsSounding(once));
}

// Playing a one-shot again while it plays starts it over: a 0.2 s clip replayed at 0.15 s
// still sounds at 0.3 s.
TEST_F(AudioTest, PlayingAgainRestartsTheClip) {
    AudioSource* s = Source("Sounds/Tone");
    s->Play();
    Play(0.12);
    s->Play();
    audio->Sync();
    const std::size_t restarted = Play(0.18);
    EXPECT_TRUE(audio->IsSounding(s));
    const std::vector<std::int16_t> out = Output();
    int peak = 0;
    for (std::size_t i = restarted + kRate * 12 / 100; i < out.size(); ++i)
        peak = std::max(peak, std::abs(int(out[i])));
    EXPECT_GT(peak, kHeard);
}

// Volume and mute apply from the first buffer and to what already plays.
TEST_F(AudioTest, VolumeZeroAndMuteAreSilent) {
    struct Case {
        const char* name;
        std::function<void(AudioSource&)> before, during;
    };
    const Case cases[] = {
        {"volume 0 from the start", [](AudioSource& s) { s.volume = 0; }, nullptr},
        {"muted from the start", [](AudioSource& s) { s.mute = true; }, nullptr},
        {"volume turned to 0 while playing", nullptr, [](AudioSource& s) { s.volume = 0; }},
        {"muted while playing", nullptr, [](AudioSource& s) { s.mute = true; }},
        {"negative volume", [](AudioSource& s) { s.volume = -3; }, nullptr},
        {"NaN volume", [](AudioSource& s) { s.volume = std::nanf(""); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = Source("Sounds/Tone", true);
        if (c.before) c.before(*s);
        s->Play();
        std::size_t from = Play(0.2);
        if (c.during) {
            EXPECT_GT(PeakAfter(from), kHeard);
            c.during(*s);
            from = Play(0.25);
        }
        EXPECT_EQ(PeakAfter(from), 0);
        EXPECT_TRUE(audio->IsSounding(s)) << "silent, but still playing";
        Object::Destroy(s->gameObject());
        Play(0.15);
    }
}

// A source that goes away in any way falls silent and is forgotten; nothing dangles.
TEST_F(AudioTest, ASourceThatGoesAwayStops) {
    struct Case {
        const char* name;
        std::function<void(AudioSource&)> remove;
    };
    const Case cases[] = {
        {"component destroyed", [](AudioSource& s) { Object::Destroy(&s); }},
        {"object destroyed", [](AudioSource& s) { Object::Destroy(s.gameObject()); }},
        {"object destroyed at once", [](AudioSource& s) { Object::DestroyImmediate(&s.gameObject()); }},
        {"object deactivated", [](AudioSource& s) { s.gameObject().SetActive(false); }},
        {"component disabled", [](AudioSource& s) { s.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource* s = Source("Sounds/Tone", true);
        s->Play();
        EXPECT_GT(PeakAfter(Play(0.2)), kHeard);
        c.remove(*s);
        const std::size_t gone = Play(0.25);
        EXPECT_EQ(PeakAfter(gone), 0);
        EXPECT_EQ(audio->playingCount(), 0);
    }
}

// Clips that are missing, unsafe or not a WAV we can read stay silent; the good one beside
// them still plays and nothing crashes.
TEST_F(AudioTest, BadClipsAreSkipped) {
    const std::vector<std::int16_t> tone = Tone(0.1);
    std::vector<std::uint8_t> truncated = Wav(tone);
    truncated.resize(60);
    std::vector<std::uint8_t> wrongTag = Wav(tone);
    std::memcpy(wrongTag.data() + 8, "AVI ", 4);
    std::vector<std::uint8_t> noData = Wav({});
    std::vector<std::uint8_t> shortFmt = Wav(tone);
    shortFmt[16] = 8;  // the format chunk claims 8 bytes: the rest reads as a bogus chunk
    const struct {
        const char* clip;
        std::vector<std::uint8_t> bytes;  // empty: not written
        bool write;
    } cases[] = {
        {"Bad/Missing", {}, false},
        {"Bad/Empty", {}, true},
        {"Bad/JustRiff", {'R', 'I', 'F', 'F'}, true},
        {"Bad/Truncated", truncated, true},
        {"Bad/WrongTag", wrongTag, true},
        {"Bad/NoSamples", noData, true},
        {"Bad/ShortFormat", shortFmt, true},
        {"Bad/DataPastEnd", Wav(tone, {.dataSizeOverride = 1 << 20}), true},
        {"Bad/HugeChunk", Wav(tone, {.dataSizeOverride = 0xFFFFFFFFll}), true},
        {"Bad/Float", Wav(tone, {.format = 3, .bits = 32, .blockAlign = 4}), true},
        {"Bad/NoChannels", Wav(tone, {.channels = 0, .blockAlign = 0}), true},
        {"Bad/EightChannels", Wav(tone, {.channels = 8, .blockAlign = 16}), true},
        {"Bad/24Bit", Wav(tone, {.bits = 24, .blockAlign = 3}), true},
        {"Bad/ZeroRate", Wav(tone, {.rate = 0}), true},
        {"Bad/BlockMismatch", Wav(tone, {.blockAlign = 7}), true},
        {"../Escape", Wav(tone), false},
        {"/etc/passwd", {}, false},
        {"", {}, false},
    };
    std::filesystem::create_directories(assets.path() / "audio" / "Bad");
    // A WAV just outside the audio folder, which "../Escape" would reach.
    {
        const auto b = Wav(tone);
        std::ofstream(assets.path() / "Escape.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    std::vector<AudioSource*> bad;
    for (const auto& c : cases) {
        if (c.write) WriteClip(c.clip, c.bytes);
        AudioSource* s = Source(c.clip, true);
        s->Play();
        bad.push_back(s);
    }
    AudioSource* good = Source("Sounds/Tone", true);
    good->Play();
    const std::size_t from = Play(0.2);
    EXPECT_GT(PeakAfter(from), kHeard);
    EXPECT_TRUE(audio->IsSounding(good));
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(audio->IsSounding(bad[i])) << cases[i].clip;
    EXPECT_EQ(audio->playingCount(), 1);

    // Played again, a bad clip is not read again (it was reported once) and still is silent.
    for (AudioSource* s : bad) s->Play();
    Play(0.05);
    EXPECT_EQ(audio->playingCount(), 1);
}

// Every cut of a good file, and every header byte turned to 0xFF, is either refused or
// played; none reads past the bytes it has.
TEST_F(AudioTest, CutAndCorruptedFilesNeverCrash) {
    const std::vector<std::uint8_t> good = Wav(Tone(0.01));
    std::vector<AudioSource*> sources;
    for (std::size_t n = 0; n < good.size(); n += (n < 60 ? 1 : 37)) {
        const std::string clip = "Cut/" + std::to_string(n);
        WriteClip(clip, std::vector<std::uint8_t>(good.begin(), good.begin() + n));
        sources.push_back(Source(clip));
    }
    for (std::size_t i = 0; i < 44; ++i) {
        std::vector<std::uint8_t> bytes = good;
        bytes[i] = 0xFF;
        const std::string clip = "Flip/" + std::to_string(i);
        WriteClip(clip, bytes);
        sources.push_back(Source(clip));
    }
    for (AudioSource* s : sources) s->Play();
    Play(0.05);
    EXPECT_LE(audio->playingCount(), static_cast<int>(sources.size()));
}

// A stereo 8-bit clip at another rate is converted to the device's format and heard.
TEST_F(AudioTest, OtherPcmFormatsAreConverted) {
    std::vector<std::uint8_t> b;
    const int rate = 11025;
    std::vector<std::uint8_t> pcm;
    for (int i = 0; i < rate / 4; ++i) {
        const auto v = static_cast<std::uint8_t>(128 + 100 * std::sin(2 * M_PI * 330.0 * i / rate));
        pcm.push_back(v);
        pcm.push_back(v);
    }
    AppendTag(b, "RIFF");
    AppendU32(b, static_cast<std::uint32_t>(36 + 12 + pcm.size()));
    AppendTag(b, "WAVE");
    AppendTag(b, "LIST");  // an extra chunk before the format, which readers must skip
    AppendU32(b, 4);
    AppendTag(b, "INFO");
    AppendTag(b, "fmt ");
    AppendU32(b, 16);
    AppendU16(b, 1);
    AppendU16(b, 2);
    AppendU32(b, rate);
    AppendU32(b, rate * 2);
    AppendU16(b, 2);
    AppendU16(b, 8);
    AppendTag(b, "data");
    AppendU32(b, static_cast<std::uint32_t>(pcm.size()));
    b.insert(b.end(), pcm.begin(), pcm.end());
    WriteClip("Sounds/Stereo8", b);
    AudioSource* s = Source("Sounds/Stereo8", true);
    s->Play();
    EXPECT_GT(PeakAfter(Play(0.25)), kHeard);
}

// A low-rate 8-bit clip grows hundreds of times on its way to a fast stereo device; one
// that would pass SDL's int byte count is refused, and the clip beside it still plays.
TEST_F(AudioTest, AClipTooLongToConvertIsRefused) {
    audio.reset();
    AudioOptions fast = Options();
    fast.frequency = 192000;
    fast.channels = 2;
    audio = std::make_unique<SdlAudio>(fast);
    if (!audio->available()) GTEST_SKIP() << "SDL's disk audio driver is not available";
    std::vector<std::uint8_t> b;
    const std::uint32_t samples = 3u << 20;  // 3 MiB of 8-bit mono at 4000 Hz: 13 minutes
    AppendTag(b, "RIFF");
    AppendU32(b, 36 + samples);
    AppendTag(b, "WAVE");
    AppendTag(b, "fmt ");
    AppendU32(b, 16);
    AppendU16(b, 1);
    AppendU16(b, 1);
    AppendU32(b, 4000);
    AppendU32(b, 4000);
    AppendU16(b, 1);
    AppendU16(b, 8);
    AppendTag(b, "data");
    AppendU32(b, samples);
    b.resize(b.size() + samples, 128);
    WriteClip("Sounds/Long", b);
    AudioSource* longClip = Source("Sounds/Long", true);
    AudioSource* tone = Source("Sounds/Tone", true);
    longClip->Play();
    tone->Play();
    Play(0.05);
    EXPECT_FALSE(audio->IsSounding(longClip));
    EXPECT_TRUE(audio->IsSounding(tone));
}

// The reader alone, on layouts the clips above do not have: the extensible header, chunks
// of odd size with their pad byte, and a data chunk that ends inside a frame.
TEST(WavFile, ReadsOnlyWholeFramesOfTheFormatsWePlay) {
    auto chunk = [](const char* tag, std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> c;
        AppendTag(c, tag);
        AppendU32(c, static_cast<std::uint32_t>(body.size()));
        c.insert(c.end(), body.begin(), body.end());
        if (body.size() & 1) c.push_back(0);
        return c;
    };
    // A format chunk; `subFormat` set makes it WAVE_FORMAT_EXTENSIBLE naming that format.
    auto fmt = [&](std::uint16_t channels, std::uint16_t bits, int subFormat = -1) {
        std::vector<std::uint8_t> f;
        AppendU16(f, subFormat >= 0 ? 0xFFFE : 1);
        AppendU16(f, channels);
        AppendU32(f, 8000);
        AppendU32(f, 8000u * channels * bits / 8);
        AppendU16(f, static_cast<std::uint16_t>(channels * bits / 8));
        AppendU16(f, bits);
        if (subFormat >= 0) {
            AppendU16(f, 22);
            AppendU16(f, bits);
            AppendU32(f, 0);
            AppendU16(f, static_cast<std::uint16_t>(subFormat));
            f.resize(f.size() + 14);
        }
        return chunk("fmt ", f);
    };
    auto riff = [](std::initializer_list<std::vector<std::uint8_t>> chunks) {
        std::vector<std::uint8_t> body;
        AppendTag(body, "WAVE");
        for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
        std::vector<std::uint8_t> b;
        AppendTag(b, "RIFF");
        AppendU32(b, static_cast<std::uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    const std::vector<std::uint8_t> seven = {1, 2, 3, 4, 5, 6, 7};
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::size_t bytes;  // of samples kept; 0: refused
        int channels;
        int bits;
    } cases[] = {
        {"extensible PCM", riff({fmt(1, 16, 1), chunk("data", {1, 2, 3, 4})}), 4, 1, 16},
        {"extensible float", riff({fmt(1, 16, 3), chunk("data", {1, 2, 3, 4})}), 0, 0, 0},
        {"odd chunk before the format", riff({chunk("LIST", {'a', 'b', 'c'}), fmt(2, 8), chunk("data", {1, 2})}), 2, 2,
         8},
        {"data ends inside a frame", riff({fmt(2, 16), chunk("data", seven)}), 4, 2, 16},
        {"data shorter than a frame", riff({fmt(2, 16), chunk("data", {1, 2, 3})}), 0, 0, 0},
        {"data before the format", riff({chunk("data", {9, 8}), fmt(1, 8)}), 2, 1, 8},
    };
    for (const auto& c : cases) {
        std::string why;
        const std::optional<WavPcm> pcm = ParseWav(c.file, &why);
        if (c.bytes == 0) {
            EXPECT_FALSE(pcm) << c.name;
            EXPECT_FALSE(why.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(pcm) << c.name << ": " << why;
        EXPECT_EQ(pcm->data.size(), c.bytes) << c.name;
        EXPECT_EQ(pcm->channels, c.channels) << c.name;
        EXPECT_EQ(pcm->bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(pcm->rate, 8000) << c.name;
    }
}

// Without a device the backend stays a silent no-op.
TEST(AudioWithoutDevice, IsANoOp) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        SdlAudio audio;
        EXPECT_FALSE(audio.available());
        audio.Sync();  // also without any engine
        EXPECT_EQ(audio.playingCount(), 0);
        EXPECT_FALSE(audio.IsSounding(nullptr));
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
