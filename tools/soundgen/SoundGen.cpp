#include "tools/soundgen/SoundGen.h"

// Sections:
//   1. building blocks: noise, filters, envelopes, voices (pluck, brass, bell, drums)
//   2. reverb, normalising, quantising
//   3. the sounds
//   4. WAV encoding and writing

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <system_error>

namespace soundgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFs = kSampleRate;
using Buf = std::vector<double>;

// ---- 1. building blocks --------------------------------------------------------------

// xorshift64*: small, fast and the same everywhere.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    double Next() {  // uniform in [-1, 1)
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        const std::uint64_t v = s_ * 0x2545F4914F6CDD1Dull;
        return double(v >> 11) / double(1ull << 52) - 1.0;
    }

private:
    std::uint64_t s_;
};

std::size_t At(double seconds) { return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * kFs)); }
Buf Silence(double seconds) { return Buf(At(seconds), 0.0); }

// Adds `v` at `i`, wrapping around the buffer when `wrap` (a loop's tail lands on its
// start, so the seam hears what a continuous performance would).
void Put(Buf& b, std::size_t i, double v, bool wrap) {
    if (i < b.size())
        b[i] += v;
    else if (wrap && !b.empty())
        b[i % b.size()] += v;
}

// Chamberlin state-variable filter; stable for cut-offs below about a sixth of the rate.
struct Svf {
    double low = 0, band = 0, high = 0;
    void Step(double in, double cutoff, double q) {
        const double f = 2.0 * std::sin(kPi * std::min(cutoff, kFs / 6.5) / kFs);
        low += f * band;
        high = in - low - q * band;
        band += f * high;
    }
    double Band(double in, double cutoff, double q) {
        Step(in, cutoff, q);
        return band;
    }
    double High(double in, double cutoff, double q) {
        Step(in, cutoff, q);
        return high;
    }
};

struct OnePole {
    double y = 0;
    double Low(double in, double cutoff) {
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kFs);
        y += a * (in - y);
        return y;
    }
};

// Rises over `attack` seconds, then falls away with time constant `decay`.
double Env(double t, double attack, double decay) {
    if (t < 0) return 0;
    const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    return rise * std::exp(-std::max(0.0, t - attack) / decay);
}

// A sine that advances by rotation, the cheap way to run many partials for seconds:
// one complex multiply a sample instead of a sine and an exponential.
struct Phasor {
    double x, y, c, s;
    Phasor(double freq, double phase)
        : x(std::cos(phase)),
          y(std::sin(phase)),
          c(std::cos(2 * kPi * freq / kFs)),
          s(std::sin(2 * kPi * freq / kFs)) {}
    double Next() {
        const double out = y;
        const double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
        return out;
    }
};

// A plucked string (the oud of the tunes): harmonics that fade faster the higher they are,
// a little detuned pair for body, and a breath of noise for the pick.
void Pluck(Buf& b, double start, double freq, double amp, double decay, bool wrap, std::uint64_t seed) {
    constexpr double kAttack = 0.002;
    struct Partial {
        Phasor osc;
        double amp, env, fall;
    };
    std::vector<Partial> partials;
    for (int h = 1; h <= 9 && freq * h <= kFs * 0.45; ++h) {
        const double a = std::pow(0.62, h - 1) * (h == 2 ? 1.3 : 1.0);
        partials.push_back(
            {Phasor(freq * h, 0.3 * h), a, 1.0, std::exp(-1.0 / (decay / (1.0 + 0.55 * (h - 1)) * kFs))});
    }
    partials.push_back({Phasor(freq * 1.004, 0.0), 0.25, 1.0, std::exp(-1.0 / (decay * 0.8 * kFs))});
    const std::size_t s0 = At(start), n = At(decay * 5.0), rise = At(kAttack);
    Noise noise(seed);
    OnePole pick;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = double(k) / kFs;
        const double r = k < rise ? double(k) / double(rise) : 1.0;
        double v = 0;
        for (Partial& p : partials) {
            v += p.amp * p.env * r * p.osc.Next();
            if (k >= rise) p.env *= p.fall;
        }
        if (t < 0.06) v += 0.35 * Env(t, 0.0005, 0.008) * pick.Low(noise.Next(), 3000);
        Put(b, s0 + k, amp * v, wrap);
    }
}

