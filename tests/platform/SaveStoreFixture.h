#pragma once
// The save store tests' fixture: a fresh folder per test and every log line captured.
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace sb::test {

namespace fs = std::filesystem;

inline std::string ErrorText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

// A fresh folder per test, removed afterwards, with every log line captured so the tests can
// count warnings and the test output stays quiet.
class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        root_ = fs::temp_directory_path() /
                ("stillblade-savetest-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++) + "-" + name);
        fs::remove_all(root_);
        fs::create_directories(root_);
        dir_ = root_ / "save";
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void WriteFile(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(dir_);
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    std::optional<std::string> ReadFile(const std::string& name) const
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }

    fs::path root_;
    fs::path dir_;
    LogCapture log_;
};

} // namespace sb::test
