#include "platform/audio/AudioSystem.h"

#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/MusicBed.h"
#include "platform/audio/QuietStderr.h"
#include "platform/input/Keyboard.h"
#include "platform/render/Camera.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif
#if __has_include(<AL/efx.h>)
#include <AL/efx.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace sb {

namespace {
AudioSystem* gAudio = nullptr;

// Loopback output is rendered in blocks this long (frames), into one kept buffer.
constexpr uint64_t Block = 1024;

using SteadyClock = std::chrono::steady_clock;
double Since(SteadyClock::time_point t) { return std::chrono::duration<double>(SteadyClock::now() - t).count(); }

// The engine is left-handed (+z forward) and OpenAL right-handed: mirroring z keeps left and
// right where the camera sees them.
void ToAl(Vec3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// Clamping comes before scaling, so a sample of 1.5 becomes 32767 instead of overflowing 16 bits;
// 0.5 becomes 16384.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return pcm;
}
} // namespace

// The OpenAL Soft entry points that are extensions, found at run time: where a platform's OpenAL
// lacks one (a web build's own OpenAL has no loopback), the feature is simply not there.
struct AudioSystem::Al {
#ifdef ALC_SOFT_loopback
    LPALCLOOPBACKOPENDEVICESOFT loopbackOpen = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
#endif
#ifdef AL_LOWPASS_GAINHF
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;
#endif
    // Set once the low-pass filter has been created without an error; ApplyMusic leaves the filter
    // alone until then.
    bool efx = false;
};

struct AudioSystem::ClipBuffer {
    ALuint buffer = 0;
    uint64_t frames = 0;     // its length in samples
    // Far enough in the past that the first play passes the interval check and finds its slot
    // free.
    double lastStart = -1e9; // audio seconds of the latest play
    double nextSlot = -1e9;  // the earliest start a staggered play may take
};

struct AudioSystem::Voice {
    ALuint source = 0;
    uint32_t generation = 1;
    uint64_t serial = 0; // order of starts: the lowest is the oldest
    const SoundClip* clip = nullptr;
    bool busy = false;
    bool pending = false; // waits for startFrame (a staggered play)
    bool scaled = false;
    bool looping = false;
    bool world = true; // holds while paused (every group but Ui)
    bool held = false; // paused by the pause, to go on where it was
    AudioGroup group = AudioGroup::Effects;
    float gain = 1;
    float pitch = 1;
    uint64_t startFrame = 0;
    double left = 0; // loopback: source samples still to play, counted on the frame clock
};

AudioSystem::AudioSystem(Output output) : output_(output), al_(std::make_unique<Al>()),
                                           defaults_(std::make_unique<AudioSettings>()) {
    gAudio = this;
    settings_ = defaults_.get();
    // Two floats per frame, as the loopback output is interleaved stereo.
    scratch_.resize(Block * 2);
    taps_.reserve(4);
    if (output == Output::Loopback) OpenLoopback();
    else OpenDevice();
    // A failed open leaves context_ null and its reason in problem_; settings_ already points at
    // the defaults, so Settings() still works.
    if (!context_) return;
    Configure(nullptr);
}

