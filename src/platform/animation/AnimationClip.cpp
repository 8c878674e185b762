#include "platform/animation/AnimationClip.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

#include <algorithm>

namespace sb {

void RotationKey::Reflect(Fields& f) {
    f("time", time);
    f("rotation", rotation);
}

void PositionKey::Reflect(Fields& f) {
    f("time", time);
    f("position", position);
}

void AnimationTrack::Reflect(Fields& f) {
    f("bone", bone);
    f("keys", keys);
    f("positionKeys", positionKeys);
}

void AnimationEvent::Reflect(Fields& f) {
    f("time", time);
    f("name", name);
}

namespace {

// Sampling finds the segment by binary search, so keys must be in time order and inside the clip;
// a key outside would never be reached or would stretch the first segment past the start.
template <class Key>
void CheckKeys(Fields& f, const std::vector<Key>& keys, const std::string& at, float length) {
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::string field = at + "/" + std::to_string(k) + "/time";
        const float t = keys[k].time;
        f.Require(t >= 0 && t <= length, field.c_str(), "must be within [0, length]");
        if (k > 0) f.Require(t >= keys[k - 1].time, field.c_str(), "must not be before the previous key");
    }
}

template <class Key>
size_t SegmentEnd(const std::vector<Key>& keys, float time) {
    // The first key strictly after `time`; keys are sorted at load.
    return static_cast<size_t>(std::upper_bound(keys.begin(), keys.end(), time,
                                                [](float t, const Key& k) { return t < k.time; }) -
                               keys.begin());
}

template <class Key>
float SegmentWeight(const Key& a, const Key& b, float time) {
    const float span = b.time - a.time;
    return span > 0 ? math::Clamp01((time - a.time) / span) : 1.0f;
}

} // namespace

void AnimationClip::Reflect(Fields& f) {
    f("length", length);
    f("loop", loop);
    f("tracks", tracks);
    f("events", events);
    if (f.GetMode() != Fields::Mode::Load) return;

    f.Require(length > 0, "length", "must be positive");
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string at = "tracks/" + std::to_string(i);
        const AnimationTrack& t = tracks[i];
        f.Require(!t.keys.empty() || !t.positionKeys.empty(), at.c_str(), "needs \"keys\" or \"positionKeys\"");
        CheckKeys(f, t.keys, at + "/keys", length);
        CheckKeys(f, t.positionKeys, at + "/positionKeys", length);
    }
    for (size_t i = 0; i < events.size(); ++i) {
        const std::string at = "events/" + std::to_string(i);
        f.Require(events[i].time >= 0 && events[i].time <= length, (at + "/time").c_str(), "must be within [0, length]");
        f.Require(!events[i].name.empty(), (at + "/name").c_str(), "must name the operation to call");
    }
    // Playback walks events in time order; authors may list them as they like. Insertion keeps
    // events of equal time in authored order without std::stable_sort's temporary buffer, whose
    // nothrow allocation the tests' counting operator new does not pair under the sanitizers.
    for (size_t i = 1; i < events.size(); ++i) {
        auto at = std::upper_bound(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(i), events[i].time,
                                   [](float t, const AnimationEvent& e) { return t < e.time; });
        std::rotate(at, events.begin() + static_cast<std::ptrdiff_t>(i), events.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

Quat AnimationClip::Sample(const std::vector<RotationKey>& keys, float time) {
    if (keys.empty()) return math::Identity();
    const size_t end = SegmentEnd(keys, time);
    if (end == 0) return keys.front().rotation;
    if (end == keys.size()) return keys.back().rotation;
    const RotationKey& a = keys[end - 1];
    const RotationKey& b = keys[end];
    return math::Slerp(a.rotation, b.rotation, SegmentWeight(a, b, time));
}

Vec3 AnimationClip::Sample(const std::vector<PositionKey>& keys, float time) {
    if (keys.empty()) return Vec3(0);
    const size_t end = SegmentEnd(keys, time);
    if (end == 0) return keys.front().position;
    if (end == keys.size()) return keys.back().position;
    const PositionKey& a = keys[end - 1];
    const PositionKey& b = keys[end];
    return math::Lerp(a.position, b.position, SegmentWeight(a, b, time));
}

SB_REGISTER_DATA_ASSET(AnimationClip);

} // namespace sb
