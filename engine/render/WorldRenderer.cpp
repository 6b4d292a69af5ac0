// The world view: the race seen from the camera, drawn from the scene's objects.
//
// Sections: colours and light · projection · the track (corridor, strips, rails,
// billboards) · camels, cars, gates, finish and dust · the frame.

#include "engine/render/WorldRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/world/SpriteRenderer.h"
#include "engine/world/World.h"

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A steady colour per name, so a camel keeps its coat from frame to frame.
Color ColourOf(const std::string& name, float sat) {
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
    const float hue = static_cast<float>(h % 360u) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f);
    Color c{0, 0, 0, 1};
    switch (static_cast<int>(hue)) {
        case 0:
            c = {1, x, 0, 1};
            break;
        case 1:
            c = {x, 1, 0, 1};
            break;
        case 2:
            c = {0, 1, x, 1};
            break;
        case 3:
            c = {0, x, 1, 1};
            break;
        case 4:
            c = {x, 0, 1, 1};
            break;
        default:
            c = {1, 0, x, 1};
            break;
    }
    const float base = 1.0f - sat;
    return {base + sat * c.r, base + sat * c.g, base + sat * c.b, 1};
}

// Camel coats: sandy browns, lighter or darker by name.
Color CoatOf(const std::string& name) {
    std::uint32_t h = 5381u;
    for (unsigned char ch : name) h = h * 33u + ch;
    const float k = 0.55f + static_cast<float>(h % 40u) / 100.0f;
    return {0.85f * k + 0.1f, 0.66f * k + 0.05f, 0.42f * k, 1};
}

const Vector3 kLight = Vector3{0.4f, 0.85f, -0.35f}.normalized();

bool IsDescendantOf(const GameObject* go, const GameObject* ancestor) {
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == ancestor) return true;
    return false;
}

}  // namespace

// One frame's view: the camera's frame, the projection, and the polygons gathered so far.
namespace {
struct Frame {
    Vector3 eye;
    Quaternion toView;  // world -> camera
    float focal = 1;    // pixels per unit at distance 1
    float nearZ = 0.3f, farZ = 1000;
    PixelRect view;            // where on the output the view lies
    Vector2 centre, halfSize;  // of `view`

    struct Item {
        float depth = 0;
        int first = 0, count = 0;  // vertices, a fan
        int owner = -1;            // index into `owners`
        bool flat = false;         // ground: drawn first, in order
        int texture = -1;          // index into `textures`; -1 plain colour
        bool translucent = false;  // shadows, dust: blended, so kept out of the opaque batches
    };
    std::vector<RenderVertex> vertices;
    std::vector<Item> items;
    std::vector<const GameObject*> owners;
    std::vector<std::shared_ptr<Texture2D>> textures;
    int owner = -1;

    Vector3 View(Vector3 w) const { return toView * (w - eye); }
    Vector2 Screen(Vector3 v) const { return {centre.x + v.x / v.z * focal, centre.y - v.y / v.z * focal}; }

    // The index of a texture in this frame's list (-1 for none).
    int TextureIndex(const std::shared_ptr<Texture2D>& tex) {
        if (!tex || !tex->IsValid()) return -1;
        for (std::size_t i = 0; i < textures.size(); ++i)
            if (textures[i] == tex) return static_cast<int>(i);
        textures.push_back(tex);
        return static_cast<int>(textures.size()) - 1;
    }

