#include "platform/math/Math.h"

namespace sb::math {

namespace {

constexpr float kMinSqrDirectionLength = kMinDirectionLength * kMinDirectionLength;

// Wrap to [0, 360) after converting, so a value a hair below 360 that rounds
// up in float still lands inside the range.
float WrapDegrees(double radians) {
    return Repeat(static_cast<float>(radians * (180.0 / 3.14159265358979323846)), 360.0f);
}

// atan2 of |sin| and cos stays accurate for tiny and near-180 angles, where
// acos of a dot product loses most of its digits (or goes NaN from rounding).
float AngleBetweenUnit(Vec3 a, Vec3 b) {
    return std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)) * kRadToDeg;
}

}  // namespace

float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    // fmod is exact, unlike t - floor(t / length) * length for large t.
    float r = std::fmod(t, length);
    if (r < 0.0f) r += length;
    // -tiny + length can round to length itself.
    if (r >= length) r = 0.0f;
    return r + 0.0f;  // fold -0 into +0
}

float DeltaAngle(float current, float target) {
    // Wrapping each side first keeps precision for large accumulated angles.
    float d = Repeat(target, 360.0f) - Repeat(current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}

Vec3 NormalizedOrZero(Vec3 v) {
    const float sqrLen = glm::dot(v, v);
    if (sqrLen < kMinSqrDirectionLength) return Vec3(0.0f);
    if (sqrLen <= std::numeric_limits<float>::max()) return v / std::sqrt(sqrLen);
    // The squared length overflowed; without rescaling a huge vector would
    // normalise to zero.
    const float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const Vec3 scaled = v / largest;
    return scaled / glm::length(scaled);
}

float Angle(Vec3 from, Vec3 to) {
    const Vec3 a = NormalizedOrZero(from);
    const Vec3 b = NormalizedOrZero(to);
    if (a == Vec3(0.0f) || b == Vec3(0.0f)) return 0.0f;
    return AngleBetweenUnit(a, b);
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    const Vec3 a = NormalizedOrZero(from);
    const Vec3 b = NormalizedOrZero(to);
    if (a == Vec3(0.0f) || b == Vec3(0.0f)) return 0.0f;
    const float angle = AngleBetweenUnit(a, b);
    return glm::dot(axis, glm::cross(a, b)) < 0.0f ? -angle : angle;
}

Quat AngleAxis(float degrees, Vec3 axis) {
    const Vec3 n = NormalizedOrZero(axis);
    if (n == Vec3(0.0f)) return Identity();
    return glm::angleAxis(degrees * kDegToRad, n);
}

Quat Euler(float x, float y, float z) {
    const Vec3 h = Vec3(x, y, z) * (0.5f * kDegToRad);
    const Quat qx(std::cos(h.x), std::sin(h.x), 0.0f, 0.0f);
    const Quat qy(std::cos(h.y), 0.0f, std::sin(h.y), 0.0f);
    const Quat qz(std::cos(h.z), 0.0f, 0.0f, std::sin(h.z));
    return qy * qx * qz;
}

Vec3 EulerAngles(Quat q) {
    // Double precision keeps yaw and roll stable close to the poles, where they
    // come from ratios of matrix entries that are both nearly zero.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double sqrLen = x * x + y * y + z * z + w * w;
    if (sqrLen < 1e-20) return Vec3(0.0f);
    const double s = 2.0 / sqrLen;  // folds normalisation into the matrix

    // Entries of R = Ry * Rx * Rz that isolate each angle.
    const double m00 = 1.0 - s * (y * y + z * z);
    const double m02 = s * (x * z + w * y);
    const double m10 = s * (x * y + w * z);
    const double m11 = 1.0 - s * (x * x + z * z);
    const double m12 = s * (y * z - w * x);
    const double m20 = s * (x * z - w * y);
    const double m22 = 1.0 - s * (x * x + y * y);

    // cos(pitch) from a hypot rather than asin(-m12): asin throws away half
    // its digits near +-90, which is exactly where yaw and roll need them.
    const double cosPitch = std::hypot(m10, m11);
    const double pitch = std::atan2(-m12, cosPitch);
    double yaw = 0.0;
    double roll = 0.0;
    if (cosPitch > 1e-9) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Gimbal lock: yaw and roll turn about the same axis. Put it all in yaw.
        yaw = std::atan2(-m20, m00);
    }
    return Vec3(WrapDegrees(pitch), WrapDegrees(yaw), WrapDegrees(roll));
}