// A brass-like note: harmonics that open up as it sounds, with a gentle vibrato.
void Brass(Buf& b, double start, double dur, double freq, double amp, double release) {
    const std::size_t s0 = At(start), n = At(dur + release * 5);
    double phase = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = double(k) / kFs;
        const double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.3);
        phase += 2 * kPi * freq * vib / kFs;
        const double open = std::min(1.0, t / 0.06);
        double v = 0;
        for (int h = 1; h <= 10; ++h) {
            if (freq * h > kFs * 0.45) break;
            v += std::pow(0.35 + 0.35 * open, h - 1) / h * std::sin(h * phase);
        }
        double e = std::min(1.0, t / 0.02);
        if (t > dur) e *= std::exp(-(t - dur) / release);
        Put(b, s0 + k, amp * e * v, false);
    }
}

// A struck metal body: inharmonic partials, each with its own decay.
void Clang(Buf& b, double start, double base, double amp, double decay) {
    static constexpr std::array<double, 6> kRatio{1.0, 2.32, 3.76, 5.40, 6.97, 8.12};
    static constexpr std::array<double, 6> kAmp{1.0, 0.8, 0.6, 0.45, 0.3, 0.22};
    const std::size_t s0 = At(start), n = At(decay * 6);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = double(k) / kFs;
        double v = 0;
        for (std::size_t p = 0; p < kRatio.size(); ++p) {
            if (base * kRatio[p] > kFs * 0.45) continue;
            v += kAmp[p] * Env(t, 0.001, decay / (1.0 + 0.5 * p)) * std::sin(2 * kPi * base * kRatio[p] * t);
        }
        Put(b, s0 + k, amp * v, false);
    }
}

// The hand drum: "doum" (the deep centre stroke) and "tek" (the rim).
void Doum(Buf& b, double start, double amp, bool wrap) {
    const std::size_t s0 = At(start), n = At(0.45);
    double phase = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = double(k) / kFs;
        const double f = 78.0 + 70.0 * std::exp(-t / 0.03);
        phase += 2 * kPi * f / kFs;
        Put(b, s0 + k, amp * Env(t, 0.002, 0.12) * std::sin(phase), wrap);
    }
}

void Tek(Buf& b, double start, double amp, bool wrap, std::uint64_t seed) {
    const std::size_t s0 = At(start), n = At(0.12);
    Noise noise(seed);
    Svf svf;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = double(k) / kFs;
        const double body = 0.5 * Env(t, 0.0005, 0.015) * std::sin(2 * kPi * 620 * t);
        const double skin = svf.Band(noise.Next(), 2600, 0.5) * Env(t, 0.0005, 0.025);
        Put(b, s0 + k, amp * (body + 0.8 * skin), wrap);
    }
}

// ---- 2. reverb, normalising, quantising ----------------------------------------------

// A small room: four damped combs in parallel, two all-passes in series (Schroeder).
class Reverb {
public:
    explicit Reverb(double feedback = 0.78, double damp = 0.35) : feedback_(feedback), damp_(damp) {
        for (std::size_t i = 0; i < combs_.size(); ++i) combs_[i].line.assign(kComb[i], 0.0);
        for (std::size_t i = 0; i < alls_.size(); ++i) alls_[i].line.assign(kAll[i], 0.0);
    }
    double Step(double in) {
        double out = 0;
        for (Comb& c : combs_) {
            const double y = c.line[c.pos];
            c.store = y * (1 - damp_) + c.store * damp_;
            c.line[c.pos] = in * 0.2 + c.store * feedback_;
            c.pos = (c.pos + 1) % c.line.size();
            out += y;
        }
        for (Comb& a : alls_) {
            const double y = a.line[a.pos];
            a.line[a.pos] = out + y * 0.5;
            a.pos = (a.pos + 1) % a.line.size();
            out = y - out * 0.5;
        }
        return out;
    }

private:
    static constexpr std::array<std::size_t, 4> kComb{558, 594, 638, 678};
    static constexpr std::array<std::size_t, 2> kAll{278, 220};
    struct Comb {
        std::vector<double> line;
        std::size_t pos = 0;
        double store = 0;
    };
    std::array<Comb, 4> combs_;
    std::array<Comb, 2> alls_;
    double feedback_, damp_;
};