    // A convex polygon in world space (up to 16 corners), clipped to the view, as one fan;
    // with `uv` (one per corner) and a texture index it is drawn textured, tinted by `color`.
    void Polygon(const Vector3* world, int count, Color color, bool flat = false, const Vector2* uv = nullptr,
                 int texture = -1) {
        const int n = std::min(count, 16);
        if (n < 3) return;
        struct Corner {
            Vector3 v;
            Vector2 uv;
        };
        Corner tmp[40], out[40];
        // A polygon with every corner on the outer side of one edge of the view (or behind
        // the camera, or beyond the far plane) shows nothing: most of a track's rails and
        // strips are such, so they are dropped before any clipping.
        const float sx = halfSize.x / focal, sy = halfSize.y / focal;
        unsigned outside = 0x3f;
        for (int i = 0; i < n; ++i) {
            if (!Finite(world[i])) return;
            tmp[i] = {View(world[i]), uv ? uv[i] : Vector2{}};
            const Vector3 v = tmp[i].v;
            outside &= (v.z < nearZ ? 1u : 0u) | (v.z > farZ ? 2u : 0u) | (v.x > v.z * sx ? 4u : 0u) |
                       (-v.x > v.z * sx ? 8u : 0u) | (v.y > v.z * sy ? 16u : 0u) | (-v.y > v.z * sy ? 32u : 0u);
        }
        if (outside) return;
        // Sutherland-Hodgman against the near plane and the four sides of the view widened
        // by a guard band: a point near the camera plane would otherwise project thousands
        // of screens away, which the rasteriser does not survive.
        int m = n;
        Corner* src = tmp;
        Corner* dst = out;
        const float gx = halfSize.x / focal * 2.0f, gy = halfSize.y / focal * 2.0f;
        auto dist = [&](int plane, Vector3 v) {
            switch (plane) {
                case 0:
                    return v.z - nearZ;
                case 1:
                    return v.z * gx - v.x;
                case 2:
                    return v.z * gx + v.x;
                case 3:
                    return v.z * gy - v.y;
                default:
                    return v.z * gy + v.y;
            }
        };
        for (int plane = 0; plane < 5 && m >= 3; ++plane) {
            int k = 0;
            for (int i = 0; i < m && k < 38; ++i) {
                const Corner a = src[i], b = src[(i + 1) % m];
                const float da = dist(plane, a.v), db = dist(plane, b.v);
                if (da >= 0) dst[k++] = a;
                if ((da >= 0) != (db >= 0)) {
                    const float t = da / (da - db);
                    dst[k++] = {a.v + (b.v - a.v) * t, a.uv + (b.uv - a.uv) * t};
                }
            }
            m = k;
            std::swap(src, dst);
        }
        if (m < 3) return;
        float minZ = 1e30f;
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        float sumZ = 0;
        const int first = static_cast<int>(vertices.size());
        for (int i = 0; i < m; ++i) {
            minZ = std::min(minZ, src[i].v.z);
            sumZ += src[i].v.z;
            const Vector2 p = Screen(src[i].v);
            lo = Vector2::Min(lo, p);
            hi = Vector2::Max(hi, p);
            vertices.push_back({p, color, src[i].uv});
        }
        // Off screen or beyond the far plane: drop it again.
        if (minZ > farZ || hi.x < view.x || hi.y < view.y || lo.x > view.right() || lo.y > view.bottom()) {
            vertices.resize(first);
            return;
        }
        items.push_back({flat ? 0.0f : sumZ / m, first, m, owner, flat, uv ? texture : -1, color.a < 1.0f});
    }
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color color, bool flat = false) {
        const Vector3 q[4] = {a, b, c, d};
        Polygon(q, 4, color, flat);
    }

    // A box of half size `half` centred at `centre` in the frame of `rot` at `origin`,
    // lit from one direction, back faces left out. With a texture each face shows the
    // whole picture, tinted by `color` and the light.
    void Box(Vector3 origin, Quaternion rot, Vector3 centre, Vector3 half, Color color, int texture = -1) {
        static const int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
        static const Vector3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        static const Vector2 kUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Vector3 corner[8];
        for (int i = 0; i < 8; ++i) {
            const Vector3 local{centre.x + ((i & 1) ? half.x : -half.x), centre.y + ((i & 2) ? half.y : -half.y),
                                centre.z + ((i & 4) ? half.z : -half.z)};
            corner[i] = origin + rot * local;
        }
        for (int f = 0; f < 6; ++f) {
            const Vector3 n = rot * kNormals[f];
            const Vector3 mid = origin + rot * (centre + Vector3::Scale(kNormals[f], half));
            if (Vector3::Dot(n, mid - eye) >= 0) continue;  // faces away
            const float light = 0.6f + 0.4f * std::max(0.0f, Vector3::Dot(n, kLight));
            const Vector3 q[4] = {corner[kFaces[f][0]], corner[kFaces[f][1]], corner[kFaces[f][2]],
                                  corner[kFaces[f][3]]};
            Polygon(q, 4, Shade(color, light), false, texture >= 0 ? kUv : nullptr, texture);
        }
    }
    void Box(const Transform& t, Vector3 centre, Vector3 half, Color color, int texture = -1) {
        Box(t.position(), t.rotation(), centre, half, color, texture);
    }
    // A soft dark patch on the ground under a standing thing (drawn with the ground).
    void Shadow(Vector3 at, Quaternion rot, float halfWidth, float halfLength) {
        Vector3 ring[12];
        for (int k = 0; k < 12; ++k) {
            const float a = k * Mathf::PI / 6;
            ring[k] = Vector3{at.x, 0.03f, at.z} + rot * Vector3{std::cos(a) * halfWidth, 0, std::sin(a) * halfLength};
            ring[k].y = 0.03f;
        }
        Polygon(ring, 12, Color{0.18f, 0.12f, 0.06f, 0.35f}, true);
    }
};
}  // namespace

std::optional<Vector2> WorldRenderer::Project(const Camera& camera, Vector2 size, Vector3 world) {
    const Transform& t = camera.transform();
    const Vector3 v = Quaternion::Inverse(t.rotation()) * (world - t.position());
    if (!(v.z >= camera.nearClipPlane)) return std::nullopt;
    const float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
    const float focal = size.y * 0.5f / std::tan(fov * 0.5f * Mathf::Deg2Rad);
    return Vector2{size.x * 0.5f + v.x / v.z * focal, size.y * 0.5f - v.y / v.z * focal};
}