AudioSystem::~AudioSystem() {
    if (gAudio == this) gAudio = nullptr;
    if (!context_) return;
    // The deletions below act on the current context, so this one is made current first. Sources
    // go before buffers, because OpenAL refuses to delete a buffer that a source still uses.
    alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
    if (musicSource_) {
        alSourceStop(musicSource_);
        alDeleteSources(1, &musicSource_);
    }
#ifdef AL_LOWPASS_GAINHF
    if (musicFilter_ && al_->deleteFilters) al_->deleteFilters(1, &musicFilter_);
#endif
    DestroyPool();
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    for (auto& [bed, buffer] : musicBuffers_) alDeleteBuffers(1, &buffer);
    // A context must not be current when it is destroyed, and the device can close only after its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

AudioSystem* AudioSystem::Current() { return gAudio; }

AudioSystem& AudioSystem::Install(Engine& engine, Output output) {
    // With a system already in place, `output` is ignored and the existing one is returned.
    if (gAudio) return *gAudio;
    return engine.AddSystem<AudioSystem>(output);
}

void AudioSystem::OpenLoopback() {
#ifdef ALC_SOFT_loopback
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        problem_ = "sound: this OpenAL has no loopback device; playing on without sound";
        return;
    }
    al_->loopbackOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    al_->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = al_->loopbackOpen ? al_->loopbackOpen(nullptr) : nullptr;
    if (!device || !al_->render) {
        problem_ = "sound: the loopback device could not be opened; playing on without sound";
        if (device) alcCloseDevice(device);
        return;
    }
    // Float output, so a test can see a peak above full scale; no HRTF; the limiter on, so a pile
    // of blasts bends under full scale instead of clipping.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, SampleRate,
#ifdef ALC_HRTF_SOFT
                            ALC_HRTF_SOFT, ALC_FALSE,
#endif
#ifdef ALC_OUTPUT_LIMITER_SOFT
                            ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE,
#endif
                            0};
    ALCcontext* context = alcCreateContext(device, attrs);
    if (!context || !alcMakeContextCurrent(context)) {
        problem_ = "sound: the loopback device refused 48 kHz stereo; playing on without sound";
        // The context goes first: a device that still has one does not close. device_ and context_
        // are set only on success, so a failure leaves both null.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return;
    }
    device_ = device;
    context_ = context;
#else
    problem_ = "sound: this OpenAL has no loopback device; playing on without sound";
#endif
}

void AudioSystem::OpenDevice() {
    ALCdevice* device = nullptr;
    {
        // The inner braces end this object's life right after the open, so it covers that one
        // call.
        QuietStderr quiet;
        device = alcOpenDevice(nullptr);
    }
    if (!device) {
        problem_ = "sound: no sound device could be opened; playing on without sound";
        return;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        problem_ = "sound: the sound device refused a context; playing on without sound";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return;
    }
    device_ = device;
    context_ = context;
}

void AudioSystem::Configure(const AudioSettings* settings) {
    settings_ = settings ? settings : defaults_.get();
    const AudioSettings& s = *settings_;
    master_ = s.masterVolume;
    volumes_ = {s.effectsVolume, s.musicVolume, s.uiVolume};
    if (!context_) return;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    if (voices_.size() != static_cast<size_t>(s.voices)) {
        DestroyPool();
        CreatePool(s.voices);
    }
    ALCdevice* device = static_cast<ALCdevice*>(device_);
#ifdef AL_LOWPASS_GAINHF
    if (!musicFilter_ && alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        al_->genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        al_->deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        al_->filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        al_->filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        if (al_->genFilters && al_->deleteFilters && al_->filteri && al_->filterf) {
            al_->genFilters(1, &musicFilter_);
            al_->filteri(musicFilter_, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            al_->efx = alGetError() == AL_NO_ERROR;
        }
    }
#else
    (void)device;
#endif
    if (!musicSource_) {
        alGenSources(1, &musicSource_);
        alSourcei(musicSource_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(musicSource_, AL_LOOPING, AL_TRUE);
    }
    for (const Voice& v : voices_) {
        alSourcef(v.source, AL_REFERENCE_DISTANCE, s.referenceDistance);
        alSourcef(v.source, AL_MAX_DISTANCE, s.maxDistance);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, s.rolloffFactor);
        if (v.busy) ApplyGain(v);
    }
    ApplyListenerGain();
    ApplyMusic();
}

const AudioSettings& AudioSystem::Settings() const { return *settings_; }

void AudioSystem::CreatePool(int count) {
    voices_.resize(static_cast<size_t>(count));
    for (Voice& v : voices_) {
        alGenSources(1, &v.source);
        // OpenAL may run out of sources before `count` is reached. The failed entries are dropped
        // below, so the pool may be smaller than the settings ask for, and VoiceCount tells the
        // real size.
        if (alGetError() != AL_NO_ERROR) {
            v.source = 0;
            continue;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return v.source == 0; });
}

void AudioSystem::DestroyPool() {
    for (Voice& v : voices_) {
        alSourceStop(v.source);
        // Detaching the buffer frees it for deletion later on.
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
    }
    voices_.clear();
    pending_ = 0;
}

// Renders a clip on first use and keeps the result under the clip's address. The clip must
// therefore stay where it is, and changes made to it after that first call are not heard. Null
// means there is no context or OpenAL refused the buffer; a refusal is not cached, so the next
// call tries again.
AudioSystem::ClipBuffer* AudioSystem::BufferFor(const SoundClip& clip) {
    if (!context_) return nullptr;
    if (auto it = buffers_.find(&clip); it != buffers_.end()) return &it->second;
    std::vector<float> samples;
    clip.Render(samples);
    const std::vector<int16_t> pcm = ToPcm16(samples);
    ClipBuffer b;
    b.frames = pcm.size();
    alGenBuffers(1, &b.buffer);
    alBufferData(b.buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), SampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b.buffer);
        return nullptr;
    }
    return &buffers_.emplace(&clip, b).first->second;
}

