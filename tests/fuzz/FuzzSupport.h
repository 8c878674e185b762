#pragma once
// What every harness needs: a scratch folder of its own, a quiet log, and a way to report a
// broken promise as a crash libFuzzer keeps the input of.
#include "platform/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace sb::fuzz {

namespace detail {
inline std::filesystem::path& ScratchRoot() {
    static std::filesystem::path root;
    return root;
}
inline void RemoveScratch() {
    std::error_code ec;
    if (!ScratchRoot().empty()) std::filesystem::remove_all(ScratchRoot(), ec);
}
} // namespace detail

// A fresh folder under $TMPDIR (else /tmp), made once per process and removed when it exits.
// Every file a harness writes lies below it.
inline const std::filesystem::path& ScratchDir(std::string_view harness) {
    std::filesystem::path& root = detail::ScratchRoot();
    if (!root.empty()) return root;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/stillblade-" + std::string(harness) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror(("cannot make a scratch folder " + pattern).c_str());
        std::abort();
    }
    root = pattern;
    std::atexit(detail::RemoveScratch);
    return root;
}

inline void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", file.c_str());
        std::abort();
    }
}

// Empties `dir` (keeping the folder), so no input sees what the one before left.
inline void ClearDir(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry.path(), ec);
}

// The loaders report every problem through the log; a fuzzer feeds them nothing but problems.
inline void SilenceLog() {
    Log::SetSink([](LogLevel, std::string_view) {});
}

// A promise of the code under test was broken: say which, and crash so libFuzzer keeps the input.
[[noreturn]] inline void Broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what.c_str());
    std::abort();
}

} // namespace sb::fuzz
