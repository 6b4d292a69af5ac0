// camelrace-soundgen OUTDIR: writes the game's sounds as WAV files under OUTDIR
// (assets/audio in the source tree). See README.md.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/soundgen/SoundGen.h"

// Builds every sound in memory, writes the set under the given folder, then prints one line per
// sound, measured from the same samples passed to Write.
int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fprintf(stderr, "usage: camelrace-soundgen OUTDIR   (e.g. assets/audio)\n");
        // Asking for help exits with 0 and a wrong argument count with 2, leaving 1 for a failed
        // write.
        return argc == 2 ? 0 : 2;
    }
    std::string error;
    const std::vector<soundgen::Sound> sounds = soundgen::MakeAll();
    if (!soundgen::Write(argv[1], sounds, &error)) {
        std::fprintf(stderr, "camelrace-soundgen: %s\n", error.c_str());
        return 1;
    }
    for (const soundgen::Sound& s : sounds) {
        int peak = 0;
        for (auto v : s.samples) peak = std::max(peak, std::abs(int(v)));
        // The floor of 1 keeps log10 away from zero, so a silent sound prints -90.3 dBFS instead
        // of minus infinity.
        std::printf("%-20s %6.2f s  %d Hz  %s  peak %.1f dBFS%s\n", s.name.c_str(), s.seconds(), s.sampleRate,
                    s.channels == 1 ? "mono" : "stereo", 20 * std::log10(std::max(1, peak) / 32767.0),
                    s.loops ? "  (loops)" : "");
    }
    return 0;
}
