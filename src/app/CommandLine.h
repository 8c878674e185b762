#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sb {

struct CommandLine {
    bool headless = false;
    bool help = false;
    bool autoplay = false; // the built-in bot plays, through the pointer
    std::optional<long long> frames; // stop after this many frames
    std::filesystem::path saveDir;   // empty: the default save folder
    std::filesystem::path assetsDir; // empty: the built-in assets
    std::filesystem::path screenshot; // empty: none; else the last frame goes there as PNG
    std::string videoDriver;          // empty: SDL's choice; "offscreen" needs no display
    // A scene opened next to the persistent first scene, by name, for practice (TestArena): the
    // game's own start-up (main menu, menu scene) stays off. Empty: the game starts at its menu.
    std::string scene;

    // Parses argv; on a mistake returns nullopt and sets `error` to one line for the user.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();
};

} // namespace sb
