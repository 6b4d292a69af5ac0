#pragma once
// The game's sounds, made from nothing but arithmetic: oscillators, envelopes, filtered
// noise, a plucked-string model, a small reverb. Every run gives the same samples, so the
// WAV files under assets/audio can be checked against a fresh run.
//
//   for (const soundgen::Sound& s : soundgen::MakeAll()) ...        // in memory
//   soundgen::WriteAll("assets/audio", &error);                     // Sounds/<Name>.wav
//
// Randomness (noise, the drummer's small variations) comes from a fixed-seed generator of
// our own, never from the standard library's distributions, whose output differs between
// library versions.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

struct Sound {
    std::string name;  // resource path without extension, e.g. "Sounds/Whip"
    int sampleRate = 22050;
    int channels = 1;
    std::vector<std::int16_t> samples;  // interleaved when channels > 1
    bool loops = false;                 // made to repeat without a seam
    double seconds() const { return samples.empty() ? 0.0 : double(samples.size()) / channels / sampleRate; }
};

constexpr int kSampleRate = 22050;
// Peak level every sound is normalised to, in dBFS.
constexpr double kPeakDb = -3.0;

Sound MakeButtonClick();
Sound MakeGameStart();
Sound MakeWhip();
Sound MakeIntro();
Sound MakeMusic();
Sound MakeCountdown();
Sound MakeFinish();
std::vector<Sound> MakeAll();

// A canonical 44-byte-header PCM WAV (RIFF, "fmt " then "data").
std::vector<std::uint8_t> EncodeWav(const Sound& sound);
// Writes every sound (or the given ones) as <outDir>/<name>.wav, creating folders; false with `error` set on
// the first file that could not be written.
bool WriteAll(const std::filesystem::path& outDir, std::string* error);
bool Write(const std::filesystem::path& outDir, const std::vector<Sound>& sounds, std::string* error);

}  // namespace soundgen
