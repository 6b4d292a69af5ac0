/*
 * Supplies arithmetic on small values that are passed by copy and share no state, so no call
 * depends on an earlier one. The scalar helpers come first because the types below use their
 * clamping and degree constants. Degenerate input gets a fixed answer instead of a division by
 * zero in the normalizing functions: zero for vectors, identity for quaternions. Every Lerp clamps
 * t to [0, 1]; the Unclamped forms extrapolate. The longer quaternion functions are only declared
 * here.
 */
#pragma once
// Small value types for positions, rotations, colours and rectangles, plus `Mathf`.
//
// Implemented: Vector2, Vector3, Quaternion (Euler in Z-then-X-then-Y order, AngleAxis,
// LookRotation, Slerp, RotateTowards, Inverse), Color, Rect, Mathf helpers.
// Missing: matrices (the renderer builds its own), Vector4, SmoothDamp.
//
// Angles in the public API are degrees. Euler angles read back from a rotation are in
// [0, 360), so a rotation about z of -10 degrees reads as 350.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest normal float, not the rounding step near 1: adding it to 1 changes nothing.
inline constexpr float Epsilon = 1.17549435e-38f;
inline constexpr float Infinity = INFINITY;

inline float Abs(float v) { return std::fabs(v); }
// A comparison with NaN is false, so the second argument is returned: Min(NaN, 1) is 1, but Min(1,
// NaN) is NaN. The float Max behaves the same way.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
// Needs lo <= hi. NaN fails both tests and passes through unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Values of t outside [0, 1] run past the ends: (0, 10, 1.5) gives 15.
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The ends may be in falling order: (10, 0, 2.5) gives 0.75. Equal ends return 0 rather than
// dividing by zero.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Returns the target itself once it is within reach, so a step never overshoots. A negative
// maxDelta moves away: (0, 10, -2) gives -2.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
inline bool Approximately(float a, float b) {
    // The tolerance grows with the values: around 1000 a gap must be below 0.001. The Epsilon term
    // is the floor near zero, and lets 0 equal 0 despite the strict comparison.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
// floor, unlike truncation, wraps negative input upwards: Repeat(-30, 360) is 330. The clamp
// catches rounding, so the result can equal length itself. length must be positive, since zero
// gives NaN.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Folds the second half of the doubled period back down: t = 7 with length 5 gives 5 - |7 - 5|
    // = 3.
    return length - std::fabs(t - length);
}
// Shortest difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    // From 350 to 10 the raw difference -340 repeats to 20; from 10 to 350 it is 340, which the
    // next line turns into -20.
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}
// Takes the short way round without wrapping the result: 350 towards 10 by 15 gives 365. A gap
// smaller than maxDelta returns target exactly as passed.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}
inline float Sin(float v) { return std::sin(v); }
inline float Cos(float v) { return std::cos(v); }
inline float Sqrt(float v) { return std::sqrt(v); }
inline float Pow(float b, float e) { return std::pow(b, e); }
inline float Floor(float v) { return std::floor(v); }
inline float Ceil(float v) { return std::ceil(v); }
// Rounds towards negative infinity, so -0.5 gives -1 where a plain cast would give 0. The result
// must fit an int, as converting a float outside that range is undefined.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2): the
// game's prize and timer arithmetic is written that way. Does not depend on the FPU mode.
inline double RoundHalfEven(double v) {
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff > 0.5) return lower + 1.0;
    if (diff < 0.5) return lower;
    // Exact halves are decided here. fmod of a negative odd number is -1, so comparing with 0
    // works for both signs: -2.5 has lower -3, which is odd, and gives -2.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}
