// camelrace-artgen OUTDIR: draws the game's pictures into OUTDIR (normally assets/textures).

#include <cstdio>

#include "tools/artgen/ArtGen.h"

// Exits with 2 for a wrong argument count, 1 when WriteAll fails and 0 on success. MakeAll returns
// the full list before WriteAll is called.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: camelrace-artgen OUTDIR\n");
        return 2;
    }
    const std::vector<artgen::Picture> pictures = artgen::MakeAll();
    std::string error;
    if (!artgen::WriteAll(pictures, argv[1], error)) {
        std::fprintf(stderr, "camelrace-artgen: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %zu pictures to %s\n", pictures.size(), argv[1]);
    return 0;
}
