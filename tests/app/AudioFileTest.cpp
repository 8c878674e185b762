// --audio-file from the real run of the game: the bot's battle, written as WAV from the loopback
// device on the frame clock, is heard and never clipped.
#include "app/CommandLine.h"
#include "app/GameApp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sb {
namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 | uint32_t(uint8_t(p[3])) << 24;
}

int RunWith(std::vector<std::string> args) {
    std::string error;
    auto cl = CommandLine::Parse(args, error);
    EXPECT_TRUE(cl) << error;
    return cl ? RunGame(*cl) : -1;
}

TEST(AudioFileTest, TheBotsBattleIsHeardAndItsLoudestSecondIsNotClipped) {
    // Its own folder: suites running side by side (release and sanitizer builds) share the temp dir.
    const fs::path dir = fs::path(testing::TempDir()) / ("sb-audio-file-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string a = (dir / "a.wav").string();
    ASSERT_EQ(RunWith({"--headless", "--autoplay", "--frames", "3600", "--save-dir", (dir / "s1").string(), "--audio-file", a}), 0);
    const std::vector<char> wa = Bytes(a);
    // Byte-identical replays are checked across processes (e2e.audio_file_repeats): within one
    // process the dead ragdolls' contacts, which only sound, not the traced simulation, come in
    // another order from run to run.

    // The header: PCM, stereo, 48 kHz, 16-bit, and sizes that match the file.
    ASSERT_GT(wa.size(), 44u);
    EXPECT_EQ(std::memcmp(wa.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wa.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(wa.data() + 24), 48000u);
    EXPECT_EQ(uint8_t(wa[22]), 2);
    EXPECT_EQ(uint8_t(wa[34]), 16);
    EXPECT_EQ(Le32(wa.data() + 40), wa.size() - 44);
    EXPECT_EQ(Le32(wa.data() + 4), wa.size() - 8);
    const size_t frames = (wa.size() - 44) / 4;
    EXPECT_EQ(frames, 3600u * 800) << "60 s on the frame clock";

    std::vector<int16_t> pcm((wa.size() - 44) / 2);
    std::memcpy(pcm.data(), wa.data() + 44, pcm.size() * 2);
    double sum = 0, loudest = -1;
    size_t loudestSecond = 0;
    for (size_t s = 0; s * 96000 < pcm.size(); ++s) {
        double sec = 0;
        for (size_t i = s * 96000; i < std::min(pcm.size(), (s + 1) * 96000); ++i) sec += double(pcm[i]) * pcm[i];
        sum += sec;
        if (sec > loudest) loudest = sec, loudestSecond = s;
    }
    const double rmsDb = 20 * std::log10(std::sqrt(sum / double(pcm.size())) / 32768.0);
    EXPECT_GT(rmsDb, -40) << "the battle is heard";
    int peak = 0;
    for (size_t i = loudestSecond * 96000; i < std::min(pcm.size(), (loudestSecond + 1) * 96000); ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    EXPECT_LT(peak, 32767) << "the loudest second is not clipped";
    fs::remove_all(dir);
}

} // namespace
} // namespace sb
