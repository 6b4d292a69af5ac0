/*
 * Ties a directory's lifetime to an object, so paths built from it with operator/ stop existing
 * once it is destroyed.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed with its contents.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "camelrace-test-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so pattern then holds the real name.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing from the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy's destructor would delete the folder still in use.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
