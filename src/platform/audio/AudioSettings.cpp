/*
 * Exposes the mix's tunable fields to the reflection visitor, then checks the ranges that the
 * audio system's arithmetic relies on. The checks follow all the fields because one of them
 * compares two distances. A NaN fails every range here, since each test is a comparison that must
 * hold.
 */
#include "platform/audio/AudioSettings.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void AudioSettings::Reflect(Fields& f) {
    f("pitchFloor", pitchFloor);
    f("fullSlowTimeScale", fullSlowTimeScale);
    f("musicSlowGain", musicSlowGain);
    f("musicSlowHighGain", musicSlowHighGain);
    f("pausedMusicGain", pausedMusicGain);
    f("pausedMusicHighGain", pausedMusicHighGain);
    f("pauseFadeSeconds", pauseFadeSeconds);
    f("referenceDistance", referenceDistance);
    f("maxDistance", maxDistance);
    f("rolloffFactor", rolloffFactor);
    f("voices", voices);
    f("masterVolume", masterVolume);
    f("effectsVolume", effectsVolume);
    f("musicVolume", musicVolume);
    f("uiVolume", uiVolume);
    f("music", music);
    auto unit = [](float v) { return v >= 0 && v <= 1; };
    f.Require(pitchFloor >= 0.05f && pitchFloor <= 1, "pitchFloor", "must be from 0.05 to 1");
    // Slow motion divides by 1 - fullSlowTimeScale, so 1 itself is excluded. With the defaults, a
    // time scale of 0.55 gives 0.45 / 0.9 = 0.5 of the treatment and a music gain of 0.8.
    f.Require(fullSlowTimeScale >= 0 && fullSlowTimeScale < 1, "fullSlowTimeScale", "must be from 0 to below 1");
    f.Require(unit(musicSlowGain), "musicSlowGain", "must be from 0 to 1");
    f.Require(unit(musicSlowHighGain), "musicSlowHighGain", "must be from 0 to 1");
    f.Require(unit(pausedMusicGain), "pausedMusicGain", "must be from 0 to 1");
    f.Require(unit(pausedMusicHighGain), "pausedMusicHighGain", "must be from 0 to 1");
    // At 0 the duck completes in a single frame.
    f.Require(pauseFadeSeconds >= 0 && pauseFadeSeconds <= 5, "pauseFadeSeconds", "must be from 0 to 5");
    f.Require(referenceDistance > 0 && referenceDistance <= 1000, "referenceDistance", "must be more than 0 and at most 1000");
    // Distance is clamped between the two: with the defaults, a sound 80 or more away plays at 25
    // / (25 + 0.5 * 55), about 0.48 of its gain.
    f.Require(maxDistance >= referenceDistance && maxDistance <= 10000, "maxDistance",
              "must be at least referenceDistance and at most 10000");
    f.Require(rolloffFactor >= 0 && rolloffFactor <= 10, "rolloffFactor", "must be from 0 to 10");
    f.Require(voices >= 4 && voices <= 200, "voices", "must be from 4 to 200");
    f.Require(unit(masterVolume), "masterVolume", "must be from 0 to 1");
    f.Require(unit(effectsVolume), "effectsVolume", "must be from 0 to 1");
    f.Require(unit(musicVolume), "musicVolume", "must be from 0 to 1");
    f.Require(unit(uiVolume), "uiVolume", "must be from 0 to 1");
}

SB_REGISTER_DATA_ASSET(AudioSettings);

} // namespace sb