namespace {

// The points of one waypoint path, in order.
std::vector<Vector3> PathPoints(const Transform& path) {
    std::vector<Vector3> pts;
    for (int i = 0; i < path.childCount(); ++i)
        if (const Transform* wp = path.GetChild(i)) pts.push_back(wp->position());
    return pts;
}

// The two edges of a corridor through parallel paths: at each point the outermost ones
// across the way, pushed out by `half`.
struct Corridor {
    std::vector<Vector3> left, right;
};

Corridor CorridorOf(const std::vector<std::vector<Vector3>>& paths, float half) {
    Corridor c;
    std::size_t n = paths.empty() ? 0 : paths[0].size();
    for (const auto& p : paths) n = std::min(n, p.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : i, k = i + 1 < n ? i : (i > 0 ? i - 1 : i);
        Vector3 along = paths[0][j] - paths[0][k];
        along.y = 0;
        if (along.sqrMagnitude() < 1e-8f) along = Vector3::forward();
        along = along.normalized();
        const Vector3 across{along.z, 0, -along.x};  // right of the way
        float lo = 1e30f, hi = -1e30f;
        Vector3 pl, pr;
        for (const auto& p : paths) {
            const float s = Vector3::Dot(p[i], across);
            if (s < lo) lo = s, pl = p[i];
            if (s > hi) hi = s, pr = p[i];
        }
        c.left.push_back(pl - across * half);
        c.right.push_back(pr + across * half);
    }
    return c;
}

void Strip(Frame& f, const Corridor& c, Color color) {
    for (std::size_t i = 0; i + 1 < c.left.size(); ++i)
        f.Quad(c.left[i], c.left[i + 1], c.right[i + 1], c.right[i], color, true);
}

void Rail(Frame& f, const std::vector<Vector3>& edge, Color color) {
    const Vector3 up = Vector3::up();
    for (std::size_t i = 0; i + 1 < edge.size(); ++i) {
        const Vector3 a = edge[i], b = edge[i + 1];
        Vector3 along = b - a;
        const float len = along.magnitude();
        if (len < 1e-4f) continue;
        along = along / len;
        // In short pieces, so that painter's order puts each piece right against the
        // camels and cars beside it; a post at each piece's start.
        const int pieces = std::max(1, static_cast<int>(std::ceil(len / 6.0f)));
        for (int k = 0; k < pieces; ++k) {
            const Vector3 p = a + along * (len * k / pieces), q = a + along * (len * (k + 1) / pieces);
            if ((f.View(p).z > f.farZ && f.View(q).z > f.farZ)) continue;
            f.Quad(p + up * 0.8f, q + up * 0.8f, q + up * 1.05f, p + up * 1.05f, color);
            f.Quad(p, p + along * 0.12f, p + along * 0.12f + up * 1.05f, p + up * 1.05f, Shade(color, 0.8f));
        }
    }
}

// Board n wears the n-th picture of `faces` (in turn); without any, a coloured panel with a
// white poster.
void Billboards(Frame& f, const std::vector<Vector3>& left, float every, const std::vector<int>& faces) {
    if (every <= 1 || left.size() < 2) return;
    float travelled = 0, next = every * 0.3f;
    int n = 0;
    for (std::size_t i = 0; i + 1 < left.size(); ++i) {
        const Vector3 a = left[i], b = left[i + 1];
        const float len = Vector3::Distance(a, b);
        while (len > 1e-4f && next <= travelled + len) {
            const Vector3 along = (b - a) / len;
            const Vector3 out{-along.z, 0, along.x};  // away from the track
            // Turned a little toward the runners coming up the track.
            const Vector3 face = (along * 0.5f + out * 0.85f).normalized();
            const Vector3 side{face.z, 0, -face.x};
            const Vector3 base = a + along * (next - travelled) + out * 12.0f;
            const Vector3 up = Vector3::up();
            const int picture = faces.empty() ? -1 : faces[static_cast<std::size_t>(n) % faces.size()];
            const Color panel = ColourOf("board" + std::to_string(n++), 0.65f);
            if (picture >= 0) {
                // The picture faces the track: seen from the front its left edge is `+side`.
                const Vector3 q[4] = {base + side * 7.0f + up * 2.0f, base - side * 7.0f + up * 2.0f,
                                      base - side * 7.0f + up * 7.0f, base + side * 7.0f + up * 7.0f};
                static const Vector2 kUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                f.Polygon(q, 4, Color::white(), false, kUv, picture);
            } else {
                f.Quad(base - side * 4.0f + up * 2.0f, base + side * 4.0f + up * 2.0f, base + side * 4.0f + up * 5.0f,
                       base - side * 4.0f + up * 5.0f, panel);
                f.Quad(base - side * 3.2f + up * 3.1f, base + side * 1.0f + up * 3.1f, base + side * 1.0f + up * 3.9f,
                       base - side * 3.2f + up * 3.9f, Color{1, 1, 1, 1});
            }
            for (float s : {-5.0f, 5.0f})
                f.Quad(base + side * s, base + side * (s + 0.25f), base + side * (s + 0.25f) + up * 2.0f,
                       base + side * s + up * 2.0f, Color{0.35f, 0.3f, 0.25f, 1});
            next += every;
        }
        travelled += len;
    }
}

struct Leg {
    float x, z;
};

// The texture a model part's MeshRenderer names as its material (-1: none, hidden or not
// loadable), so the skins the game assigns show on the drawn camel.
int PartTexture(Frame& f, const Transform& root, const char* part) {
    const Transform* t = part ? root.Find(part) : &root;
    if (!t || !t->gameObject().activeInHierarchy()) return -1;
    const MeshRenderer* m = t->gameObject().GetComponent<MeshRenderer>();
    if (!m || !m->enabled || m->material.empty()) return -1;
    return f.TextureIndex(Resources::LoadTexture(m->material));
}

// A thin strap between two points (reins), facing the camera.
void Strap(Frame& f, Vector3 a, Vector3 b, float halfWidth, Color color, int texture) {
    const Vector3 along = b - a;
    Vector3 side = Vector3::Cross(along, f.eye - a);
    if (side.sqrMagnitude() < 1e-10f) return;
    side = side.normalized() * halfWidth;
    const Vector3 q[4] = {a - side, b - side, b + side, a + side};
    static const Vector2 kUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    f.Polygon(q, 4, color, false, texture >= 0 ? kUv : nullptr, texture);
}

// An emblem on both flanks of the saddle cloth (the box at {0, 1.98, 0.05}, half size
// {0.4, 0.26, 0.32}): a square a little off the cloth, so it lies over it, the picture's
// aspect kept, reading the right way round from either side, lit as the flank is.
void ClothEmblem(Frame& f, Vector3 o, Quaternion r, const SpriteRenderer& emblem) {
    if (!emblem.enabled || !emblem.gameObject().activeInHierarchy() || !emblem.sprite) return;
    const Sprite& sprite = *emblem.sprite;
    const int tex = f.TextureIndex(sprite.texture);
    if (tex < 0 || sprite.rect.width <= 0 || sprite.rect.height <= 0) return;
    const float tw = static_cast<float>(sprite.texture->width), th = static_cast<float>(sprite.texture->height);
    // Sprite rects count rows from the bottom, texture coordinates from the top.
    const float u0 = sprite.rect.x / tw, u1 = (sprite.rect.x + sprite.rect.width) / tw;
    const float vTop = 1.0f - (sprite.rect.y + sprite.rect.height) / th, vBottom = 1.0f - sprite.rect.y / th;
    const float side = 0.22f, aspect = sprite.rect.width / sprite.rect.height;
    const float halfLong = aspect >= 1 ? side : side * aspect, halfHigh = aspect >= 1 ? side / aspect : side;
    const float y = 1.98f, z = 0.05f;
    for (float flank : {-1.0f, 1.0f}) {
        const Vector3 normal = r * Vector3{flank, 0, 0};
        const Vector3 mid = o + r * Vector3{flank * 0.406f, y, z};
        if (Vector3::Dot(normal, mid - f.eye) >= 0) continue;  // the far flank
        // Seen from outside, the picture's left edge is toward the tail on the right flank
        // and toward the head on the left one.
        const float left = z - flank * halfLong, right = z + flank * halfLong;
        const Vector3 q[4] = {
            o + r * Vector3{flank * 0.406f, y - halfHigh, left}, o + r * Vector3{flank * 0.406f, y - halfHigh, right},
            o + r * Vector3{flank * 0.406f, y + halfHigh, right}, o + r * Vector3{flank * 0.406f, y + halfHigh, left}};
        const Vector2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
        const float light = 0.6f + 0.4f * std::max(0.0f, Vector3::Dot(normal, kLight));
        const std::size_t before = f.items.size();
        f.Polygon(q, 4, Shade(emblem.color, light), false, uv, tex);
        // Painter's order by mean depth would tie with the flank it lies on: it goes after.
        if (f.items.size() > before) f.items.back().depth -= 0.02f;
    }
}

void DrawCamel(Frame& f, const GameObject& go, const std::string& key, bool player, Color playerCoat, bool shadows) {
    const Transform& t = go.transform();
    // A skinned part draws its texture at full light; an unskinned one a colour of its own.
    const int coatTex = PartTexture(f, t, "Body");
    const Color white = Color::white();
    const Color coat = coatTex >= 0 ? white : (player ? playerCoat : CoatOf(key));
    const Vector3 o = t.position();
    const Quaternion r = t.rotation();
    // The gait follows the camel's speed: its navigation agent's in a race, else the speed
    // its animator is told (a camel that walks by itself, as in training).
    float speed = 0;
    if (const auto* agent = go.GetComponent<NavMeshAgent>())
        speed = agent->velocity().magnitude();
    else if (const auto* animator = go.GetComponent<Animator>())
        speed = std::max(0.0f, animator->GetFloat("Speed"));
    if (shadows) f.Shadow(o, r, 0.55f, 1.25f);
    f.Box(o, r, {0, 1.65f, 0}, {0.38f, 0.36f, 0.95f}, coat, coatTex);
    f.Box(o, r, {0, 2.12f, -0.1f}, {0.28f, 0.2f, 0.38f}, Shade(coat, 0.95f), coatTex);
    f.Box(o, r, {0, 2.15f, 1.05f}, {0.14f, 0.5f, 0.14f}, coat, coatTex);
    f.Box(o, r, {0, 2.62f, 1.3f}, {0.13f, 0.12f, 0.3f}, Shade(coat, 1.05f), coatTex);
    // Legs swing about the hip with a gait that quickens with speed.
    const float phase = static_cast<float>(Time::timeAsDouble) * (2.0f + speed * 0.45f);
    const float swing = speed > 0.1f ? std::min(1.0f, speed / 6.0f) * 28.0f : 0.0f;
    const Leg legs[4] = {{-0.24f, 0.7f}, {0.24f, 0.7f}, {-0.24f, -0.7f}, {0.24f, -0.7f}};
    for (int i = 0; i < 4; ++i) {
        const float a = std::sin(phase + ((i == 0 || i == 3) ? 0.0f : Mathf::PI)) * swing;
        const Quaternion legRot = r * Quaternion::Euler(a, 0, 0);
        const Vector3 hip = o + r * Vector3{legs[i].x, 1.35f, legs[i].z};
        f.Box(hip, legRot, {0, -0.67f, 0}, {0.08f, 0.67f, 0.08f}, Shade(coat, 0.85f), coatTex);
    }
    // The saddle cloth hangs over both flanks under the jockey.
    if (const Transform* saddle = t.Find("Saddle"); saddle && saddle->gameObject().activeInHierarchy()) {
        const int tex = PartTexture(f, t, "Saddle");
        const Color cloth = tex >= 0 ? white : Color{0.75f, 0.12f, 0.12f, 1};
        f.Box(o, r, {0, 1.98f, 0.05f}, {0.4f, 0.26f, 0.32f}, cloth, tex);
        f.Box(o, r, {0, 2.33f, 0.05f}, {0.3f, 0.04f, 0.3f}, Shade(cloth, 0.9f), tex);
        for (const SpriteRenderer* emblem : saddle->gameObject().GetComponentsInChildren<SpriteRenderer>())
            ClothEmblem(f, o, r, *emblem);
    }
    const Transform* jockey = t.Find("Jockey");
    const bool riding = jockey && jockey->gameObject().activeInHierarchy();
    if (const Transform* reins = t.Find("Reins"); reins && reins->gameObject().activeInHierarchy() && riding) {
        const int tex = PartTexture(f, t, "Reins");
        const Color strap = tex >= 0 ? white : Color{0.35f, 0.2f, 0.1f, 1};
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 bit = o + r * Vector3{side * 0.14f, 2.58f, 1.5f};
            const Vector3 hand = jockey->position() + r * Vector3{side * 0.14f, 0.42f, 0.22f};
            Strap(f, bit, hand, 0.025f, strap, tex);
        }
    }
    if (riding) {
        const int silksTex = PartTexture(f, t, "Jockey");
        const Color silks = silksTex >= 0 ? white : (player ? Color{0.9f, 0.15f, 0.15f, 1} : ColourOf(key, 0.7f));
        f.Box(*jockey, {0, 0.32f, 0}, {0.2f, 0.3f, 0.13f}, silks, silksTex);
        f.Box(*jockey, {0, 0.76f, 0}, {0.11f, 0.12f, 0.11f}, Color{0.55f, 0.38f, 0.26f, 1});
        f.Box(*jockey, {0, 0.92f, 0}, {0.13f, 0.05f, 0.13f}, silksTex >= 0 ? white : Color{0.95f, 0.95f, 0.95f, 1},
              silksTex);
        for (const MeshRenderer* m : jockey->gameObject().GetComponentsInChildren<MeshRenderer>()) {
            if (!m->enabled || &m->gameObject() == &jockey->gameObject()) continue;
            const int tex = m->material.empty() ? -1 : f.TextureIndex(Resources::LoadTexture(m->material));
            f.Box(m->transform(), {0.25f, 0.45f, -0.25f}, {0.02f, 0.35f, 0.02f},
                  tex >= 0 ? white : Color{0.2f, 0.15f, 0.1f, 1}, tex);
        }
    }
    const Transform* arrow = t.Find("Arrow");
    if (arrow && arrow->gameObject().activeInHierarchy()) {
        const float bob = std::sin(static_cast<float>(Time::timeAsDouble) * 4.0f) * 0.15f;
        const Vector3 tip = arrow->position() + Vector3{0, 0.8f + bob, 0};
        const Vector3 top = tip + Vector3{0, 0.7f, 0};
        const Vector3 right = r * Vector3{0.4f, 0, 0}, fwd = r * Vector3{0, 0, 0.4f};
        const Color yellow{1.0f, 0.85f, 0.1f, 1};
        const Vector3 wing1[3] = {tip, top - right, top + right}, wing2[3] = {tip, top - fwd, top + fwd};
        f.Polygon(wing1, 3, yellow);
        f.Polygon(wing2, 3, Shade(yellow, 0.8f));
    }
}