void AudioSystem::Prepare(const SoundClip& clip) { BufferFor(clip); }

// A handle is good while its slot is busy with the same generation. If slot 3 is released at
// generation 5 it moves on to 6, so an old handle {3, 5} yields null even when the slot plays
// something new.
AudioSystem::Voice* AudioSystem::Get(AudioVoice v) {
    if (!v || v.index >= voices_.size()) return nullptr;
    Voice& voice = voices_[v.index];
    return voice.busy && voice.generation == v.generation ? &voice : nullptr;
}

const AudioSystem::Voice* AudioSystem::Get(AudioVoice v) const {
    return const_cast<AudioSystem*>(this)->Get(v);
}

// Picks the first free voice, else the one-shot that started first, else the oldest loop. With
// loops at serials 1 and 2 and one-shots at 5 and 4, the one-shot at 4 gives way. The pool must
// not be empty, which Play checks beforehand. The voice comes back idle, and the caller marks it
// busy.
AudioSystem::Voice& AudioSystem::TakeVoice() {
    Voice* oldest = nullptr;
    for (Voice& v : voices_) {
        if (!v.busy) return v;
        // Held sounds (the aim tone) belong to someone; a one-shot has said what it had to.
        if (!v.looping && (!oldest || v.serial < oldest->serial)) oldest = &v;
    }
    if (!oldest) oldest = &*std::min_element(voices_.begin(), voices_.end(),
                                             [](const Voice& a, const Voice& b) { return a.serial < b.serial; });
    ++stolen_;
    Release(*oldest);
    return *oldest;
}

void AudioSystem::Release(Voice& v) {
    if (!v.busy) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    if (v.pending) --pending_;
    v.busy = false;
    v.pending = false;
    v.held = false;
    v.clip = nullptr;
    ++v.generation;
}

double AudioSystem::Now() const {
    if (output_ == Output::Loopback) return static_cast<double>(rendered_) / SampleRate;
    // The world's real time stands still while paused; the mix's clock goes on by the UI's time.
    const Engine* engine = Engine::CurrentOrNull();
    const double real = engine ? const_cast<Engine*>(engine)->TimeData().realTime : 0.0;
    return real + pausedSeconds_ + (worldPaused_ ? pauseSeconds_ : 0.0);
}

// A world sound played during a pause is played at the pause's start, and so, once the pause's
// span is taken out, at the world's next frame.
double AudioSystem::NowFor(bool world) const { return world && worldPaused_ ? pauseStart_ : Now(); }

void AudioSystem::FollowPause() {
    Engine* engine = Engine::CurrentOrNull();
    const bool paused = engine && engine->TimeData().paused;
    if (paused == worldPaused_) return;
    if (paused) BeginPause();
    else EndPause();
}