void AddReverb(Buf& b, double wet, double feedback = 0.78) {
    Reverb r(feedback);
    for (double& x : b) x += wet * r.Step(x);
}

// A loop's reverb: the room has already heard the loop once, so the tail of the end rings
// into the start exactly as it will when the loop repeats.
void AddReverbLooped(Buf& b, double wet, double feedback = 0.78) {
    Reverb r(feedback);
    for (double x : b) r.Step(x);
    for (double& x : b) x += wet * r.Step(x);
}

// A feedback echo, `time` seconds apart.
void AddEcho(Buf& b, double time, double feedback, double wet) {
    const std::size_t d = At(time);
    if (d == 0) return;
    Buf line(d, 0.0);
    std::size_t pos = 0;
    for (double& x : b) {
        const double y = line[pos];
        line[pos] = x + y * feedback;
        pos = (pos + 1) % d;
        x += wet * y;
    }
}

void FadeOut(Buf& b, double seconds) {
    const std::size_t n = std::min(b.size(), At(seconds));
    for (std::size_t k = 0; k < n; ++k) b[b.size() - 1 - k] *= double(k) / double(n);
}

Sound Finish(std::string name, Buf b, bool loops = false) {
    double peak = 0;
    for (double x : b) peak = std::max(peak, std::abs(x));
    const double gain = peak > 0 ? std::pow(10.0, kPeakDb / 20.0) / peak : 0.0;
    Sound s;
    s.name = std::move(name);
    s.loops = loops;
    s.samples.reserve(b.size());
    for (double x : b) {
        const long v = std::lround(x * gain * 32767.0);
        s.samples.push_back(static_cast<std::int16_t>(std::clamp(v, -32767L, 32767L)));
    }
    return s;
}

// Note names of the tunes, in Hz.
constexpr double C4 = 261.63, D4 = 293.66, Eb4 = 311.13, Fs4 = 369.99, G4 = 392.00, A4 = 440.00, Bb4 = 466.16,
                 C5 = 523.25, D5 = 587.33, D3 = 146.83;

}  // namespace

// ---- 3. the sounds --------------------------------------------------------------------

// Short and soft: a wooden tick with a hint of pitch, over in 40 ms.
Sound MakeButtonClick() {
    Buf b = Silence(0.04);
    Noise noise(11);
    OnePole lp;
    for (std::size_t k = 0; k < b.size(); ++k) {
        const double t = double(k) / kFs;
        b[k] = 0.8 * Env(t, 0.0008, 0.006) * std::sin(2 * kPi * 1400 * t) +
               0.3 * Env(t, 0.0008, 0.004) * std::sin(2 * kPi * 2900 * t) +
               0.25 * Env(t, 0.0003, 0.002) * lp.Low(noise.Next(), 4000);
    }
    FadeOut(b, 0.01);
    return Finish("Sounds/ButtonClick", std::move(b));
}

// The start gate springs (a metal clang) and a short bright fanfare rises over it.
Sound MakeGameStart() {
    Buf b = Silence(1.5);
    Clang(b, 0.0, 196.0, 0.5, 0.35);
    Noise noise(23);
    Svf hiss;
    for (std::size_t k = 0; k < At(0.25); ++k)
        b[k] += 0.35 * Env(double(k) / kFs, 0.0005, 0.04) * hiss.High(noise.Next(), 3200, 0.7);
    Brass(b, 0.05, 0.11, D4, 0.28, 0.05);
    Brass(b, 0.18, 0.11, Fs4, 0.28, 0.05);
    Brass(b, 0.31, 0.11, A4, 0.28, 0.05);
    Brass(b, 0.44, 0.62, D5, 0.34, 0.12);
    Brass(b, 0.44, 0.62, A4, 0.16, 0.12);
    Brass(b, 0.44, 0.62, D4, 0.14, 0.12);
    AddReverb(b, 0.35);
    FadeOut(b, 0.15);
    return Finish("Sounds/GameStart", std::move(b));
}

