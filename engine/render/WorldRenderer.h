#pragma once
// The race world in 2.5D: a RenderPass that draws the loaded scenes from the active camera
// on top (Camera::onTop) with a perspective projection of the world transforms, as flat-shaded
// polygons through Renderer::DrawGeometry.
//
//   WorldRenderer world;
//   frame.AddWorldPass(&world);   // before the canvases, which draw over it
//
// What it draws, and what it reads it from (names and tags, no game types):
//   sky and sand    the whole view, the sand a square of the far plane around the camera;
//   track           a corridor through the waypoint paths (children of their path object,
//                   in order) under the objects named in `look.trackRoots`: paths that
//                   start side by side with as many points are lanes of one corridor,
//                   drawn between its outermost lanes, with rails along both edges and
//                   billboards beyond the left rail (wearing in turn the materials of the
//                   MeshRenderers under `look.billboardRoots`); the paths under `look.roadRoots` as
//                   service roads;
//   camels          objects tagged "Player" or "AI", legs swinging with their speed (their
//                   NavMeshAgent's, else their Animator's float "Speed"); their
//                   "Jockey" child (and its whip while shown), "Saddle" and "Reins" children,
//                   an active "Arrow" child as a marker over the camel. A part whose
//                   MeshRenderer names a material ("Body" for the coat, "Jockey" for the
//                   silks, "Saddle", "Reins", the whip) wears that texture, else a colour;
//                   a SpriteRenderer under "Saddle" (the team logo) on both flanks of the
//                   saddle cloth, in its colour;
//   cars            other objects with a NavMeshAgent, their wheel children;
//   props           objects tagged "Prop": a box of the object's scale wearing its
//                   MeshRenderer's material, else the look's prop colour (the farm); one
//                   whose mesh is "Models/Plane" flat ground of its scale's width and
//                   length in tiles of its picture (a training pool's water);
//   start gates     objects tagged "GateParent": frame, stalls and, until their Animator
//                   plays "Open", the doors;
//   finish lines    trigger BoxColliders named "FinishLine*": a chequered band as wide as
//                   the box, posts and a banner;
//   dust, shadows   playing ParticleSystems as fading puffs behind their object, and a
//                   soft shadow under each camel and car, only with `highQuality`.
//
// Geometry is clipped in view space before it is projected, against the near plane and a
// guard band twice the view's width and height, so nothing behind the camera is drawn and
// nothing beside or near it projects to coordinates the rasteriser cannot take. Flat ground is drawn
// first in scene order; solids are sorted far to near (painter's order) with back faces
// culled.
//
// Without a camera (a menu scene) it draws nothing, so it can stay registered. Cameras
// marked `viewOnly` are not its to draw: the UI's WorldViews show them in their rectangles.
//
// Implemented: the above, one full-screen camera, views into a rectangle limited to one
// subject, drawn-object bounds and skipping for checks.
// Missing: textured ground, several full-screen cameras by depth.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/FrameRenderer.h"

class Camera;
class GameObject;

struct WorldLook {
    Color sky{0.55f, 0.74f, 0.92f, 1};
    Color sand{0.86f, 0.74f, 0.52f, 1};
    Color track{0.74f, 0.58f, 0.38f, 1};
    Color road{0.62f, 0.55f, 0.46f, 1};
    Color rail{0.96f, 0.96f, 0.94f, 1};
    Color playerCoat{0.80f, 0.56f, 0.30f, 1};
    Color prop{0.78f, 0.66f, 0.46f, 1};  // a prop without a material
    float laneHalfWidth = 1.5f;          // half the width of one lane beside a path
    float railOffset = 2.5f;             // sand between the outer lanes and the rails
    float laneGroupRadius = 20.0f;       // paths starting this close (and as long) run side by side
    float roadHalfWidth = 2.0f;
    float billboardEvery = 150.0f;  // world units along the track
    std::vector<std::string> trackRoots{"CamelsWaypointManager"};
    std::vector<std::string> roadRoots{"CarsWaypointManager"};
    // Objects whose MeshRenderers' materials the billboards wear, board by board in turn.
    std::vector<std::string> billboardRoots{"Billboards"};
};

class WorldRenderer final : public RenderPass {
public:
    WorldLook look;
    bool highQuality = true;  // dust and shadows

    void Draw(Renderer& renderer) override;
    // The world from `camera` into `viewport` (output pixels; the caller sets the clip),
    // with the sky and sand when `sky`, and only `subject` and what lies below it when one
    // is given. The canvases draw their WorldViews through this.
    void DrawView(Renderer& renderer, const Camera& camera, const PixelRect& viewport,
                  const GameObject* subject = nullptr, bool sky = true);

    // An object the last Draw showed (camels, cars, gates, finish lines), with the pixel
    // bounds of what of it reached the view.
    struct DrawnObject {
        const GameObject* object = nullptr;
        PixelRect bounds;
    };
    const std::vector<DrawnObject>& drawn() const { return drawn_; }
    // Leaves one object (and what belongs to it) out of the next frames (null: none).
    void SetSkipped(const GameObject* go) { skipped_ = go; }
    // The camera the last Draw used (null when there was none).
    const Camera* camera() const { return camera_; }

    // Where a world point lands in an output of `size` pixels seen from `camera`; nullopt
    // when it lies behind the near plane.
    static std::optional<Vector2> Project(const Camera& camera, Vector2 size, Vector3 world);

private:
    std::vector<DrawnObject> drawn_;
    const GameObject* skipped_ = nullptr;
    const Camera* camera_ = nullptr;
};
