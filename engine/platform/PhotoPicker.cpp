/*
 * Lets the program ask for a picture file through a replaceable picker, and loads and shrinks the
 * chosen picture. The built-in picker shows no dialog: it answers from a one-time preset, then
 * from a setting, and otherwise with no file. The current picker and the preset are each held in a
 * function-local static.
 */
#include "engine/platform/PhotoPicker.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/Texture2D.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/platform/Settings.h"

namespace {
std::unique_ptr<PhotoPicker>& Slot() {
    static std::unique_ptr<PhotoPicker> current = std::make_unique<LocalPhotoPicker>();
    return current;
}
std::optional<std::filesystem::path>& NextPick() {
    static std::optional<std::filesystem::path> next;
    return next;
}
}  // namespace

PhotoPicker& PhotoPicker::Current() { return *Slot(); }
void PhotoPicker::SetCurrent(std::unique_ptr<PhotoPicker> picker) {
    // Null restores the built-in picker, so the slot is never left empty. The previous picker is
    // destroyed here, so a reference from an earlier Current() no longer holds.
    Slot() = picker ? std::move(picker) : std::make_unique<LocalPhotoPicker>();
}

void LocalPhotoPicker::SetNextPick(std::optional<std::filesystem::path> file) { NextPick() = std::move(file); }
std::optional<std::filesystem::path> LocalPhotoPicker::TakeNextPick() {
    // Reading the preset also clears it, so it answers a single pick.
    return std::exchange(NextPick(), std::nullopt);
}

void LocalPhotoPicker::PickImage(std::function<void(std::optional<std::filesystem::path>)> done) {
    std::optional<std::filesystem::path> file = TakeNextPick();
    if (!file) {
        const std::string configured = Settings::Global().GetString(PathSetting, "");
        if (!configured.empty()) file = configured;
    }
    // The callback runs before PickImage returns, and gets an empty optional when neither source
    // names a file.
    if (done) done(file);
}

std::shared_ptr<Texture2D> PhotoPicker::Scale(const Texture2D& src, int maxSide) {
    if (!src.IsValid() || maxSide <= 0) return nullptr;
    const int longer = std::max(src.width, src.height);
    // A picture that already fits is copied, never enlarged, so the caller gets its own texture
    // either way.
    if (longer <= maxSide) return std::make_shared<Texture2D>(src);
    const double f = static_cast<double>(maxSide) / longer;
    // For 4000x3000 and a side of 1000, `f` is 0.25 and the result 1000x750. A very thin picture
    // can round to 0, as 5000x2 at 100 does in height, hence the minimum of 1.
    const int w = std::max(1, static_cast<int>(std::lround(src.width * f)));
    const int h = std::max(1, static_cast<int>(std::lround(src.height * f)));
    auto out = std::make_shared<Texture2D>(w, h);
    out->name = src.name;
    // Box filter: every source pixel under a target pixel counts, so a photo shrinks
    // without the shimmer of point sampling.
    for (int y = 0; y < h; ++y) {
        // Each range starts where the previous one ended, so no source row is skipped or counted
        // twice: 5 rows onto 2 give 0 to 1 and 2 to 4. The 64-bit product keeps large sizes from
        // overflowing.
        const int y0 = static_cast<int>(static_cast<long long>(y) * src.height / h);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * src.height / h));
        for (int x = 0; x < w; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * src.width / w);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * src.width / w));
            unsigned long sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p =
                        &src.pixels[(std::size_t(sy) * std::size_t(src.width) + std::size_t(sx)) * 4u];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            const unsigned long n = static_cast<unsigned long>((y1 - y0) * (x1 - x0));
            std::uint8_t* q = &out->pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4u];
            // Adding half of `n` rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3,
            // where plain division would give 2.
            for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

std::shared_ptr<Texture2D> PhotoPicker::LoadScaled(const std::filesystem::path& file, int maxSide) {
    std::string error;
    auto tex = ImageDecoder::DecodeFile(file, {}, &error);
    if (!tex) {
        spdlog::warn("Photo picker: {} is no picture I can read ({})", file.string(), error);
        return nullptr;
    }
    return Scale(*tex, maxSide);
}