Quat FromToRotation(Vec3 from, Vec3 to) {
    // Double precision: near-opposite vectors make the half-way quaternion the
    // sum of two almost cancelling terms.
    glm::dvec3 f(from);
    glm::dvec3 t(to);
    const double lenF = glm::length(f);
    const double lenT = glm::length(t);
    if (lenF < kMinDirectionLength || lenT < kMinDirectionLength) return Identity();
    f /= lenF;
    t /= lenT;

    const double d = glm::dot(f, t);
    if (d < -1.0 + 1e-12) {
        // Any perpendicular axis works; prefer the one nearest world up so
        // turning a horizontal direction around is a yaw, not a flip.
        glm::dvec3 axis = glm::dvec3(0.0, 1.0, 0.0) - f * f.y;
        if (glm::dot(axis, axis) < 1e-6) axis = glm::dvec3(1.0, 0.0, 0.0) - f * f.x;
        axis = glm::normalize(axis);
        return Quat(0.0f, static_cast<float>(axis.x), static_cast<float>(axis.y),
                    static_cast<float>(axis.z));
    }
    const glm::dvec3 c = glm::cross(f, t);
    const glm::dquat half = glm::normalize(glm::dquat(1.0 + d, c.x, c.y, c.z));
    return Quat(half);
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const Vec3 f = NormalizedOrZero(forward);
    if (f == Vec3(0.0f)) return Identity();
    Vec3 right = glm::cross(NormalizedOrZero(up), f);
    const float sqrRight = glm::dot(right, right);
    if (sqrRight < 1e-10f) return FromToRotation(Forward(), f);
    right /= std::sqrt(sqrRight);
    const Vec3 trueUp = glm::cross(f, right);
    return glm::normalize(glm::quat_cast(glm::mat3(right, trueUp, f)));
}

Quat SlerpUnclamped(Quat a, Quat b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;  // shortest path
    // Half-angle from chord lengths: accurate for tiny angles, unlike acos(dot).
    const float theta = 2.0f * std::atan2(glm::length(b - a), glm::length(b + a));
    const float sinTheta = std::sin(theta);
    if (sinTheta < 1e-6f) return glm::normalize(a + (b - a) * t);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return glm::normalize(a * wa + b * wb);
}

Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat Nlerp(Quat a, Quat b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;  // shortest path
    const Quat q = a + (b - a) * Clamp01(t);
    const float sqrLen = glm::dot(q, q);
    if (sqrLen < std::numeric_limits<float>::min()) return Identity();
    return q / std::sqrt(sqrLen);
}

float Angle(Quat a, Quat b) {
    const Quat r = glm::conjugate(a) * b;
    const float sinHalf = glm::length(Vec3(r.x, r.y, r.z));
    return 2.0f * std::atan2(sinHalf, std::fabs(r.w)) * kRadToDeg;
}

Quat RotateTowards(Quat from, Quat to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f || angle <= maxDegreesDelta) return to;
    return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

Vec3 InverseTransformPoint(Vec3 position, Quat rotation, Vec3 scale, Vec3 point) {
    const auto inverse = [](float s) {
        return std::fabs(s) < std::numeric_limits<float>::min() ? 0.0f : 1.0f / s;
    };
    const Vec3 local = glm::conjugate(rotation) * (point - position);
    return local * Vec3(inverse(scale.x), inverse(scale.y), inverse(scale.z));
}

}  // namespace sb::math