void DrawCar(Frame& f, const GameObject& go, const std::string& key, bool shadows) {
    const Transform& t = go.transform();
    if (shadows) f.Shadow(t.position(), t.rotation(), 1.1f, 2.4f);
    const Color body = go.name.rfind("CameraCar", 0) == 0 ? Color{0.95f, 0.95f, 0.95f, 1} : ColourOf(key, 0.35f);
    f.Box(t, {0, 0.85f, 0}, {0.95f, 0.42f, 2.2f}, body);
    f.Box(t, {0, 1.55f, -0.3f}, {0.85f, 0.3f, 1.3f}, Shade(body, 0.9f));
    f.Box(t, {0, 1.55f, 1.01f}, {0.8f, 0.25f, 0.02f}, Color{0.2f, 0.25f, 0.3f, 1});
    for (int i = 0; i < t.childCount(); ++i) {
        const Transform* w = t.GetChild(i);
        if (!w || !w->gameObject().activeInHierarchy() || w->gameObject().name.rfind("Wheel", 0) != 0) continue;
        f.Box(w->position(), t.rotation(), {0, 0, 0}, {0.15f, 0.4f, 0.4f}, Color{0.12f, 0.12f, 0.12f, 1});
    }
}

void DrawGate(Frame& f, const GameObject& go) {
    const Transform& t = go.transform();
    const Animator* anim = go.GetComponent<Animator>();
    const bool open = anim && anim->enabled() && anim->IsInState("Open");
    const Color white{0.95f, 0.95f, 0.95f, 1}, red{0.8f, 0.12f, 0.1f, 1};
    const float half = 12.0f;
    for (float x : {-half, half}) f.Box(t, {x, 1.6f, 0}, {0.2f, 1.6f, 0.2f}, white);
    f.Box(t, {0, 3.3f, 0}, {half + 0.2f, 0.18f, 0.25f}, red);
    for (int k = -3; k <= 3; ++k) f.Box(t, {k * 3.0f, 1.1f, -0.4f}, {0.05f, 1.1f, 0.6f}, white);
    if (!open)
        for (int k = -3; k < 3; ++k) f.Box(t, {k * 3.0f + 1.5f, 1.0f, 0.2f}, {1.35f, 0.7f, 0.04f}, red);
}