// A swish of air that rises in pitch, then the crack as the tip breaks the sound barrier.
Sound MakeWhip() {
    Buf b = Silence(0.5);
    constexpr double kCrack = 0.28;
    Noise noise(37);
    Svf swish;
    Svf crackFilter;
    for (std::size_t k = 0; k < b.size(); ++k) {
        const double t = double(k) / kFs;
        if (t < kCrack + 0.02) {
            const double u = std::min(1.0, t / kCrack);
            const double cutoff = 350 + 2600 * u * u;
            const double swell = std::sin(kPi * std::min(1.0, t / (kCrack + 0.02))) * (0.2 + 0.8 * u);
            b[k] += 1.1 * swell * swish.Band(noise.Next(), cutoff, 0.6);
        }
        const double tc = t - kCrack;
        if (tc >= 0) {
            const double burst = crackFilter.High(noise.Next(), 3300, 0.3);
            b[k] += Env(tc, 0.0002, 0.006) * (1.2 * burst + 0.9 * std::sin(2 * kPi * 1900 * tc));
            b[k] += 0.4 * Env(tc, 0.0005, 0.03) * std::sin(2 * kPi * 420 * tc);
        }
    }
    AddReverb(b, 0.18, 0.7);
    FadeOut(b, 0.08);
    return Finish("Sounds/Whip", std::move(b));
}

// The title sting: a deep drum and a gust of wind, a quick run up the Hijaz scale, and a
// ringing chord over a low gong that fades as the splash ends (1.5 s, the splash's length).
Sound MakeIntro() {
    Buf b = Silence(1.5);
    Doum(b, 0.0, 0.9, false);
    Noise noise(41);
    Svf wind;
    for (std::size_t k = 0; k < At(0.6); ++k) {
        const double t = double(k) / kFs;
        const double e = std::sin(kPi * t / 0.6);
        b[k] += 0.12 * e * e * wind.Band(noise.Next(), 500 + 1800 * t, 0.8);
    }
    const double run[] = {D4, Eb4, Fs4, G4, A4, Bb4};
    for (int i = 0; i < 6; ++i) Pluck(b, 0.12 + 0.05 * i, run[i], 0.32, 0.2, false, 100 + i);
    Clang(b, 0.45, 98.0, 0.25, 0.4);
    Doum(b, 0.45, 0.8, false);
    const double chord[] = {D3, A4 / 2, D4, Fs4, A4, D5};
    for (int i = 0; i < 6; ++i) Pluck(b, 0.45 + 0.02 * i, chord[i], 0.26, 0.35, false, 200 + i);
    Brass(b, 0.48, 0.6, D4, 0.1, 0.25);
    AddEcho(b, 0.18, 0.3, 0.25);
    AddReverb(b, 0.35, 0.8);
    FadeOut(b, 0.5);
    return Finish("Sounds/Intro", std::move(b));
}

