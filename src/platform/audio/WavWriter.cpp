/*
 * Streams stereo float samples to disk as 16-bit PCM behind a 44-byte header. Open writes that
 * header with a data size of zero, OnSamples appends converted blocks and counts their bytes, and
 * Close rewrites the header from the count. A failed write sets a flag that stops further samples
 * and makes Close return false.
 */
#include "platform/audio/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace sb {

namespace {
// Shifting stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// A WAV's sizes are 32-bit: past that the data is cut rather than the header lying.
constexpr uint64_t MaxDataBytes = 0xFFFFFFFFull - 36;
} // namespace

bool WavWriter::Open(const std::filesystem::path& path, std::string& error) {
    // Finishes a file that is still open, whose handle would otherwise be lost.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "--audio-file " + path.string() + ": cannot write: " + std::strerror(errno);
        return false;
    }
    bytes_ = 0;
    failed_ = false;
    pcm_.reserve(4096);
    WriteHeader(0);
    return true;
}

void WavWriter::WriteHeader(uint32_t dataBytes) {
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1); // PCM
    Put16(h + 22, Channels);
    Put32(h + 24, AudioSystem::SampleRate);
    Put32(h + 28, AudioSystem::SampleRate * Channels * BitsPerSample / 8);
    Put16(h + 32, Channels * BitsPerSample / 8);
    Put16(h + 34, BitsPerSample);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
    std::fseek(file_, 0, SEEK_SET);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
    std::fseek(file_, 0, SEEK_END);
}

void WavWriter::OnSamples(std::span<const float> stereo) {
    if (!file_ || failed_) return;
    if (pcm_.size() < stereo.size()) pcm_.resize(stereo.size());
    size_t count = stereo.size();
    // Room left, in samples, then rounded down so no stereo frame is split: with nothing written,
    // 4294967259 / 2 gives 2147483629, and the odd sample is dropped.
    const uint64_t room = (MaxDataBytes - bytes_) / sizeof(int16_t);
    count = static_cast<size_t>(std::min<uint64_t>(count, room - room % Channels));
    // Clamping before scaling makes loud samples saturate at ±32767 instead of wrapping.
    for (size_t i = 0; i < count; ++i)
        pcm_[i] = static_cast<int16_t>(std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
    // WAV is little-endian, as are the machines the game runs on.
    if (std::fwrite(pcm_.data(), sizeof(int16_t), count, file_) != count) failed_ = true;
    bytes_ += count * sizeof(int16_t);
}

bool WavWriter::Close() {
    if (!file_) return true;
    WriteHeader(static_cast<uint32_t>(bytes_));
    const bool ok = !failed_ && std::fflush(file_) == 0;
    // Runs even after an earlier error, so the handle is released either way.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
}

WavWriter::~WavWriter() { Close(); }

} // namespace sb
