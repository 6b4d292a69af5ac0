/*
 * Draws a UI frame through SDL: rectangles, pictures, triangles and shaped text runs, into a
 * window or an offscreen surface. A frame runs from BeginFrame through the draw calls to Present
 * or ReadPixels, with one Impl holding the SDL objects, the caches and the current clip. Pictures,
 * text runs and scaled copies are stamped with the frame that last used them, and BeginFrame
 * regularly evicts the old ones. One opaque scaled copy may be held back in `pending`, so the
 * drawing calls flush it first to keep the order. With a software renderer, flat triangles and
 * translucent rectangles are written straight into the surface's memory.
 */
#include "engine/render/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/Texture2D.h"
#include "engine/render/SpanRaster.h"

namespace fs = std::filesystem;

// Each face is looked up on its own, with the override folder first. A folder holding just one of
// the files therefore replaces that face, and the others still come from the system folders.
FontFiles FontFiles::Find(const fs::path& overrideDir, std::string* missing) {
    std::vector<fs::path> dirs;
    if (!overrideDir.empty()) dirs.push_back(overrideDir);
    for (const char* d : {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/noto", "/usr/local/share/fonts/noto",
                          "/usr/local/share/fonts"})
        dirs.emplace_back(d);
    const auto find = [&](const char* file) -> fs::path {
        for (const fs::path& d : dirs) {
            // With an error code, a folder that does not exist or cannot be read counts as "not
            // here" and the search goes on, where the other overload would throw.
            std::error_code ec;
            if (fs::is_regular_file(d / file, ec)) return d / file;
        }
        return {};
    };
    FontFiles f;
    f.latinRegular = find("NotoSans-Regular.ttf");
    f.latinBold = find("NotoSans-Bold.ttf");
    f.latinItalic = find("NotoSans-Italic.ttf");
    f.latinBoldItalic = find("NotoSans-BoldItalic.ttf");
    f.arabicRegular = find("NotoNaskhArabic-Regular.ttf");
    f.arabicBold = find("NotoNaskhArabic-Bold.ttf");
    if (missing) {
        // Only the two regular faces are reported, since FileFor falls back to them when a bold or
        // italic file is absent. An empty string afterwards means both were found.
        missing->clear();
        if (f.latinRegular.empty()) *missing += "NotoSans-Regular.ttf ";
        if (f.arabicRegular.empty()) *missing += "NotoNaskhArabic-Regular.ttf ";
    }
    return f;
}