void DrawFinish(Frame& f, const BoxCollider& box) {
    const Transform& t = box.transform();
    const float w = std::max(1.0f, box.size.x), half = w * 0.5f;
    const Vector3 o = t.position();
    const Quaternion r = t.rotation();
    const int cols = std::max(2, static_cast<int>(w / 1.5f));
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < cols; ++c) {
            const float x0 = -half + w * c / cols, x1 = -half + w * (c + 1) / cols;
            const float z0 = -0.75f + row * 0.75f, z1 = z0 + 0.75f;
            const Color col = ((row + c) % 2) ? Color{0.08f, 0.08f, 0.08f, 1} : Color{0.98f, 0.98f, 0.98f, 1};
            f.Quad(o + r * Vector3{x0, 0.02f, z0}, o + r * Vector3{x0, 0.02f, z1}, o + r * Vector3{x1, 0.02f, z1},
                   o + r * Vector3{x1, 0.02f, z0}, col, true);
        }
    for (float x : {-half - 0.3f, half + 0.3f})
        f.Box(o, r, {x, 2.5f, 0}, {0.15f, 2.5f, 0.15f}, Color{0.9f, 0.9f, 0.9f, 1});
    f.Box(o, r, {0, 4.6f, 0}, {half + 0.4f, 0.5f, 0.08f}, Color{0.1f, 0.45f, 0.2f, 1});
}

