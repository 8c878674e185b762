// The renderer draws the UI, so the UI model never includes the renderer: what it needs of the
// cameras comes through IWorldView. A loop between the two folders would let a change on either
// side break the other's build and tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sb {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(STILLBLADE_TEST_DATA) / ".." / ".." / "src";

// Every line of the files under `folder` that includes a header from under `forbidden`.
std::string IncludesOf(const fs::path& folder, const std::string& forbidden) {
    std::string found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (line.rfind("#include", 0) == 0 && line.find("\"" + forbidden) != std::string::npos)
                found += entry.path().lexically_relative(kSource).string() + ":" + std::to_string(n) + ": " + line + "\n";
    }
    return found;
}

TEST(UiLayering, TheUiFolderIncludesNothingOfTheRenderer) {
    struct Case {
        const char* folder;
        const char* forbidden;
    };
    for (const Case& c : {Case{"platform/ui", "platform/render/"}}) {
        const fs::path folder = kSource / c.folder;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(IncludesOf(folder, c.forbidden), "") << c.folder << " includes " << c.forbidden;
    }
}

} // namespace
} // namespace sb