namespace {
// Clamps first, so values outside 0 to 1 cannot wrap around in the byte. 0.5 gives 127.5, which
// rounds to 128; 1.7 gives 255.
Uint8 To8(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_FRect ToSdl(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }

// A text run rendered once in white; DrawRun tints it, so one entry serves every colour. Failed
// runs are stored too, which keeps them from being rendered again at each draw.
struct CachedRun {
    SDL_Texture* texture = nullptr;  // null: nothing to draw (empty or failed)
    int width = 0, height = 0;
    std::int64_t lastFrame = 0;
};
struct CachedTexture {
    // Weak, so the cache does not keep a picture alive. It also tells a new picture that happens
    // to sit at the address of a freed one from the old picture.
    std::weak_ptr<Texture2D> owner;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    std::int64_t lastFrame = 0;
    bool opaque = false;  // every alpha is 255: drawn without a translucent tint it needs no blending
};

bool AllOpaque(const std::vector<std::uint8_t>& rgba) {
    // Starts at the first alpha byte and steps one RGBA pixel at a time. An empty picture counts
    // as opaque.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}
}  // namespace

struct SdlRenderer::Impl {
    SDL_Renderer* renderer = nullptr;
    // Owned and freed by ~Impl, and set only by CreateOffscreen. `window` below is borrowed from
    // the caller and is not destroyed here.
    SDL_Surface* surface = nullptr;  // offscreen target
    SDL_Window* window = nullptr;
    bool ttfStarted = false;
    // True once SDL2_ttf has accepted a text direction in Setup. While it is false, Prepare leaves
    // the fonts alone.
    bool shaping = false;
    std::string name;
    FontFiles files;
    SdlRendererOptions options;
    RenderStats stats;
    // Raised by one in BeginFrame. The `lastFrame` stamps of the caches are compared with it, both
    // for eviction and for "drawn in the frame before".
    std::int64_t frame = 0;
    bool warnedFonts = false;
    // SDL's software renderer draws into a picture in memory (the offscreen surface or the
    // window's): plain triangles are then filled straight into it (SpanRaster.h).
    bool software = false;
    // Must stay in step with SDL's own clip, because the span filler writes past SDL and knows the
    // clip only from here.
    std::optional<SDL_Rect> clip;  // the clip last set (none: the whole output)

    // Holds null for a file that would not open, so the open is tried, and the error logged, once
    // per file and size.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;  // (file, pixel size)
    std::unordered_map<std::string, CachedRun> runs;
    // Widths have no frame stamp; Evict empties the whole map when it grows too large.
    std::unordered_map<std::string, float> widths;
    std::unordered_map<const Texture2D*, CachedTexture> textures;
    // Pictures drawn scaled or tinted the same way frame after frame, kept at their drawn
    // size with the tint applied, so a frame copies them instead of scaling and tinting
    // each pixel again (the software renderer's slowest path).
    struct ScaledKey {
        // Compared by address. Copies must be dropped before their source texture is destroyed, or
        // a later texture at the same address would match them.
        SDL_Texture* source;
        int sx, sy, sw, sh, dw, dh;
        Uint32 tint;
        Uint32 overlay;  // a translucent fill drawn over it at once (0: none)
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledHash {
        std::size_t operator()(const ScaledKey& k) const {
            std::size_t h = std::hash<const void*>()(k.source);
            for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, int(k.tint), int(k.overlay)})
                h = h * 1000003u ^ std::hash<int>()(v);
            return h;
        }
    };
    struct Scaled {
        SDL_Texture* texture = nullptr;  // null until the second frame it is drawn in
        std::int64_t lastFrame = 0;
        bool opaque = false;
    };
    std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled;
    // An opaque scaled copy is drawn one call late: when the next call is a translucent
    // fill of the same rectangle (a screen's tint over the backdrop), both come from one
    // copy with the fill baked in.
    struct Pending {
        // Points into `textures`, whose entries keep their address while the map grows. Code that
        // erases or replaces entries runs after `pending` has been flushed or reset.
        const CachedTexture* source = nullptr;
        SDL_Rect sourceRect{};
        int dw = 0, dh = 0;
        Color tint;
        SDL_FRect at{};
        SDL_Texture* copy = nullptr;
    };
    std::optional<Pending> pending;
    // Draws the held copy, if there is one. Calls that draw, change the clip, read the frame back
    // or drop a picture run this first; otherwise the copy would land on top of later drawing,
    // under the wrong clip, or after its texture is gone.
    void FlushPending() {
        if (!pending) return;
        SDL_RenderCopyF(renderer, pending->copy, nullptr, &pending->at);
        ++stats.drawCalls;
        pending.reset();
    }
    // Kept between DrawGeometry calls so that its memory is reused.
    std::vector<SDL_Vertex> vertexScratch;

    // The software renderer's picture, opened for the span filler with SDL's queued drawing
    // done first, so the order of drawing holds; false where SDL must draw: another
    // renderer, or a picture layout the span filler does not write. Close it after.
    bool OpenSpanTarget(SpanTarget& t) {
        if (!software) return false;
        // An offscreen renderer draws into our own surface, a window's software renderer into the
        // window surface.
        SDL_Surface* target = surface ? surface : (window ? SDL_GetWindowSurface(window) : nullptr);
        if (!target || !target->pixels) return false;
        const SDL_PixelFormat* f = target->format;
        // Accepts only four-byte pixels whose colour channels are full bytes on byte boundaries.
        // The alpha byte may be absent, but if present it must meet the same rule.
        const bool bytes = f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
                           f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0 &&
                           (f->Amask == 0 || (f->Aloss == 0 && f->Ashift % 8 == 0));
        // The pitch is handed on in whole pixels, so a row length that is not a multiple of four
        // bytes cannot be expressed.
        if (!bytes || target->pitch % 4 != 0) return false;
        SDL_RenderFlush(renderer);
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
        // SpanColour and CloseSpanTarget work on this surface, so it is set only once nothing can
        // fail any more.
        spanSurface = target;
        t.pixels = static_cast<std::uint32_t*>(target->pixels);
        t.pitch = target->pitch / 4;
        t.width = target->w;
        t.height = target->h;
        // The span clip is held as edges, not as a size: a clip at 10,20 of 100 x 50 becomes 10,
        // 20, 110, 70.
        t.clip = {0, 0, target->w, target->h};
        if (clip) t.clip = {clip->x, clip->y, clip->x + clip->w, clip->y + clip->h};
        t.rShift = f->Rshift;
        t.gShift = f->Gshift;
        t.bShift = f->Bshift;
        // -1 tells the span filler that the pixels have no alpha byte.
        t.aShift = f->Amask ? f->Ashift : -1;
        return true;
    }
    // Pairs with an OpenSpanTarget that returned true. SDL must not draw into the surface while it
    // is locked.
    void CloseSpanTarget() {
        if (spanSurface && SDL_MUSTLOCK(spanSurface)) SDL_UnlockSurface(spanSurface);
        spanSurface = nullptr;
    }
    SDL_Surface* spanSurface = nullptr;
    // Needs an open span target, whose format decides the byte order. Alpha is packed as 255; the
    // real opacity is passed to the fill functions separately.
    std::uint32_t SpanColour(const Color& c) const {
        return SDL_MapRGBA(spanSurface->format, To8(c.r), To8(c.g), To8(c.b), 255);
    }

    // Draws triangles of one colour each (or one tint of `texture`) with the span filler, in
    // order; false (nothing drawn) where SDL must draw them, colours varying across a
    // triangle included.
    bool FillTriangles(const Texture2D* texture, std::span<const RenderVertex> vertices, std::span<const int> indices) {
        if (!software) return false;
        // Colours that round to the same four bytes count as equal, since the picture could not
        // show the difference.
        const auto same = [](const Color& a, const Color& b) {
            return a == b ||
                   (To8(a.r) == To8(b.r) && To8(a.g) == To8(b.g) && To8(a.b) == To8(b.b) && To8(a.a) == To8(b.a));
        };
        // Drops a trailing incomplete triangle: 8 indices give 6, so two triangles.
        const std::size_t n = indices.size() / 3 * 3;
        // All triangles are checked before any is drawn. Returning false halfway would make the
        // caller draw the first ones again through SDL, and translucent ones would then be blended
        // twice.
        for (std::size_t i = 0; i < n; i += 3) {
            const Color& c0 = vertices[static_cast<std::size_t>(indices[i])].color;
            if (!same(c0, vertices[static_cast<std::size_t>(indices[i + 1])].color) ||
                !same(c0, vertices[static_cast<std::size_t>(indices[i + 2])].color))
                return false;
        }
        SpanTarget t;
        if (!OpenSpanTarget(t)) return false;
        // Reads the picture's own pixels, not an uploaded SDL texture, so this path leaves the
        // texture cache untouched.
        const SpanTexture picture{texture ? texture->pixels.data() : nullptr, texture ? texture->width : 0,
                                  texture ? texture->height : 0};
        // Start value outside the 0 to 1 range of colours, so the first triangle packs its own.
        // After that, neighbours of one colour share the packed value.
        Color last{-1, -1, -1, -1};
        std::uint32_t packed = 0;
        for (std::size_t i = 0; i < n; i += 3) {
            const RenderVertex& a = vertices[static_cast<std::size_t>(indices[i])];
            const RenderVertex& b = vertices[static_cast<std::size_t>(indices[i + 1])];
            const RenderVertex& c = vertices[static_cast<std::size_t>(indices[i + 2])];
            const float xy[6] = {a.position.x, a.position.y, b.position.x, b.position.y, c.position.x, c.position.y};
            if (texture) {
                const float uv[6] = {a.uv.x, a.uv.y, b.uv.x, b.uv.y, c.uv.x, c.uv.y};
                const std::uint8_t tint[4] = {To8(a.color.r), To8(a.color.g), To8(a.color.b), To8(a.color.a)};
                FillTexturedTriangle(t, xy, uv, picture, tint);
                continue;
            }
            if (!(a.color == last)) {
                last = a.color;
                packed = SpanColour(a.color);
            }
            FillTriangle(t, xy, packed, To8(a.color.a));
        }
        CloseSpanTarget();
        return true;
    }
    std::vector<int> indexScratch;
    std::unordered_map<char32_t, bool> arabicCoverage;
    std::unordered_map<std::string, fs::path> customFaces;

    bool Setup(const FontFiles& fonts, const SdlRendererOptions& opts, std::string* error);

    // The order matters. Textures go before the renderer, which would free them itself and leave
    // the pointers dangling; the renderer goes before the surface it draws into; fonts close
    // before SDL2_ttf shuts down. This also cleans up after a creation that failed halfway.
    ~Impl() {
        DropScaled([](const ScaledKey&, const Scaled&) { return true; });
        for (auto& [k, t] : textures)
            if (t.texture) SDL_DestroyTexture(t.texture);
        for (auto& [k, r] : runs)
            if (r.texture) SDL_DestroyTexture(r.texture);
        for (auto& [k, f] : fonts)
            if (f) TTF_CloseFont(f);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (ttfStarted) TTF_Quit();
    }

    // Empty when the face is missing.
    fs::path FileFor(const FontRequest& req, TextShaping::Script script) {
        // Arabic runs ignore the family and italic, and use the regular face when there is no bold
        // file.
        if (script == TextShaping::Script::Arabic)
            return req.bold && !files.arabicBold.empty() ? files.arabicBold : files.arabicRegular;
        if (!req.family.empty()) {
            // A face of the game's own, under assets/fonts; refused paths and missing files
            // fall back to the default face.
            auto it = customFaces.find(req.family);
            // Looked up on disk once per family. The answer is kept even when it is an empty path,
            // so a missing face costs no file check on later calls.
            if (it == customFaces.end()) {
                fs::path custom;
                if (Engine::Current() && Resources::IsSafeResourcePath(req.family)) {
                    std::error_code ec;
                    custom = Resources::assetsRoot() / "fonts" / (req.family + ".ttf");
                    if (!fs::is_regular_file(custom, ec)) custom.clear();
                }
                it = customFaces.emplace(req.family, custom).first;
            }
            if (!it->second.empty()) return it->second;
        }
        // Falls back one style at a time: bold italic without its own file becomes bold, then
        // italic, then regular.
        if (req.bold && req.italic && !files.latinBoldItalic.empty()) return files.latinBoldItalic;
        if (req.bold && !files.latinBold.empty()) return files.latinBold;
        if (req.italic && !files.latinItalic.empty()) return files.latinItalic;
        return files.latinRegular;
    }

    // Opens a face at a size on first use and then returns the same handle; the cache owns it, so
    // callers must not close it. Null means the file is missing or would not open, and callers
    // must cope with that.
    TTF_Font* Font(const FontRequest& req, TextShaping::Script script) {
        const fs::path file = FileFor(req, script);
        if (file.empty()) {
            if (!warnedFonts) {
                spdlog::error(
                    "render: the Noto fonts are missing, texts are not drawn; install fonts-noto-core "
                    "or set render.fonts_dir to a folder holding NotoSans-Regular.ttf and "
                    "NotoNaskhArabic-Regular.ttf");
                warnedFonts = true;
            }
            return nullptr;
        }
        // A request for size 0 opens the font at 1, and one for 900 at 512.
        const int size = std::clamp(req.pixelSize, 1, 512);
        auto key = std::make_pair(file.string(), size);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(file.c_str(), size);
        if (!f) spdlog::error("render: cannot open font {}: {}", file.string(), TTF_GetError());
        fonts.emplace(std::move(key), f);
        return f;
    }

    // Everything that changes the rendered pixels goes into the key; colour does not, as it is
    // applied when drawing. The word Race at 24, left to right, Latin and smoothed, gives the file
    // name followed by "|24|LLa|Race".
    static std::string RunKey(const fs::path& file, int size, const TextShaping::Run& run, bool aa) {
        std::string key = file.string();
        key += '|';
        key += std::to_string(size);
        key += run.direction == TextShaping::Direction::RightToLeft ? "|R" : "|L";
        key += run.script == TextShaping::Script::Arabic ? "A" : "L";
        key += aa ? "a|" : "s|";
        key += run.utf8;
        return key;
    }

    // Direction and script are state of the shared font handle, left over from whichever run used
    // it last. They must be set before every measuring or rendering, or a Latin run could come out
    // with Arabic settings.
    void Prepare(TTF_Font* f, const TextShaping::Run& run) {
        if (!shaping) return;
        TTF_SetFontDirection(
            f, run.direction == TextShaping::Direction::RightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
        TTF_SetFontScriptName(f, run.script == TextShaping::Script::Arabic ? "Arab" : "Latn");
    }

    void Evict() {
        // With frame 600 and cacheFrames 300 the horizon is 300: an entry last used in frame 299
        // goes, one used in frame 300 stays.
        const std::int64_t horizon = frame - options.cacheFrames;
        for (auto it = runs.begin(); it != runs.end();) {
            if (it->second.lastFrame < horizon) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = runs.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired() || it->second.lastFrame < horizon) {
                // Scaled copies made from this texture go first, because their keys hold its
                // address.
                SDL_Texture* gone = it->second.texture;
                DropScaled([gone](const ScaledKey& k, const Scaled&) { return k.source == gone; });
                if (gone) SDL_DestroyTexture(gone);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        DropScaled([horizon](const ScaledKey&, const Scaled& s) { return s.lastFrame < horizon; });
        // Losing the widths is harmless: MeasureRun works them out again when asked.
        if (widths.size() > 20000) widths.clear();
    }

    template <typename Pred>
    void DropScaled(Pred drop) {
        // Erasing returns the next entry, so the iterator moves on by itself only when nothing was
        // erased.
        for (auto it = scaled.begin(); it != scaled.end();) {
            if (drop(it->first, it->second)) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = scaled.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The picture `source` of `c` scaled to `dw` x `dh` with `tint` applied, once it has
    // been drawn so in the frame before; null while it has not (or cannot be made).
    static Uint32 Pack(Color c) {
        // Red is the lowest byte: opaque red packs to 0xFF0000FF. Tints that round to the same
        // bytes share one copy.
        return Uint32(To8(c.r)) | Uint32(To8(c.g)) << 8 | Uint32(To8(c.b)) << 16 | Uint32(To8(c.a)) << 24;
    }
    // Null tells the caller to draw the ordinary way. First asked for in frame 10, the key is only
    // noted; asked for again in frame 11, the copy is made and returned; if the next request is in
    // frame 13, the wait starts over. A picture whose size or tint changes each frame thus never
    // pays for a copy.
    const Scaled* ScaledCopy(const CachedTexture& c, const SDL_Rect& source, int dw, int dh, Color tint,
                             Color overlay = Color::clear()) {
        static constexpr std::size_t kMaxScaled = 32;
        const ScaledKey key{c.texture, source.x, source.y, source.w, source.h, dw, dh, Pack(tint), Pack(overlay)};
        auto it = scaled.find(key);
        if (it == scaled.end()) {
            // When the table is full, new keys are not noted and those pictures are drawn directly
            // until entries are dropped. Entries still without a texture take up a place too.
            if (scaled.size() < kMaxScaled) scaled.emplace(key, Scaled{nullptr, frame, false});
            return nullptr;
        }
        Scaled& s = it->second;
        if (!s.texture) {
            // Also covers a second request within the same frame, where lastFrame equals `frame`:
            // that does not count as drawn twice.
            if (s.lastFrame != frame - 1) {
                s.lastFrame = frame;
                return nullptr;
            }
            s.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, dw, dh);
            if (!s.texture) {
                scaled.erase(it);
                return nullptr;
            }
            // The copy is rendered in the middle of a frame, so target and clip are saved here and
            // put back below. The clip's rectangle alone does not tell whether clipping was on,
            // hence the separate flag.
            SDL_Texture* previous = SDL_GetRenderTarget(renderer);
            SDL_Rect clip;
            SDL_RenderGetClipRect(renderer, &clip);
            const bool clipped = SDL_RenderIsClipEnabled(renderer);
            SDL_SetRenderTarget(renderer, s.texture);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
            SDL_RenderClear(renderer);
            // Without blending, the tinted pixels replace the cleared ones, alpha included.
            // Blending here and again when the copy is drawn would apply translucency twice.
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(c.texture, To8(tint.r), To8(tint.g), To8(tint.b));
            SDL_SetTextureAlphaMod(c.texture, To8(tint.a));
            SDL_RenderCopy(renderer, c.texture, &source, nullptr);
            // Cached textures rest in blend mode; code that changes the mode puts it back after
            // drawing.
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            if (To8(overlay.a) > 0) {
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer, To8(overlay.r), To8(overlay.g), To8(overlay.b), To8(overlay.a));
                SDL_RenderFillRect(renderer, nullptr);
            }
            SDL_SetRenderTarget(renderer, previous);
            SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
            // The overlay does not matter here: a translucent fill blended over opaque pixels
            // leaves them opaque.
            s.opaque = c.opaque && To8(tint.a) == 255;
            SDL_SetTextureBlendMode(s.texture, s.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        s.lastFrame = frame;
        return &s;
    }

    SDL_Texture* Upload(const std::shared_ptr<Texture2D>& tex) {
        const CachedTexture* c = UploadEntry(tex);
        return c ? c->texture : nullptr;
    }
    // Returns the SDL texture for a picture, uploading it on first use. Changed pixels in the same
    // picture at the same size are not noticed; InvalidateTexture is for that. The result stays
    // valid until the entry is erased.
    const CachedTexture* UploadEntry(const std::shared_ptr<Texture2D>& tex) {
        if (!tex || !tex->IsValid()) return nullptr;
        CachedTexture& c = textures[tex.get()];
        // The map is keyed by address, so a freed picture's entry can be found by a new one at the
        // same place. Comparing the owner catches that.
        const bool stale =
            c.owner.expired() || c.owner.lock() != tex || c.width != tex->width || c.height != tex->height;
        if (c.texture && !stale) {
            c.lastFrame = frame;
            return &c;
        }
        if (c.texture) {
            SDL_Texture* gone = c.texture;
            DropScaled([gone](const ScaledKey& k, const Scaled&) { return k.source == gone; });
            SDL_DestroyTexture(gone);
        }
        // If creating the texture fails, the entry is left with a null texture, and the next call
        // tries again.
        c = {};
        c.texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tex->width, tex->height);
        if (!c.texture) {
            spdlog::error("render: cannot upload picture {} ({}x{}): {}", tex->name, tex->width, tex->height,
                          SDL_GetError());
            return nullptr;
        }
        SDL_UpdateTexture(c.texture, nullptr, tex->pixels.data(), tex->width * 4);
        c.opaque = AllOpaque(tex->pixels);
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        c.owner = tex;
        c.width = tex->width;
        c.height = tex->height;
        c.lastFrame = frame;
        ++stats.textureUploads;
        return &c;
    }
};

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
SdlRenderer::~SdlRenderer() = default;

// Shared tail of both constructors: fonts and shaping.
bool SdlRenderer::Impl::Setup(const FontFiles& fonts, const SdlRendererOptions& opts, std::string* error) {
    // Inside this method `fonts` is the parameter with the file paths; it hides the member map of
    // opened fonts. The renderer must already exist, as its name and flags are read below.
    Impl& impl = *this;
    impl.files = fonts;
    impl.options = opts;
    if (TTF_Init() != 0) {
        if (error) *error = std::string("SDL2_ttf failed to start: ") + TTF_GetError();
        return false;
    }
    impl.ttfStarted = true;
    // HarfBuzz is compiled into Debian's SDL2_ttf; a build without it cannot set a
    // direction, and right-to-left runs would come out in the wrong order.
    if (TTF_Font* probe = impl.Font({}, TextShaping::Script::Latin)) {
        impl.shaping = TTF_SetFontDirection(probe, TTF_DIRECTION_LTR) == 0;
        if (!impl.shaping) spdlog::warn("render: SDL2_ttf was built without HarfBuzz; Arabic text will not join");
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(impl.renderer, &info) == 0) {
        impl.name = std::string("sdl:") + info.name;
        // Taken from the renderer SDL really made, not from the options, so a window that fell
        // back to software also gets the span filler.
        impl.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return true;
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateForWindow(SDL_Window* window, const SdlRendererOptions& options,
                                                          const FontFiles& fonts, std::string* error) {
    auto impl = std::make_unique<Impl>();
    Uint32 flags = options.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    // Vsync is asked for only together with the accelerated renderer.
    if (options.vsync && !options.software) flags |= SDL_RENDERER_PRESENTVSYNC;
    impl->renderer = SDL_CreateRenderer(window, -1, flags);
    // If no accelerated renderer can be made, a software one is tried before giving up.
    if (!impl->renderer && !options.software) impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        if (error) *error = std::string("cannot create an SDL renderer: ") + SDL_GetError();
        return nullptr;
    }
    // OpenSpanTarget finds the window's surface through this.
    impl->window = window;
    // On failure the unique_ptr destroys Impl, which frees the renderer. The window stays with the
    // caller.
    if (!impl->Setup(fonts, options, error)) return nullptr;
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateOffscreen(int width, int height, const FontFiles& fonts,
                                                          std::string* error, const SdlRendererOptions& options) {
    auto impl = std::make_unique<Impl>();
    // Sizes below one are raised to one, so a 0 x 0 request gives a one-pixel picture.
    impl->surface =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGBA32);
    if (impl->surface) impl->renderer = SDL_CreateSoftwareRenderer(impl->surface);
    if (!impl->renderer) {
        if (error) *error = std::string("cannot create a software renderer: ") + SDL_GetError();
        return nullptr;
    }
    if (!impl->Setup(fonts, options, error)) return nullptr;
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::string_view SdlRenderer::backendName() const { return impl_->name; }

Vector2 SdlRenderer::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlRenderer::BeginFrame(Color clear) {
    Impl& m = *impl_;
    // Dropped rather than drawn, as the clear would cover it. It must also be gone before Evict,
    // which may destroy the textures it points to.
    m.pending.reset();
    ++m.frame;
    // The counters describe one frame, except the number of frames, which is carried over the
    // reset.
    const std::int64_t frames = m.stats.frames + 1;
    m.stats = {};
    m.stats.frames = frames;
    // Runs before anything of the new frame is drawn. As it comes every 60 frames, an entry can
    // outlive its horizon by up to 59.
    if (m.frame % 60 == 0) m.Evict();
    SDL_RenderSetClipRect(m.renderer, nullptr);
    m.clip.reset();
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m.renderer, To8(clear.r), To8(clear.g), To8(clear.b), To8(clear.a));
    SDL_RenderClear(m.renderer);
}

void SdlRenderer::SetClip(const PixelRect* clip) {
    impl_->FlushPending();
    if (!clip) {
        impl_->clip.reset();
        SDL_RenderSetClipRect(impl_->renderer, nullptr);
        return;
    }
    // Rounds the edges, not the size, so that clips sharing an edge meet without a gap. A left
    // edge of 10.4 and a right edge of 30.8 become 10 and 31, a width of 21.
    const int x0 = static_cast<int>(std::lround(clip->x)), y0 = static_cast<int>(std::lround(clip->y));
    const int x1 = static_cast<int>(std::lround(clip->right())), y1 = static_cast<int>(std::lround(clip->bottom()));
    // SDL reads an empty rectangle as "no clip"; a one-pixel rectangle off the output draws
    // nothing, which is what an empty clip means.
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) r = {-10, -10, 1, 1};
    impl_->clip = r;
    SDL_RenderSetClipRect(impl_->renderer, &r);
}

void SdlRenderer::FillRect(const PixelRect& r, Color c) {
    Impl& m = *impl_;
    if (m.pending && To8(c.a) < 255 && !r.empty() && c.a > 0) {
        // Copied out, because `pending` is reset below while its rectangle is still needed.
        const Impl::Pending p = *m.pending;
        const bool same = std::fabs(r.x - p.at.x) < 0.01f && std::fabs(r.y - p.at.y) < 0.01f &&
                          std::fabs(r.w - p.at.w) < 0.01f && std::fabs(r.h - p.at.h) < 0.01f;
        // In the first frame the combined copy is only noted and null comes back; the held picture
        // is then flushed and the fill drawn over it as usual. The next frame gets both from one
        // copy.
        if (same)
            if (const auto* copy = m.ScaledCopy(*p.source, p.sourceRect, p.dw, p.dh, p.tint, c)) {
                m.pending.reset();
                SDL_RenderCopyF(m.renderer, copy->texture, nullptr, &p.at);
                m.stats.drawCalls += 2;  // the picture and the fill, as drawn apart
                return;
            }
    }
    m.FlushPending();
    if (r.empty() || c.a <= 0) return;
    // Opaque fills need no blending; the software renderer then fills rows directly.
    const Uint8 a = To8(c.a);
    SpanTarget t;
    // The flush above must come first: it hands the held copy to SDL, and OpenSpanTarget makes SDL
    // finish its queue before the fill touches the memory. If the target cannot be opened, SDL
    // blends the rectangle.
    if (a < 255 && m.OpenSpanTarget(t)) {
        BlendRect(t, r.x, r.y, r.w, r.h, m.SpanColour(c), a);
        m.CloseSpanTarget();
        ++m.stats.drawCalls;
        return;
    }
    SDL_SetRenderDrawBlendMode(impl_->renderer, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(impl_->renderer, To8(c.r), To8(c.g), To8(c.b), a);
    const SDL_FRect fr = ToSdl(r);
    SDL_RenderFillRectF(impl_->renderer, &fr);
    ++impl_->stats.drawCalls;
}

void SdlRenderer::DrawTexture(const std::shared_ptr<Texture2D>& texture, const PixelRect& source, const PixelRect& dest,
                              Color tint) {
    impl_->FlushPending();
    if (dest.empty() || tint.a <= 0) return;
    Impl& m = *impl_;
    const CachedTexture* c = m.UploadEntry(texture);
    if (!c) return;
    SDL_Texture* t = c->texture;
    const SDL_FRect d = ToSdl(dest);
    // An empty source means the whole picture. Otherwise the size is kept at one pixel or more, so
    // a source 0.3 wide still reads one column.
    const SDL_Rect s = source.empty()
                           ? SDL_Rect{0, 0, c->width, c->height}
                           : SDL_Rect{static_cast<int>(std::floor(source.x)), static_cast<int>(std::floor(source.y)),
                                      std::max(1, static_cast<int>(std::lround(source.w))),
                                      std::max(1, static_cast<int>(std::lround(source.h)))};
    const bool white = To8(tint.r) == 255 && To8(tint.g) == 255 && To8(tint.b) == 255 && To8(tint.a) == 255;
    const int dw = static_cast<int>(std::lround(d.w)), dh = static_cast<int>(std::lround(d.h));
    // Large pictures drawn scaled or tinted at a whole-pixel size (backdrops, panels).
    const bool steadySize = std::fabs(d.w - float(dw)) < 0.01f && std::fabs(d.h - float(dh)) < 0.01f;
    // The limit is an area of 16384 pixels: 200 x 100 qualifies, 100 x 100 does not. An untinted
    // picture at its own size is left out, since it is a plain copy already.
    if (steadySize && dw * dh >= 128 * 128 && (!white || dw != s.w || dh != s.h)) {
        if (const auto* copy = m.ScaledCopy(*c, s, dw, dh, tint)) {
            const SDL_FRect at{d.x, d.y, float(dw), float(dh)};
            if (copy->opaque) {
                // Nothing is drawn yet: the next FillRect may merge with this copy, and other
                // drawing calls flush it. The draw is counted at that point.
                m.pending = Impl::Pending{c, s, dw, dh, tint, at, copy->texture};
                return;
            }
            SDL_RenderCopyF(m.renderer, copy->texture, nullptr, &at);
            ++m.stats.drawCalls;
            return;
        }
    }
    // Colour and alpha factors stay on the texture between draws, so they are set each time.
    SDL_SetTextureColorMod(t, To8(tint.r), To8(tint.g), To8(tint.b));
    SDL_SetTextureAlphaMod(t, To8(tint.a));
    // An opaque picture drawn untinted covers what is below: no blending needed.
    const bool opaque = c->opaque && To8(tint.a) == 255;
    if (opaque) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(m.renderer, t, source.empty() ? nullptr : &s, &d);
    if (opaque) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    ++m.stats.drawCalls;
}

void SdlRenderer::DrawGeometry(const std::shared_ptr<Texture2D>& texture, std::span<const RenderVertex> vertices,
                               std::span<const int> indices) {
    impl_->FlushPending();
    if (vertices.empty() || indices.size() < 3) return;
    Impl& m = *impl_;
    // Indices outside the vertex list would read past it; such a call is a programming
    // error, so it is dropped whole. A frame's world keeps one vertex list for several
    // calls, so only the span this call uses is converted.
    int lo = std::numeric_limits<int>::max(), hi = -1;
    for (int i : indices) {
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) return;
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    // The software path is tried first and needs no upload. When it returns false it has drawn
    // nothing, so the whole call can go to SDL.
    if ((!texture || texture->IsValid()) && m.FillTriangles(texture.get(), vertices, indices)) {
        ++m.stats.drawCalls;
        return;
    }
    const CachedTexture* c = texture ? m.UploadEntry(texture) : nullptr;
    SDL_Texture* t = c ? c->texture : nullptr;
    std::vector<SDL_Vertex>& v = m.vertexScratch;
    // Only vertices lo to hi are converted. A call using indices 100 to 103 converts four, and
    // index 102 is passed on as 2.
    v.resize(static_cast<std::size_t>(hi - lo + 1));
    // One translucent vertex, or a picture that could not be uploaded, makes the whole call blend.
    bool opaque = !texture || (c && c->opaque);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const RenderVertex& s = vertices[static_cast<std::size_t>(lo) + i];
        v[i].position = {s.position.x, s.position.y};
        v[i].color = {To8(s.color.r), To8(s.color.g), To8(s.color.b), To8(s.color.a)};
        v[i].tex_coord = {s.uv.x, s.uv.y};
        opaque = opaque && v[i].color.a == 255;
    }
    const int* idx = indices.data();
    if (lo != 0) {
        m.indexScratch.resize(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i) m.indexScratch[i] = indices[i] - lo;
        idx = m.indexScratch.data();
    }
    // Opaque triangles cover what is below, so they are drawn without blending. Translucent
    // ones must blend: the last FillRect may have left the draw mode without it, and they
    // would then overwrite the frame, alpha and all.
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    SDL_SetRenderDrawBlendMode(m.renderer, mode);
    if (t) {
        // Clears the tint an earlier DrawTexture or ScaledCopy left on the texture; here the
        // colour comes from the vertices.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        SDL_SetTextureBlendMode(t, mode);
    }
    SDL_RenderGeometry(m.renderer, t, v.data(), static_cast<int>(v.size()), idx, static_cast<int>(indices.size()));
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    ++m.stats.drawCalls;
}

// To be called after changing a picture's pixels: the entry is erased with its scaled copies, so
// the next draw uploads it again.
void SdlRenderer::InvalidateTexture(const Texture2D& texture) {
    impl_->FlushPending();
    auto it = impl_->textures.find(&texture);
    if (it == impl_->textures.end()) return;
    if (SDL_Texture* gone = it->second.texture) {
        impl_->DropScaled([gone](const Impl::ScaledKey& k, const Impl::Scaled&) { return k.source == gone; });
        SDL_DestroyTexture(gone);
    }
    impl_->textures.erase(it);
}

FontMetrics SdlRenderer::GetFontMetrics(const FontRequest& font, TextShaping::Script script) {
    TTF_Font* f = impl_->Font(font, script);
    if (!f) {
        // Without a font, layout still gets plausible numbers: size 20 gives 16 above the
        // baseline, 4 below and a line step of 24.
        const float s = static_cast<float>(font.pixelSize);
        return {s * 0.8f, s * 0.2f, s * 1.2f};
    }
    // SDL2_ttf reports the descent as a negative number; the sign is turned so that both values
    // are distances from the baseline.
    return {static_cast<float>(TTF_FontAscent(f)), static_cast<float>(-TTF_FontDescent(f)),
            static_cast<float>(TTF_FontLineSkip(f))};
}

float SdlRenderer::MeasureRun(const FontRequest& font, const TextShaping::Run& run) {
    if (run.utf8.empty()) return 0;
    Impl& m = *impl_;
    const fs::path file = m.FileFor(font, run.script);
    // The flag is fixed to true, so both text modes share one stored width.
    const std::string key = Impl::RunKey(file, font.pixelSize, run, true);
    if (auto it = m.widths.find(key); it != m.widths.end()) return it->second;
    TTF_Font* f = m.Font(font, run.script);
    int w = 0, h = 0;
    if (f) {
        m.Prepare(f, run);
        if (TTF_SizeUTF8(f, run.utf8.c_str(), &w, &h) != 0) w = 0;
    }
    // A width of 0 from a missing font or a failed measurement is stored as well.
    m.widths.emplace(key, static_cast<float>(w));
    return static_cast<float>(w);
}

void SdlRenderer::DrawRun(const FontRequest& font, const TextShaping::Run& run, Vector2 topLeft, Color color) {
    impl_->FlushPending();
    if (run.utf8.empty() || color.a <= 0) return;
    Impl& m = *impl_;
    const fs::path file = m.FileFor(font, run.script);
    const bool aa = m.options.antialiasText;
    const std::string key = Impl::RunKey(file, font.pixelSize, run, aa);
    auto it = m.runs.find(key);
    if (it == m.runs.end()) {
        CachedRun c;
        if (TTF_Font* f = m.Font(font, run.script)) {
            m.Prepare(f, run);
            // White, so that the colour factors set below give exactly the colour asked for.
            const SDL_Color white{255, 255, 255, 255};
            SDL_Surface* s = aa ? TTF_RenderUTF8_Blended(f, run.utf8.c_str(), white)
                                : TTF_RenderUTF8_Solid(f, run.utf8.c_str(), white);
            if (s) {
                c.texture = SDL_CreateTextureFromSurface(m.renderer, s);
                c.width = s->w;
                c.height = s->h;
                SDL_FreeSurface(s);
                if (c.texture) SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            }
            ++m.stats.textRunsRendered;
        }
        // Stored even without a texture, so a run that failed is not rendered again while its
        // entry lives.
        it = m.runs.emplace(key, c).first;
    }
    CachedRun& c = it->second;
    c.lastFrame = m.frame;
    ++m.stats.textRunsDrawn;
    if (!c.texture) return;
    SDL_SetTextureColorMod(c.texture, To8(color.r), To8(color.g), To8(color.b));
    SDL_SetTextureAlphaMod(c.texture, To8(color.a));
    // Whole-pixel positions at the run's own size keep the glyphs sharp: nothing is resampled.
    const SDL_FRect d{std::round(topLeft.x), std::round(topLeft.y), static_cast<float>(c.width),
                      static_cast<float>(c.height)};
    SDL_RenderCopyF(m.renderer, c.texture, nullptr, &d);
    ++m.stats.drawCalls;
}

bool SdlRenderer::ArabicFontHas(char32_t c) {
    Impl& m = *impl_;
    if (auto it = m.arabicCoverage.find(c); it != m.arabicCoverage.end()) return it->second;
    // Any size would do, as the set of glyphs belongs to the font file. The answer is kept per
    // character, and a missing font gives false.
    TTF_Font* f = m.Font({{}, 16, false, false}, TextShaping::Script::Arabic);
    const bool has = f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c)) != 0;
    m.arabicCoverage.emplace(c, has);
    return has;
}

bool SdlRenderer::ReadPixels(Texture2D& out) {
    // Without this a held picture would be missing from the result. Read before Present, after
    // which SDL no longer guarantees the contents of the frame. `out` is replaced even when
    // reading fails.
    impl_->FlushPending();
    const Vector2 size = outputSize();
    out = Texture2D(static_cast<int>(size.x), static_cast<int>(size.y));
    if (!out.IsValid()) return false;
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), out.width * 4) != 0) {
        spdlog::error("render: cannot read the frame back: {}", SDL_GetError());
        return false;
    }
    return true;
}

void SdlRenderer::Present() {
    // A picture drawn last in the frame may still be held back.
    impl_->FlushPending();
    SDL_RenderPresent(impl_->renderer);
}

const RenderStats& SdlRenderer::stats() const { return impl_->stats; }

// Needs no cache clearing: the mode is part of the run key, so runs of the other mode are simply
// not found and age out.
void SdlRenderer::SetAntialiasText(bool on) { impl_->options.antialiasText = on; }

// Drops rendered runs and widths, failed ones included, so they are made afresh. Open fonts and
// the Arabic glyph answers stay.
void SdlRenderer::ClearTextCache() {
    for (auto& [k, r] : impl_->runs)
        if (r.texture) SDL_DestroyTexture(r.texture);
    impl_->runs.clear();
    impl_->widths.clear();
}

std::size_t SdlRenderer::textCacheSize() const { return impl_->runs.size(); }
bool SdlRenderer::shapingAvailable() const { return impl_->shaping; }
// Still owned by Impl. Drawing directly through it does not flush `pending`, so a held picture
// would land on top, and clip changes made there are unknown to the span filler.
SDL_Renderer* SdlRenderer::sdlRenderer() const { return impl_->renderer; }