void AudioSystem::BeginPause() {
    worldPaused_ = true;
    pauseStart_ = Now();
    pauseStartFrame_ = rendered_;
    pauseSeconds_ = 0;
    for (Voice& v : voices_) {
        if (!v.busy || !v.world || v.pending) continue;
        alSourcePause(v.source);
        v.held = true;
    }
}

void AudioSystem::EndPause() {
    // The span the world stood still, on the mix's clock: its waiting plays and the clips' timing
    // (stagger, minInterval) move on by it, so they keep the places the world gave them.
    const uint64_t frames = output_ == Output::Loopback
                                ? rendered_ - pauseStartFrame_
                                : static_cast<uint64_t>(std::llround(pauseSeconds_ * SampleRate));
    const double seconds = output_ == Output::Loopback ? static_cast<double>(frames) / SampleRate : pauseSeconds_;
    worldPaused_ = false;
    pausedFrames_ += output_ == Output::Loopback ? frames : 0;
    pausedSeconds_ += output_ == Output::Loopback ? 0.0 : pauseSeconds_;
    pauseSeconds_ = 0;
    for (Voice& v : voices_) {
        if (!v.busy || !v.world) continue;
        if (v.pending) v.startFrame += frames;
        if (v.held) {
            v.held = false;
            alSourcePlay(v.source); // a paused source goes on from where it was
        }
    }
    for (auto& [clip, b] : buffers_) {
        if (clip->group == AudioGroup::Ui) continue;
        b.lastStart += seconds;
        b.nextSlot += seconds;
    }
}

void AudioSystem::EaseDuck(float seconds, bool in) {
    const float fade = settings_->pauseFadeSeconds;
    const float step = fade > 0 ? seconds / fade : 1.0f;
    const float duck = std::clamp(in ? duck_ + step : duck_ - step, 0.0f, 1.0f);
    if (duck == duck_) return;
    duck_ = duck;
    ApplyMusic();
}

// Muted, or without the focus, nothing is heard; else the master volume.
void AudioSystem::ApplyListenerGain() { alListenerf(AL_GAIN, muted_ || unfocused_ ? 0.0f : master_); }

void AudioSystem::ApplyFocus() {
    const bool unfocused = !Keyboard::HasFocus();
    if (unfocused == unfocused_) return;
    unfocused_ = unfocused;
    ApplyListenerGain();
}

AudioVoice AudioSystem::Play(const SoundClip& clip, const PlayOptions& options) {
    if (!context_ || voices_.empty()) return {};
    ClipBuffer* buffer = BufferFor(clip);
    if (!buffer) return {};
    FollowPause();
    const bool world = clip.group != AudioGroup::Ui;
    const double now = NowFor(world);
    if (clip.minInterval > 0 && now - buffer->lastStart < clip.minInterval) return {};
    double start = now;
    if (clip.stagger > 0) {
        start = std::max(now, buffer->nextSlot);
        buffer->nextSlot = start + clip.stagger;
    }
    buffer->lastStart = start;

    Voice& v = TakeVoice();
    const uint32_t index = static_cast<uint32_t>(&v - voices_.data());
    v.busy = true;
    v.clip = &clip;
    v.serial = ++serial_;
    v.looping = clip.loop;
    v.group = clip.group;
    v.world = world;
    v.held = false;
    v.scaled = clip.timeScaled && clip.group != AudioGroup::Ui;
    v.gain = options.gain;
    v.pitch = options.pitch;
    v.left = static_cast<double>(buffer->frames);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer->buffer));
    alSourcei(v.source, AL_LOOPING, clip.loop ? AL_TRUE : AL_FALSE);
    if (clip.spatial && clip.group != AudioGroup::Ui) {
        float p[3];
        ToAl(options.position, p);
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(v.source, AL_POSITION, p);
    } else {
        const float zero[3] = {0, 0, 0};
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(v.source, AL_POSITION, zero);
    }
    ApplyGain(v);
    ApplyPitch(v);
    const uint64_t startFrame = static_cast<uint64_t>(std::llround(start * SampleRate));
    if (world && worldPaused_) {
        v.pending = true; // waits for the world's next frame
        v.startFrame = startFrame;
        ++pending_;
    } else if (output_ == Output::Loopback && startFrame > rendered_) {
        v.pending = true;
        v.startFrame = startFrame;
        ++pending_;
    } else if (output_ == Output::Device && start > now) {
        v.pending = true;
        v.startFrame = startFrame;
        ++pending_;
    } else {
        alSourcePlay(v.source);
    }
    return AudioVoice{index, v.generation};
}