// The menu tune: a calm oud melody in Hijaz on D over a breathing drone and a light
// maqsum on the hand drum, 8 bars at 96 beats a minute (20 s), made as a circle: every
// tail that runs past the end is added at the start, the drone's frequencies fit a whole
// number of cycles in the loop, and the reverb has already heard one pass.
Sound MakeMusic() {
    constexpr double kBeat = 60.0 / 96.0;
    constexpr int kBeats = 32;
    Buf b = Silence(kBeat * kBeats);
    const double loopSeconds = double(b.size()) / kFs;

    // Drone: D2 and A2 with gently moving brightness; 0.05 Hz steps fit a 20 s loop.
    constexpr double kDroneD = 73.40, kDroneA = 110.00;
    std::vector<Phasor> droneD, droneA;
    for (int h = 1; h <= 8; ++h) {
        droneD.emplace_back(kDroneD * h, 0.0);
        droneA.emplace_back(kDroneA * h, 0.5);
    }
    for (std::size_t k = 0; k < b.size(); ++k) {
        const double t = double(k) / kFs;
        const double breathe = 0.75 + 0.25 * std::sin(2 * kPi * t * 2.0 / loopSeconds);
        const double bright = 0.45 + 0.15 * std::sin(2 * kPi * t * 3.0 / loopSeconds + 1.0);
        double v = 0, a = 1;
        for (int h = 1; h <= 8; ++h) {
            v += a / h * (droneD[h - 1].Next() + 0.6 * droneA[h - 1].Next());
            a *= bright;
        }
        b[k] += 0.09 * breathe * v;
    }

    // Melody: (beat, scale note). Each note rings until it fades on its own.
    struct Note {
        double beat;
        double freq;
        double amp;
    };
    const Note melody[] = {
        {0, A4, 1},   {1, Bb4, .8},  {1.5, A4, .7},   {2, G4, .9},     {3, Fs4, .9},  {4, G4, .8},    {4.5, Fs4, .7},
        {5, Eb4, .9}, {6, D4, 1},    {8, D4, .8},     {8.5, Eb4, .7},  {9, Fs4, .9},  {10, G4, .9},   {11, A4, 1},
        {12, Bb4, 1}, {13, A4, .8},  {13.5, G4, .7},  {14, A4, 1},     {16, D5, 1},   {17, C5, .8},   {17.5, Bb4, .7},
        {18, A4, .9}, {19, G4, .9},  {20, A4, .8},    {20.5, Bb4, .7}, {21, A4, .7},  {21.5, G4, .7}, {22, Fs4, 1},
        {24, G4, .9}, {25, Fs4, .8}, {25.5, Eb4, .7}, {26, Fs4, .9},   {27, Eb4, .8}, {28, D4, 1},    {29.5, C4, .6},
        {30, D4, .7}, {31, Eb4, .6}, {31.5, Fs4, .7},
    };
    std::uint64_t seed = 1000;
    for (const Note& n : melody) Pluck(b, n.beat * kBeat, n.freq, 0.3 * n.amp, 0.42, true, seed++);
    // A softer octave below on the long notes, for body.
    for (double beat : {6.0, 14.0, 22.0, 28.0})
        for (const Note& n : melody)
            if (n.beat == beat) Pluck(b, beat * kBeat + 0.01, n.freq / 2, 0.16, 0.6, true, seed++);

    // Maqsum, in eighths: D T . T D . T .; the drummer adds quiet ghost notes and a fill
    // before the loop comes round.
    Noise humanise(7);
    for (int bar = 0; bar < kBeats / 4; ++bar) {
        const double t0 = bar * 4 * kBeat;
        const double e = kBeat / 2;
        Doum(b, t0, 0.55, true);
        Tek(b, t0 + 1 * e, 0.30, true, seed++);
        Tek(b, t0 + 3 * e, 0.34, true, seed++);
        Doum(b, t0 + 4 * e, 0.5, true);
        Tek(b, t0 + 6 * e, 0.34, true, seed++);
        for (int ghost : {2, 5, 7})
            if (humanise.Next() > -0.2) Tek(b, t0 + ghost * e, 0.10, true, seed++);
        if (bar == kBeats / 4 - 1)
            for (int s = 0; s < 4; ++s) Tek(b, t0 + 7 * e + s * e / 4, 0.12 + 0.05 * s, true, seed++);
    }

    AddReverbLooped(b, 0.3);
    return Finish("Sounds/Music", std::move(b), true);
}