inline float Round(float v) { return static_cast<float>(RoundHalfEven(v)); }
// Widening a float to double is exact, so a half is still seen as a half. The rounded value must
// fit an int.
inline int RoundToInt(float v) { return static_cast<int>(RoundHalfEven(v)); }
// Takes a double so that whole numbers up to 2^53 arrive exact; a float holds them only up to
// 2^24.
inline std::int64_t RoundToLong(double v) { return static_cast<std::int64_t>(RoundHalfEven(v)); }
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 right() { return {1, 0}; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // A length of 1e-5 or less gives the zero vector, so direction noise is not blown up to full
    // length; (3, 4) gives (0.6, 0.8).
    Vector2 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Works on each component separately, so the result may be neither input: (1, 5) and (3, 2)
    // give (1, 2). With Max this yields the corners of a bounding box.
    static Vector2 Min(Vector2 a, Vector2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
    static Vector2 Max(Vector2 a, Vector2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison with no tolerance; results that went through arithmetic may differ in the
    // last bit.
    friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
};

// Three floats used as a point, direction or scale, with y up and z forward. Components may be
// written freely, as nothing is derived from them or cached.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Explicit, so a Vector2 cannot slip into 3D arithmetic unnoticed and lose track of its z.
    constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Same 1e-5 cutoff as Vector2. The quaternion builders rely on the exact zero vector to detect
    // an unusable direction.
    Vector3 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    Vector2 xy() const { return {x, y}; }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, and swapping the arguments negates the result. Cross(right, up) is forward,
    // and Cross(up, forward) is right.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        const Vector3 d{target.x - current.x, target.y - current.y, target.z - current.z};
        const float dist = d.magnitude();
        // The zero test matters for a negative maxDelta, which the first test lets through; it
        // keeps the division below from dividing by zero.
        if (dist <= maxDelta || dist == 0.0f) return target;
        // The fraction of the gap to cover: a gap of 10 and a maxDelta of 3 give 0.3.
        const float k = maxDelta / dist;
        return {current.x + d.x * k, current.y + d.y * k, current.z + d.z * k};
    }
    // Unsigned angle from 0 to 180 degrees, so it does not tell which way to turn. The inputs need
    // not be unit length.
    static float Angle(Vector3 from, Vector3 to) {
        const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the ratio just past 1 for parallel vectors, where acos would return
        // NaN.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    friend constexpr bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// A rotation whose default value is identity. Nothing forces unit length, yet Inverse and the
// rotation of a vector are right only for unit quaternions, so hand-filled values need
// normalized() first.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Rotation about z, then x, then y (degrees): the order cameras and models are authored in.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float angleDeg, Vector3 axis);
    // Rotation whose forward (z) axis points along `forward`, keeping `up` as close as it can.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    // Negating the vector part inverts a unit quaternion only; any other length would also need a
    // division by its square.
    static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(Quaternion a, Quaternion b);
    // Inline: called several times for every object that moves or turns in a step.
    Quaternion normalized() const {
        const float m = std::sqrt(x * x + y * y + z * z + w * w);
        // An all-zero value has no direction to keep, so it becomes the identity instead of NaN.
        if (m < 1e-12f) return identity();
        return {x / m, y / m, z / m, w / m};
    }
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;

    // a * b turns by b first and then by a, and swapping them generally gives another rotation.
    // The product is not renormalized, so rounding drift builds up over long chains.
    friend Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vector3 operator*(Quaternion q, Vector3 v) {
        // v' = q v q^-1, expanded.
        const Vector3 u{q.x, q.y, q.z};
        // A quarter turn about z applied to (1, 0, 0) has t = (0, 1.414, 0): the w term adds (0,
        // 1, 0), the last cross product adds (-1, 0, 0), and the sum is (0, 1, 0).
        const Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * q.w + Vector3::Cross(u, t);
    }
    // Same rotation (q and -q are the same rotation).
    friend bool operator==(Quaternion a, Quaternion b) { return std::fabs(Dot(a, b)) > 1.0f - 1e-6f; }
};

// Four float channels, opaque black by default. Values are not clamped, so arithmetic can leave
// [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    // Alpha blends like the other channels, so red to clear at 0.5 is (0.5, 0, 0, 0.5): it darkens
    // as it fades.
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Channel-wise tint: white leaves the other colour unchanged, and an alpha of 0.5 halves the
    // other alpha.
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend constexpr bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
};

// Axis-aligned rectangle; y grows upwards, as in canvas space.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    // The corners are not sorted, so xmax below xmin gives a negative width, and Contains is then
    // false for every point.
    static Rect MinMax(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Inclusive of the lower edges, exclusive of the upper ones, so neighbouring rectangles
    // never both claim a point.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    // Strict comparisons mean that rectangles which only share an edge do not overlap. A
    // zero-sized one strictly inside another does count.
    bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
    // The part of this rectangle inside `clip` (zero-sized when they do not overlap).
    Rect Intersect(const Rect& clip) const {
        const float x0 = std::max(x, clip.x), y0 = std::max(y, clip.y);
        const float x1 = std::min(xMax(), clip.xMax()), y1 = std::min(yMax(), clip.yMax());
        // (0, 0, 10, 10) clipped by (4, 4, 10, 10) gives (4, 4, 6, 6). Each axis is held at zero
        // by itself, so a miss on one axis can leave the other size positive.
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    friend constexpr bool operator==(const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};
