#pragma once

// Engine-wide math vocabulary. Thin layer over GLM so gameplay code can speak
// in degrees and in our left-handed, +z-forward frame, and so the degenerate
// inputs gameplay produces all the time (zero vectors, equal endpoints, look
// directions parallel to up) come back as something usable instead of NaN.
//
// Quaternions are expected to be unit length unless a function says otherwise.

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sb {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Color = glm::vec4;

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

// Below this length a direction carries no usable information; shared by every
// function that has to normalise, so they agree on what "zero" means.
inline constexpr float kMinDirectionLength = 1e-5f;

inline Quat Identity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }
inline Vec3 Forward() { return Vec3(0.0f, 0.0f, 1.0f); }
inline Vec3 Up() { return Vec3(0.0f, 1.0f, 0.0f); }
inline Vec3 Right() { return Vec3(1.0f, 0.0f, 0.0f); }

// ---------------------------------------------------------------- comparison

// Relative comparison. Near zero the tolerance collapses to a few smallest
// normal floats, so this is not the tool for "is this computed value ~0".
inline bool Approximately(float a, float b) {
    if (a == b) return true;  // equal infinities, where b - a would be NaN
    const float scale = std::max(std::fabs(a), std::fabs(b));
    const float minTolerance = std::numeric_limits<float>::min() * 8.0f;
    return std::fabs(b - a) < std::max(1e-6f * scale, minTolerance);
}

inline bool VecEquals(Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    return glm::dot(d, d) < 1e-10f;
}

inline bool VecEquals(Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    return glm::dot(d, d) < 1e-10f;
}

// q and -q are the same rotation, hence |dot|.
inline bool QuatEquals(Quat a, Quat b) { return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f; }

// -------------------------------------------------------------------- scalar

// Written with comparisons rather than std::clamp so lo > hi is defined
// (lo wins) instead of undefined behaviour.
inline float Clamp(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

// std::lerp is exact at both ends even for values far apart, which the
// textbook a + (b - a) * t is not.
inline float LerpUnclamped(float a, float b, float t) { return std::lerp(a, b, t); }
inline float Lerp(float a, float b, float t) { return std::lerp(a, b, Clamp01(t)); }

// mix evaluates a*(1-t) + b*t, which lands exactly on the endpoints.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return glm::mix(a, b, Clamp01(t)); }

// Equal endpoints describe an empty range; 0 beats dividing by zero.
inline float InverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return Clamp01((value - a) / (b - a));
}

// A negative maxDelta moves away from the target.
inline float MoveTowards(float current, float target, float maxDelta) {
    const float diff = target - current;
    if (std::fabs(diff) <= maxDelta) return target;
    return current + (diff < 0.0f ? -maxDelta : maxDelta);
}

// Result in [0, length). A non-positive length has no period to wrap into and
// yields 0.
float Repeat(float t, float length);

// Shortest signed rotation from current to target in degrees, in (-180, 180].
float DeltaAngle(float current, float target);

// -------------------------------------------------------------------- vector

inline float SqrMagnitude(Vec3 v) { return glm::dot(v, v); }
inline float Magnitude(Vec3 v) { return std::sqrt(glm::dot(v, v)); }
inline float Distance(Vec3 a, Vec3 b) { return Magnitude(b - a); }

// Zero for anything shorter than kMinDirectionLength.
Vec3 NormalizedOrZero(Vec3 v);

inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
    const Vec3 diff = target - current;
    const float sqrDist = glm::dot(diff, diff);
    if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + diff * (maxDistanceDelta / std::sqrt(sqrDist));
}

// A negative maxLength is treated as 0.
inline Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    maxLength = std::max(maxLength, 0.0f);
    const float sqrLen = glm::dot(v, v);
    if (sqrLen <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sqrLen));
}

// The normal need not be unit length; a zero normal leaves v untouched.
inline Vec3 Reflect(Vec3 inDirection, Vec3 inNormal) {
    const float sqrLen = glm::dot(inNormal, inNormal);
    if (sqrLen < std::numeric_limits<float>::min()) return inDirection;
    return inDirection - inNormal * (2.0f * glm::dot(inDirection, inNormal) / sqrLen);
}

// The normal need not be unit length; a zero normal leaves v untouched.
inline Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
    const float sqrLen = glm::dot(normal, normal);
    if (sqrLen < std::numeric_limits<float>::min()) return v;
    return v - normal * (glm::dot(v, normal) / sqrLen);
}

// Unsigned, in [0, 180]. 0 when either vector is too short to have a direction.
float Angle(Vec3 from, Vec3 to);

// Angle(from, to), negative when the turn is clockwise looking down axis
// (i.e. the rotation about axis that takes from to to is negative).
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);

// ---------------------------------------------------------------- quaternion

inline Vec3 Rotate(Quat q, Vec3 v) { return q * v; }

// A zero axis gives identity; the axis need not be unit length.
Quat AngleAxis(float degrees, Vec3 axis);

// Rotates about z, then x, then y: q = qy * qx * qz.
Quat Euler(float x, float y, float z);
inline Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

// Inverse of Euler; every component in [0, 360). At the poles (x = 90 or 270)
// y and z are not separable, so z is reported as 0.
Vec3 EulerAngles(Quat q);

// Zero forward gives identity. When up is parallel to forward (or zero) the
// result still faces forward, using the minimal rotation from +z instead.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));

// Minimal rotation taking from's direction onto to's. Opposite vectors turn
// 180 degrees about some axis perpendicular to from; a zero vector gives identity.
Quat FromToRotation(Vec3 from, Vec3 to);

// Both shortest path. t is clamped to [0, 1] unless Unclamped.
Quat Slerp(Quat a, Quat b, float t);
Quat SlerpUnclamped(Quat a, Quat b, float t);
Quat Nlerp(Quat a, Quat b, float t);

// Angle in degrees of the rotation between a and b, in [0, 180].
float Angle(Quat a, Quat b);

// Steps at most maxDegreesDelta towards to and lands on it exactly.
Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta);

// ----------------------------------------------------------------- transform

inline Vec3 TransformPoint(Vec3 position, Quat rotation, Vec3 scale, Vec3 point) {
    return position + rotation * (scale * point);
}

// A zero scale component flattens that axis; its inverse is taken as 0 rather
// than infinity so the result stays finite.
Vec3 InverseTransformPoint(Vec3 position, Quat rotation, Vec3 scale, Vec3 point);

}  // namespace math
}  // namespace sb