// A start tap: a short bright bell over a knock, so three of them read as "ready, set".
Sound MakeCountdown() {
    Buf b = Silence(0.3);
    for (std::size_t k = 0; k < b.size(); ++k) {
        const double t = double(k) / kFs;
        b[k] = 0.7 * Env(t, 0.001, 0.07) * std::sin(2 * kPi * 880 * t) +
               0.3 * Env(t, 0.001, 0.04) * std::sin(2 * kPi * 1760 * t) +
               0.12 * Env(t, 0.001, 0.02) * std::sin(2 * kPi * 2640 * t) +
               0.5 * Env(t, 0.0005, 0.012) * std::sin(2 * kPi * 330 * t);
    }
    AddReverb(b, 0.15, 0.6);
    FadeOut(b, 0.06);
    return Finish("Sounds/Countdown", std::move(b));
}

// The finish: a drum roll into a bright chord with a cymbal wash, then the Hijaz turn
// that closes the tune.
Sound MakeFinish() {
    Buf b = Silence(2.5);
    for (int i = 0; i < 6; ++i) Doum(b, 0.06 * i, 0.35 + 0.08 * i, false);
    Doum(b, 0.4, 0.9, false);
    Noise noise(53);
    Svf cymbal;
    for (std::size_t k = At(0.4); k < b.size(); ++k) {
        const double t = double(k) / kFs - 0.4;
        b[k] += 0.22 * Env(t, 0.003, 0.5) * cymbal.High(noise.Next(), 3300, 0.4);
    }
    Brass(b, 0.4, 0.9, D4, 0.16, 0.3);
    Brass(b, 0.4, 0.9, Fs4, 0.14, 0.3);
    Brass(b, 0.4, 0.9, A4, 0.14, 0.3);
    Brass(b, 0.4, 0.9, D5, 0.2, 0.3);
    const double turn[] = {A4, Bb4, A4, G4, Fs4, G4, Fs4, Eb4, D4};
    for (int i = 0; i < 9; ++i) Pluck(b, 1.05 + 0.09 * i, turn[i], 0.28, 0.3, false, 300 + i);
    Pluck(b, 1.05 + 0.09 * 9, D3, 0.2, 0.6, false, 320);
    AddReverb(b, 0.35, 0.8);
    FadeOut(b, 0.4);
    return Finish("Sounds/Finish", std::move(b));
}

std::vector<Sound> MakeAll() {
    std::vector<Sound> all;
    all.push_back(MakeButtonClick());
    all.push_back(MakeGameStart());
    all.push_back(MakeWhip());
    all.push_back(MakeIntro());
    all.push_back(MakeMusic());
    all.push_back(MakeCountdown());
    all.push_back(MakeFinish());
    return all;
}

// ---- 4. WAV encoding and writing ------------------------------------------------------

std::vector<std::uint8_t> EncodeWav(const Sound& s) {
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.samples.size() * 2);
    const auto channels = static_cast<std::uint16_t>(s.channels);
    out.reserve(44 + dataBytes);
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(channels);
    u32(static_cast<std::uint32_t>(s.sampleRate));
    u32(static_cast<std::uint32_t>(s.sampleRate) * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    for (std::int16_t v : s.samples) u16(static_cast<std::uint16_t>(v));
    return out;
}

bool WriteAll(const std::filesystem::path& outDir, std::string* error) { return Write(outDir, MakeAll(), error); }

bool Write(const std::filesystem::path& outDir, const std::vector<Sound>& sounds, std::string* error) {
    for (const Sound& s : sounds) {
        const std::filesystem::path file = outDir / (s.name + ".wav");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            if (error) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
            return false;
        }
        // Written beside the target and renamed, so an interrupted run never leaves half a file.
        const std::filesystem::path tmp = file.string() + ".tmp";
        const std::vector<std::uint8_t> bytes = EncodeWav(s);
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!f.flush()) {
                if (error) *error = "cannot write " + tmp.string();
                std::filesystem::remove(tmp, ec);
                return false;
            }
        }
        std::filesystem::rename(tmp, file, ec);
        if (ec) {
            if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    return true;
}

}  // namespace soundgen