void AudioSystem::Stop(AudioVoice voice) {
    if (Voice* v = Get(voice)) Release(*v);
}

bool AudioSystem::IsPlaying(AudioVoice voice) const { return Get(voice) != nullptr; }

// Stores the play's own pitch and lets ApplyPitch combine it with the slow-motion pitch, so
// neither overwrites the other. A stale handle is ignored.
void AudioSystem::SetPitch(AudioVoice voice, float pitch) {
    if (Voice* v = Get(voice)) {
        v->pitch = pitch;
        ApplyPitch(*v);
    }
}

void AudioSystem::SetGain(AudioVoice voice, float gain) {
    if (Voice* v = Get(voice)) {
        v->gain = gain;
        ApplyGain(*v);
    }
}

// The master volume is left out because it sits on the listener, and counting it here would apply
// it twice. OpenAL rejects a negative gain, hence the floor at 0.
void AudioSystem::ApplyGain(const Voice& v) const {
    alSourcef(v.source, AL_GAIN, std::max(0.0f, v.gain * volumes_[static_cast<size_t>(v.group)]));
}

// The pitch OpenAL is given, and also the rate at which RenderFrames counts `left` down; the two
// must agree or loopback voices would end early or late. A scaled play at 1.2 while worldPitch_ is
// 0.5 gives 0.6.
float AudioSystem::EffectivePitch(const Voice& v) const {
    // OpenAL Soft takes pitches up to 255 times; a sane play never comes near.
    return std::clamp(v.pitch * (v.scaled ? worldPitch_ : 1.0f), 0.01f, 16.0f);
}

void AudioSystem::ApplyPitch(const Voice& v) const { alSourcef(v.source, AL_PITCH, EffectivePitch(v)); }

// Switches the music; null stops it. Asking for the bed that is already playing changes nothing,
// so it does not jump back to its start. A bed is rendered inside its first call and its buffer is
// kept under the bed's address.
void AudioSystem::PlayMusic(const MusicBed* bed) {
    if (!context_ || !musicSource_) return;
    if (bed == music_ && MusicPlaying()) return;
    alSourceStop(musicSource_);
    alSourcei(musicSource_, AL_BUFFER, 0);
    music_ = bed;
    if (!bed) return;
    auto it = musicBuffers_.find(bed);
    if (it == musicBuffers_.end()) {
        std::vector<float> samples;
        bed->Render(samples);
        const std::vector<int16_t> pcm = ToPcm16(samples);
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        // The samples hold both channels interleaved, so pcm.size() already counts left and right.
        alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), SampleRate);
        it = musicBuffers_.emplace(bed, buffer).first;
    }
    alSourcei(musicSource_, AL_BUFFER, static_cast<ALint>(it->second));
    ApplyMusic();
    alSourcePlay(musicSource_);
}