void DrawDust(Frame& f, const ParticleSystem& ps) {
    const Transform& t = ps.transform();
    const Transform* host = t.parent() ? t.parent() : &t;
    const Vector3 o = host->position();
    const Vector3 back = host->rotation() * Vector3::back(), right = host->rotation() * Vector3::right();
    const int n = 14;
    const float time = ps.time();
    for (int i = 0; i < n; ++i) {
        const float age = time * 0.9f + static_cast<float>(i) / n;
        const float phase = age - std::floor(age);
        const float jitter = std::sin(static_cast<float>(i) * 12.9898f) * 0.5f;
        const Vector3 c =
            o + back * (0.8f + phase * 3.5f) + right * (jitter * 1.4f) + Vector3{0, 0.25f + phase * 0.9f, 0};
        const Vector3 v = f.View(c);
        if (v.z < f.nearZ || v.z > f.farZ) continue;
        const Vector2 p = f.Screen(v);
        const float rad = (0.15f + phase * 0.4f) * f.focal / v.z;
        const Color col{0.78f, 0.64f, 0.44f, 0.3f * (1.0f - phase)};
        const int first = static_cast<int>(f.vertices.size());
        for (int k = 0; k < 8; ++k) {
            const float a = k * Mathf::PI / 4;
            f.vertices.push_back({{p.x + std::cos(a) * rad, p.y + std::sin(a) * rad}, col, {}});
        }
        f.items.push_back({v.z, first, 8, f.owner, false});
    }
}

}  // namespace

