// camelrace-sceneformat [--check] FILE...: writes scene and prefab files in their written
// form (engine/core/AssetFormat.h). With --check it changes nothing and lists the files
// that are not in that form. Exit status: 0 all well, 1 some file not formatted (--check),
// 2 a file that cannot be read, parsed or written.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/AssetFormat.h"
#include "engine/core/AssetLoader.h"

namespace {
// Replaces `file` as a whole: a crash or a full disk leaves the old text, never half a file.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text, std::string& error) {
    const std::filesystem::path tmp = file.string() + ".sceneformat.tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "cannot write '" + tmp.string() + "'";
            std::filesystem::remove(tmp);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "cannot replace '" + file.string() + "': " + ec.message();
        std::filesystem::remove(tmp);
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
        check = true;
        first = 2;
    }
    if (first >= argc || (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::fprintf(stderr, "usage: camelrace-sceneformat [--check] FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        std::string text, formatted, error;
        if (!AssetLoader::ReadTextFile(file, text, error) || !AssetFormat::Format(text, formatted, error)) {
            std::fprintf(stderr, "camelrace-sceneformat: %s: %s\n", file.c_str(), error.c_str());
            status = 2;
            continue;
        }
        if (formatted == text) continue;
        if (check) {
            std::printf("%s: not formatted (run ./dev.sh format)\n", file.c_str());
            if (status == 0) status = 1;
        } else if (!WriteAtomically(file, formatted, error)) {
            std::fprintf(stderr, "camelrace-sceneformat: %s\n", error.c_str());
            status = 2;
        }
    }
    return status;
}