bool AudioSystem::MusicPlaying() const {
    if (!context_ || !musicSource_ || !music_) return false;
    ALint state = 0;
    alGetSourcei(musicSource_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void AudioSystem::ApplyMusic() {
    if (!context_ || !musicSource_) return;
    const AudioSettings& s = *settings_;
    const float duckGain = 1 + (s.pausedMusicGain - 1) * duck_;
    const float duckHigh = 1 + (s.pausedMusicHighGain - 1) * duck_;
    alSourcef(musicSource_, AL_GAIN, volumes_[static_cast<size_t>(AudioGroup::Music)] * musicGain_ * duckGain);
#ifdef AL_LOWPASS_GAINHF
    if (al_->efx) {
        al_->filterf(musicFilter_, AL_LOWPASS_GAIN, 1.0f);
        al_->filterf(musicFilter_, AL_LOWPASS_GAINHF, std::clamp(musicHighGain_ * duckHigh, 0.0f, 1.0f));
        // A filter is copied into the source when attached: changes reach it by attaching again.
        alSourcei(musicSource_, AL_DIRECT_FILTER, static_cast<ALint>(musicFilter_));
    }
#endif
}

void AudioSystem::SetVolume(AudioGroup group, float volume) {
    // Stored even without a context, so the value is kept although nothing can be heard.
    volumes_[static_cast<size_t>(group)] = std::clamp(volume, 0.0f, 1.0f);
    if (!context_) return;
    for (const Voice& v : voices_)
        if (v.busy) ApplyGain(v);
    ApplyMusic();
}

void AudioSystem::SetMasterVolume(float volume) {
    master_ = std::clamp(volume, 0.0f, 1.0f);
    if (context_) ApplyListenerGain();
}

void AudioSystem::SetMuted(bool muted) {
    muted_ = muted;
    if (context_) ApplyListenerGain();
}

// Adds a tap once, however often it is passed. Its address is kept, so a tap must be removed
// before it is destroyed.
void AudioSystem::AddTap(AudioTap& tap) {
    if (std::find(taps_.begin(), taps_.end(), &tap) == taps_.end()) taps_.push_back(&tap);
}

void AudioSystem::RemoveTap(AudioTap& tap) { std::erase(taps_, &tap); }

size_t AudioSystem::VoiceCount() const { return voices_.size(); }

size_t AudioSystem::BusyVoices() const {
    return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.busy; }));
}

// Turns the time scale into the pitch of world sounds and the level and highs of the music. With
// the default settings a scale of 0.55 gives slow = 0.45 / 0.9 = 0.5, so pitch 0.55, gain 0.8 and
// highs 0.55. At 0.1 the pitch rests on its floor of 0.5, with gain 0.6 and highs 0.1. Scales
// above 1 count as normal speed.
void AudioSystem::ApplySlowMotion(float timeScale) {
    const AudioSettings& s = *settings_;
    const float scale = std::isfinite(timeScale) ? timeScale : 1.0f;
    const float pitch = scale >= 1 ? 1.0f : std::max(scale, s.pitchFloor);
    // 0 at normal speed, 1 once time is as slow as the settings' full slow motion.
    const float slow = std::clamp((1 - scale) / (1 - s.fullSlowTimeScale), 0.0f, 1.0f);
    const float gain = 1 + (s.musicSlowGain - 1) * slow;
    const float high = 1 + (s.musicSlowHighGain - 1) * slow;
    // Voices are touched only when the value changes; a play started later picks up worldPitch_ in
    // ApplyPitch.
    if (pitch != worldPitch_) {
        worldPitch_ = pitch;
        for (const Voice& v : voices_)
            if (v.busy && v.scaled) ApplyPitch(v);
    }
    if (gain != musicGain_ || high != musicHighGain_) {
        musicGain_ = gain;
        musicHighGain_ = high;
        ApplyMusic();
    }
}

