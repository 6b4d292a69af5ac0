#pragma once
// The photo picker: the player chooses a picture file; the game loads it scaled down.
//
// The local implementation answers with the path given by SetNextPick (scripts and
// tests), else the setting "photo_picker.path", else it reports a cancel. A desktop build
// installs a file chooser with SetCurrent.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct Texture2D;

class PhotoPicker {
public:
    virtual ~PhotoPicker() = default;
    // `done` gets the chosen file, or nothing when the player cancelled.
    virtual void PickImage(std::function<void(std::optional<std::filesystem::path>)> done) = 0;

    static PhotoPicker& Current();
    static void SetCurrent(std::unique_ptr<PhotoPicker> picker);

    // The picture of `file` scaled so that its longer side is at most `maxSide` pixels
    // (smaller pictures keep their size); null when the file is no readable picture.
    static std::shared_ptr<Texture2D> LoadScaled(const std::filesystem::path& file, int maxSide);
    static std::shared_ptr<Texture2D> Scale(const Texture2D& source, int maxSide);
};

class LocalPhotoPicker : public PhotoPicker {
public:
    static constexpr const char* PathSetting = "photo_picker.path";
    void PickImage(std::function<void(std::optional<std::filesystem::path>)> done) override;
    // The answer to the next pick only.
    static void SetNextPick(std::optional<std::filesystem::path> file);

protected:
    // The answer set by SetNextPick, taken (so it answers one pick only).
    static std::optional<std::filesystem::path> TakeNextPick();
};
