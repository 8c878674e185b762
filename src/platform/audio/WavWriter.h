#pragma once
#include "platform/audio/AudioSystem.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace sb {

// Writes the mix as it is rendered to a WAV file: 48 kHz, stereo, 16-bit PCM. The header's sizes
// are written at Close (and by the destructor), so a run cut short still leaves a file whose
// header says what the data holds as of the last Close.
class WavWriter final : public AudioTap {
public:
    static constexpr int Channels = 2;
    static constexpr int BitsPerSample = 16;

    // Opens (truncates) the file; false with `error` set to one line when it cannot.
    bool Open(const std::filesystem::path& path, std::string& error);
    void OnSamples(std::span<const float> stereo) override;
    // Finishes the header; false when the file could not be completed.
    bool Close();
    ~WavWriter() override;

    bool IsOpen() const { return file_ != nullptr; }
    uint64_t FramesWritten() const { return bytes_ / (Channels * BitsPerSample / 8); }

private:
    void WriteHeader(uint32_t dataBytes);
    std::FILE* file_ = nullptr;
    uint64_t bytes_ = 0;
    bool failed_ = false;
    std::vector<int16_t> pcm_; // kept: writing a block allocates nothing
};

} // namespace sb
