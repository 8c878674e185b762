/*
 * Chooses where the mix goes and attaches up to two listeners to it: the WAV writer and a queue on
 * the SDL sound card. The constructor opens the file, installs the audio system, then adds the
 * taps; from there samples arrive through OnSamples. Finish detaches and closes the WAV while the
 * caller can still report a failure. Both taps live in Parts, so the destructor takes them off the
 * audio system before Parts is freed.
 */
#include "app/RunAudio.h"

#include "platform/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/QuietStderr.h"
#include "platform/audio/WavWriter.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace sb {

namespace {
#ifdef __EMSCRIPTEN__
// The page has no SDL: a run that keeps a copy of its sound renders it without playing it.
class SdlCopy final : public AudioTap {
public:
    bool Open(std::string& problem) {
        problem = "sound: the browser build does not play a run it writes to --audio-file";
        return false;
    }
    void OnSamples(std::span<const float>) override {}
};
#else
// Hands the loopback's samples to the sound card. The frame clock and the card's clock drift
// apart; a queue grown past a quarter of a second is dropped rather than heard ever later.
class SdlCopy final : public AudioTap {
public:
    bool Open(std::string& problem) {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            problem = "sound: no sound device could be opened; playing on without sound (the --audio-file copy is still written)";
            return false;
        }
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = AudioSystem::SampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        // A null callback selects SDL's queue mode, and allowing no format changes makes SDL
        // convert for the card, so OnSamples can count on 16-bit stereo.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device_ == 0) {
            problem = "sound: no sound device could be opened; playing on without sound (the --audio-file copy is still written)";
            return false;
        }
        pcm_.reserve(8192);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    ~SdlCopy() override {
        // Open may have stopped halfway, so each step is undone only if it was taken.
        if (device_) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void OnSamples(std::span<const float> stereo) override {
        if (!device_) return;
        // In bytes: a quarter second of frames, two channels each. A rate of 48000 would give
        // 12000 * 2 * 2 = 48000.
        constexpr Uint32 MaxQueued = AudioSystem::SampleRate / 4 * 2 * sizeof(int16_t);
        if (SDL_GetQueuedAudioSize(device_) > MaxQueued) SDL_ClearQueuedAudio(device_);
        if (pcm_.size() < stereo.size()) pcm_.resize(stereo.size());
        // Clamped before scaling, or a mix above full scale would not fit 16 bits: 1.5 gives
        // 32767, 0.5 gives 16384. The buffer only grows, so the length comes from the input.
        for (size_t i = 0; i < stereo.size(); ++i)
            pcm_[i] = static_cast<int16_t>(std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
        SDL_QueueAudio(device_, pcm_.data(), static_cast<Uint32>(stereo.size() * sizeof(int16_t)));
    }

private:
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::vector<int16_t> pcm_;
};
#endif
} // namespace

struct RunAudio::Parts {
    WavWriter wav;
    SdlCopy copy;
    bool copying = false;
};

RunAudio::RunAudio(const CommandLine& options, Engine& engine, bool window) : parts_(std::make_unique<Parts>()) {
    const bool file = !options.audioFile.empty();
    // Opened before the audio system is installed: a failure leaves the reason in error_ and
    // nothing else set up.
    if (file && !parts_->wav.Open(options.audioFile, error_)) return;
    const bool loopback = !window || file;
    AudioSystem& audio = AudioSystem::Install(engine, loopback ? AudioSystem::Output::Loopback : AudioSystem::Output::Device);
    if (!audio.Problem().empty()) std::cerr << "stillblade: " << audio.Problem() << "\n";
    if (file) audio.AddTap(parts_->wav);
    if (window && file) {
        std::string problem;
        if (parts_->copy.Open(problem)) {
            audio.AddTap(parts_->copy);
            parts_->copying = true;
        } else {
            std::cerr << "stillblade: " << problem << "\n";
        }
    }
}

bool RunAudio::Finish() {
    if (!parts_->wav.IsOpen()) return true;
    // Detached before closing, so no samples reach a closed file.
    if (AudioSystem* audio = AudioSystem::Current()) audio->RemoveTap(parts_->wav);
    if (parts_->wav.Close()) return true;
    std::cerr << "stillblade: --audio-file: the WAV file could not be completed\n";
    return false;
}

RunAudio::~RunAudio() {
    if (AudioSystem* audio = AudioSystem::Current()) {
        audio->RemoveTap(parts_->wav);
        audio->RemoveTap(parts_->copy);
    }
}

} // namespace sb