// A "Models/Plane" prop: flat ground as wide (x) and long (z) as the object's scale, at its
// height, in tiles of about 4 units that each show the whole picture, so a long pool keeps
// its pattern's size (at most 32 a side).
void DrawPlane(Frame& f, const GameObject& go, const MeshRenderer& m) {
    const Transform& t = go.transform();
    const int tex = m.material.empty() ? -1 : f.TextureIndex(Resources::LoadTexture(m.material));
    const Color tint = tex >= 0 ? Color::white() : Color{0.7f, 0.7f, 0.7f, 1};
    const Vector3 s = t.lossyScale();
    const Vector3 o = t.position();
    const Quaternion r = t.rotation();
    const int nx = std::clamp(static_cast<int>(std::ceil(std::fabs(s.x) / 4)), 1, 32);
    const int nz = std::clamp(static_cast<int>(std::ceil(std::fabs(s.z) / 4)), 1, 32);
    const float wx = s.x / nx, wz = s.z / nz;
    static const Vector2 kUv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const float x0 = -s.x * 0.5f + i * wx, z0 = -s.z * 0.5f + k * wz;
            const Vector3 q[4] = {o + r * Vector3{x0, 0, z0}, o + r * Vector3{x0, 0, z0 + wz},
                                  o + r * Vector3{x0 + wx, 0, z0 + wz}, o + r * Vector3{x0 + wx, 0, z0}};
            f.Polygon(q, 4, tint, true, tex >= 0 ? kUv : nullptr, tex);
        }
}

void WorldRenderer::Draw(Renderer& renderer) {
    drawn_.clear();
    const Vector2 size = renderer.outputSize();
    // No camera (the menu scenes): nothing of the world to show, the frame keeps its clear
    // colour, so the pass may stay registered across scenes.
    Camera* cam = Camera::onTop();
    camera_ = cam;
    if (!cam || size.x < 1 || size.y < 1) return;
    DrawView(renderer, *cam, {0, 0, size.x, size.y}, nullptr, true);
}