void AudioSystem::ApplyListener() {
    Camera* camera = Camera::Main();
    // Without a main camera the listener stays where it was last put.
    if (!camera) return;
    const Transform& t = camera->GetTransform();
    float position[3], orientation[6];
    ToAl(t.Position(), position);
    // OpenAL expects the forward and up vectors one after the other in a single array of six.
    ToAl(t.Forward(), orientation);
    ToAl(t.Up(), orientation + 3);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioSystem::StartDue(uint64_t untilFrame) {
    if (pending_ == 0) return;
    for (Voice& v : voices_) {
        if (!v.pending || v.startFrame > untilFrame || (v.world && worldPaused_)) continue;
        v.pending = false;
        --pending_;
        alSourcePlay(v.source);
    }
}

void AudioSystem::RenderFrames(uint64_t frames) {
#ifdef ALC_SOFT_loopback
    ALCdevice* device = static_cast<ALCdevice*>(device_);
    while (frames > 0) {
        uint64_t n = std::min(frames, Block);
        // A staggered play starts on its own sample: render up to it, start it, go on.
        if (pending_ > 0) {
            uint64_t next = std::numeric_limits<uint64_t>::max();
            for (const Voice& v : voices_)
                if (v.pending && !(v.world && worldPaused_)) next = std::min(next, v.startFrame);
            if (next <= rendered_) {
                StartDue(rendered_);
                continue;
            }
            n = std::min(n, next - rendered_);
        }
        const SteadyClock::time_point mixStart = SteadyClock::now();
        al_->render(device, scratch_.data(), static_cast<ALCsizei>(n));
        mixSeconds_ += Since(mixStart);
        for (Voice& v : voices_)
            if (v.busy && !v.pending && !v.looping && !v.held) v.left -= static_cast<double>(n) * EffectivePitch(v);
        rendered_ += n;
        frames -= n;
        const std::span<const float> block(scratch_.data(), static_cast<size_t>(n * 2));
        for (AudioTap* tap : taps_) tap->OnSamples(block);
    }
#else
    (void)frames;
#endif
}

void AudioSystem::ReleaseEnded() {
    // Plays that ended give their voices back. On the loopback device the end is counted on the
    // frame clock rather than asked of OpenAL Soft, whose source states change as its mixer and
    // event thread get to them: which voice is free, and so which play a full pool steals, must
    // not depend on a thread's timing.
    for (Voice& v : voices_) {
        if (!v.busy || v.pending || v.looping) continue;
        if (output_ == Output::Loopback) {
            if (v.left <= 0) Release(v);
            continue;
        }
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) Release(v);
    }
}

void AudioSystem::AfterUpdates(float /*frameTime*/, float realFrameTime) {
    if (!context_) return;
    const SteadyClock::time_point start = SteadyClock::now();
    const double mixBefore = mixSeconds_;
    alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
    FollowPause();
    ApplyFocus();
    ApplySlowMotion(Time::TimeScale());
    EaseDuck(realFrameTime, false);
    ApplyListener();
    ReleaseEnded();
    // In step with the engine's real time, whatever the frame's length: a run on the headless
    // clock always renders the same number of samples, and the samples of the pauses before come
    // on top, whole, so the world's frames keep their sample boundaries.
    const double realTime = Time::RealTimeSinceStartup();
    CatchUp(static_cast<uint64_t>(std::max(0.0, std::floor(realTime * SampleRate + 1e-6))) + pausedFrames_);
    updateSeconds_ += Since(start) - (mixSeconds_ - mixBefore);
}

// The loopback renders up to the sample the frame ends on; a device starts the sounds now due.
void AudioSystem::CatchUp(uint64_t loopbackDue) {
    if (output_ == Output::Loopback) {
        if (loopbackDue > rendered_) RenderFrames(loopbackDue - rendered_);
    } else if (pending_ > 0) {
        StartDue(static_cast<uint64_t>(std::llround(Now() * SampleRate)));
    }
}

// A paused frame: the world's sounds hold (FollowPause), the music ducks, and the UI's sounds are
// mixed on the UI's time, so the pause screen's clicks are heard when pressed.
void AudioSystem::WhilePaused(float uiFrameTime) {
    if (!context_) return;
    const SteadyClock::time_point start = SteadyClock::now();
    const double mixBefore = mixSeconds_;
    alcMakeContextCurrent(static_cast<ALCcontext*>(context_));
    FollowPause();
    ApplyFocus();
    pauseSeconds_ += uiFrameTime;
    EaseDuck(uiFrameTime, true);
    ReleaseEnded();
    CatchUp(pauseStartFrame_ + static_cast<uint64_t>(std::floor(pauseSeconds_ * SampleRate + 1e-6)));
    updateSeconds_ += Since(start) - (mixSeconds_ - mixBefore);
}

} // namespace sb
