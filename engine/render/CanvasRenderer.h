#pragma once
// Draws every active canvas of the loaded scenes from the widgets' state, through any
// Renderer backend. It decides nothing: what is shown, hovered, pressed, selected, open,
// scrolled or filled is read from engine/ui.
//
// Order: canvases (and nested canvases with their own sorting) by sortingOrder, each tree
// in hierarchy order, parents before children; open dropdown lists last, on top of all
// (they also take the pointer first). A canvas is laid out at its reference resolution and
// scaled uniformly into the output, letterboxed: nothing is drawn outside the canvas area.
// RectMask2D and scroll-view viewports clip their subtrees, as hit testing does.
//
// What each widget looks like:
//   Image      its sprite (or a plain rectangle of its colour), tinted by its colour; Sliced
//              images with a sprite border as nine pieces (corners at the canvas scale,
//              edges and centre stretched; corners shrink when the rectangle is smaller
//              than they are), Simple when the sprite has no border; Filled
//              images cut horizontally, vertically or radially (90, 180, 360 degrees, from
//              the origin and in the direction the image says); preserveAspect fits it.
//   RawImage   its texture's uvRect, tinted; a plain rectangle without a texture.
//   WorldView  the world seen from its camera, drawn into its rectangle by a WorldRenderer
//              of the canvas renderer's own (only its subject, when it names one).
//   Text       laid out in its rectangle: size, colour, style, alignment, wrapping, line
//              breaks, line spacing, right-to-left runs.
//   Selectable its target graphic tinted by the state's colour (normal, highlighted,
//              pressed, selected, disabled).
//   InputField the selection highlight and a caret over its text while focused.
//   Dropdown   while open, its list below it: a panel, a row per option, the chosen one
//              marked.
//   Slider     its fill drawn up to the value within the fill's parent area, its handle
//              centred on the value within the handle's parent area.
// CanvasGroup alpha multiplies every colour below it.
//
// Implemented: the above. Missing: tiled images (drawn simple), world-space and camera canvases (drawn as overlays), rotated rectangles,
// per-character colours (rich text).

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Canvas.h"

class GameObject;
class Graphic;
struct Sprite;
class Text;
class WorldRenderer;

class CanvasRenderer {
public:
    explicit CanvasRenderer(Renderer& renderer);
    ~CanvasRenderer();

    // Draws every active canvas over what the frame holds (call between BeginFrame and
    // Present).
    void Draw();

    // One graphic the last Draw drew, where it meant to (its rectangle) and what of it the
    // clip let through.
    struct DrawnGraphic {
        const Graphic* graphic = nullptr;
        const GameObject* object = nullptr;
        PixelRect rect;
        PixelRect visible;  // rect within the clip and the canvas area
    };
    const std::vector<DrawnGraphic>& drawn() const { return drawn_; }

    // Leaves one graphic out of the next frames (null: none), to see what lies behind it.
    void SetSkipped(const Graphic* g) { skipped_ = g; }
    // What draws the WorldViews (its `highQuality` follows the graphics setting).
    WorldRenderer& worldViews() { return *worldViews_; }
    // The caret blinks with the unscaled clock; screenshots may want it steady.
    void SetCaretBlink(bool blink) { caretBlink_ = blink; }

    // The pixel rectangle of a canvas-space rectangle under `fit`.
    static PixelRect ToPixels(const Rect& canvasRect, const CanvasFit& fit, Vector2 reference);
    // Pixel size a text of `fontSize` canvas units gets.
    static int PixelFontSize(int fontSize, float pixelsPerUnit);
    static FontRequest FontFor(const Text& text, float pixelsPerUnit);
    static void Alignment(int textAnchor, TextHAlign& h, TextVAlign& v);

private:
    struct Group;
    void DrawGroup(Canvas& canvas);
    void DrawObject(GameObject& go, const Group& g, const PixelRect& clip);
    void DrawImage(const class Image& img, const PixelRect& px, Color color, float scale);
    void DrawSliced(const Sprite& sprite, const PixelRect& px, Color color, float scale);
    void DrawRawImage(const class RawImage& img, const PixelRect& px, Color color);
    bool DrawWorldView(const class WorldView& view, const PixelRect& px, const PixelRect& visible);
    bool DrawText(const Text& text, const PixelRect& px, Color color, float ppu);  // false: nothing to draw
    void DrawOpenLists();
    void ApplyClip(const PixelRect& clip);

    Renderer& renderer_;
    std::unique_ptr<WorldRenderer> worldViews_;
    std::vector<DrawnGraphic> drawn_;
    const Graphic* skipped_ = nullptr;
    bool caretBlink_ = true;

    // Per frame: state the widgets give the graphics they drive.
    std::unordered_map<const Graphic*, Color> tints_;
    std::unordered_map<const Text*, const class InputField*> fieldOfText_;
    std::unordered_map<const Graphic*, PixelRect> fieldBoxOf_;  // a field's text and placeholder: its inside
    std::unordered_map<const GameObject*, Rect> sliderRects_;
    struct OpenList {
        const class Dropdown* dropdown;
        CanvasFit fit;
        Vector2 reference;
        float alpha;
    };
    std::vector<OpenList> openLists_;
    PixelRect clip_;
    bool clipSet_ = false;
};