void WorldRenderer::DrawView(Renderer& renderer, const Camera& cam, const PixelRect& viewport,
                             const GameObject* subject, bool sky) {
    drawn_.clear();
    camera_ = &cam;
    if (viewport.w < 1 || viewport.h < 1) return;
    if (sky) renderer.FillRect(viewport, look.sky);

    Frame f;
    const Transform& ct = cam.transform();
    f.eye = ct.position();
    f.toView = Quaternion::Inverse(ct.rotation());
    if (!Finite(f.eye)) return;
    f.view = viewport;
    f.halfSize = {viewport.w * 0.5f, viewport.h * 0.5f};
    f.centre = {viewport.x + f.halfSize.x, viewport.y + f.halfSize.y};
    f.nearZ = std::max(0.01f, cam.nearClipPlane);
    f.farZ = std::max(f.nearZ + 1.0f, cam.farClipPlane);
    const float fov = std::clamp(cam.fieldOfView, 1.0f, 179.0f);
    f.focal = viewport.h * 0.5f / std::tan(fov * 0.5f * Mathf::Deg2Rad);

    // The sand: a square of the far distance around the camera.
    const float g = f.farZ;
    if (sky)
        f.Quad({f.eye.x - g, 0, f.eye.z - g}, {f.eye.x - g, 0, f.eye.z + g}, {f.eye.x + g, 0, f.eye.z + g},
               {f.eye.x + g, 0, f.eye.z - g}, look.sand, true);

    // The billboard pictures: the materials of the renderers under the billboard groups.
    std::vector<int> faces;
    for (const std::string& rootName : look.billboardRoots)
        if (GameObject* root = GameObject::Find(rootName))
            for (const MeshRenderer* m : root->GetComponentsInChildren<MeshRenderer>())
                if (m->enabled && !m->material.empty())
                    if (const int tex = f.TextureIndex(Resources::LoadTexture(m->material)); tex >= 0)
                        faces.push_back(tex);
    auto corridors = [&](const std::vector<std::string>& roots, float half, Color colour, bool dressed) {
        for (const std::string& rootName : roots) {
            GameObject* root = GameObject::Find(rootName);
            if (!root) continue;
            // Paths run side by side in lanes: as many points, starting close together.
            // Each such group is one corridor; a path of another length or far off starts
            // its own.
            std::vector<std::vector<std::vector<Vector3>>> groups;
            const Transform& rt = root->transform();
            for (int i = 0; i < rt.childCount(); ++i) {
                const Transform* p = rt.GetChild(i);
                if (!p || !p->gameObject().activeInHierarchy()) continue;
                auto pts = PathPoints(*p);
                if (pts.size() < 2) continue;
                auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& grp) {
                    return grp[0].size() == pts.size() && Vector3::Distance(grp[0][0], pts[0]) <= look.laneGroupRadius;
                });
                if (g == groups.end())
                    groups.push_back({std::move(pts)});
                else
                    g->push_back(std::move(pts));
            }
            for (const auto& paths : groups) {
                const Corridor c = CorridorOf(paths, half);
                Strip(f, c, colour);
                if (!dressed) continue;
                Rail(f, c.left, look.rail);
                Rail(f, c.right, look.rail);
                Billboards(f, c.left, look.billboardEvery, faces);
            }
        }
    };
    // A view of one subject shows that subject alone, not the track it may stand near.
    if (!subject) {
        corridors(look.roadRoots, look.roadHalfWidth, look.road, false);
        corridors(look.trackRoots, look.laneHalfWidth + look.railOffset, look.track, true);
    }

    auto begin = [&](const GameObject* go) {
        f.owner = static_cast<int>(f.owners.size());
        f.owners.push_back(go);
    };
    auto skipped = [&](const GameObject* go) {
        return (skipped_ && IsDescendantOf(go, skipped_)) || (subject && !IsDescendantOf(go, subject));
    };

    for (BoxCollider* box : FindObjectsOfType<BoxCollider>()) {
        const GameObject& go = box->gameObject();
        if (!box->isTrigger || go.name.rfind("FinishLine", 0) != 0 || skipped(&go)) continue;
        begin(&go);
        DrawFinish(f, *box);
    }
    for (GameObject* go : GameObject::FindGameObjectsWithTag("GateParent")) {
        if (skipped(go)) continue;
        begin(go);
        DrawGate(f, *go);
    }
    // Props: boxes of their object's scale wearing their MeshRenderer's material, as the
    // farm's floor, walls, hangings, pots and stalls are; a "Models/Plane" is tiled ground
    // (a training pool's water).
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Prop")) {
        if (skipped(go) || !go->activeInHierarchy()) continue;
        const MeshRenderer* m = go->GetComponent<MeshRenderer>();
        if (m && !m->enabled) continue;
        begin(go);
        if (m && m->mesh == "Models/Plane") {
            DrawPlane(f, *go, *m);
            continue;
        }
        const int tex = PartTexture(f, go->transform(), nullptr);
        f.Box(go->transform(), {0, 0, 0}, go->transform().lossyScale() * 0.5f, tex >= 0 ? Color::white() : look.prop,
              tex);
    }
    std::vector<GameObject*> camels = GameObject::FindGameObjectsWithTag("Player");
    const std::size_t players = camels.size();
    for (GameObject* go : GameObject::FindGameObjectsWithTag("AI")) camels.push_back(go);
    for (std::size_t i = 0; i < camels.size(); ++i) {
        GameObject* go = camels[i];
        if (skipped(go)) continue;
        begin(go);
        DrawCamel(f, *go, go->name + std::to_string(i), i < players, look.playerCoat, highQuality);
        if (highQuality)
            for (ParticleSystem* ps : go->GetComponentsInChildren<ParticleSystem>())
                if (ps->isActiveAndEnabled() && ps->isPlaying()) DrawDust(f, *ps);
    }
    int carIndex = 0;
    for (NavMeshAgent* agent : FindObjectsOfType<NavMeshAgent>()) {
        GameObject& go = agent->gameObject();
        if (go.CompareTag("Player") || go.CompareTag("AI") || skipped(&go)) continue;
        begin(&go);
        DrawCar(f, go, go.name + std::to_string(carIndex++), highQuality);
    }

    // Ground in the order it was laid, then solids far to near.
    std::stable_sort(f.items.begin(), f.items.end(), [](const Frame::Item& a, const Frame::Item& b) {
        if (a.flat != b.flat) return a.flat;
        if (a.flat) return false;
        return a.depth > b.depth;
    });
    std::vector<int> indices;
    indices.reserve(f.vertices.size() * 3);
    std::vector<PixelRect> bounds(f.owners.size());
    std::vector<bool> seen(f.owners.size(), false);
    // One draw call for each run of polygons with the same texture and the same need of
    // blending, so painter's order holds across them and the opaque runs (most of the
    // frame) are drawn without blending.
    int batchTexture = -1;
    bool batchTranslucent = false;
    auto flush = [&] {
        if (indices.empty()) return;
        static const std::shared_ptr<Texture2D> kNone;
        renderer.DrawGeometry(batchTexture >= 0 ? f.textures[static_cast<std::size_t>(batchTexture)] : kNone,
                              f.vertices, indices);
        indices.clear();
    };
    for (const Frame::Item& it : f.items) {
        if (it.texture != batchTexture || it.translucent != batchTranslucent) {
            flush();
            batchTexture = it.texture;
            batchTranslucent = it.translucent;
        }
        for (int k = 1; k + 1 < it.count; ++k) {
            indices.push_back(it.first);
            indices.push_back(it.first + k);
            indices.push_back(it.first + k + 1);
        }
        if (it.owner < 0) continue;
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (int k = 0; k < it.count; ++k) {
            lo = Vector2::Min(lo, f.vertices[it.first + k].position);
            hi = Vector2::Max(hi, f.vertices[it.first + k].position);
        }
        PixelRect r = PixelRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}.Intersect(viewport);
        if (r.empty()) continue;
        PixelRect& b = bounds[it.owner];
        if (!seen[it.owner])
            b = r;
        else {
            const float x0 = std::min(b.x, r.x), y0 = std::min(b.y, r.y);
            b = {x0, y0, std::max(b.right(), r.right()) - x0, std::max(b.bottom(), r.bottom()) - y0};
        }
        seen[it.owner] = true;
    }
    for (std::size_t i = 0; i < f.owners.size(); ++i)
        if (seen[i]) drawn_.push_back({f.owners[i], bounds[i]});
    flush();
}
