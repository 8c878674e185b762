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
    // The window's frames on the headless clock (1/60 s each, unpaced): a windowed run, its
    // pictures and the bot's moves then repeat frame for frame, as a headless run does.
    bool fixedClock = false;
    std::optional<long long> frames; // stop after this many frames
    std::filesystem::path saveDir;   // empty: the default save folder
    std::filesystem::path assetsDir; // empty: the built-in assets
    std::filesystem::path screenshot; // empty: none; else the last frame goes there as PNG
    std::string videoDriver;          // empty: SDL's choice; "offscreen" needs no display
    // A scene opened next to the persistent first scene, by name, for practice (TestArena): the
    // game's own start-up (main menu, menu scene) stays off. Empty: the game starts at its menu.
    std::string scene;
    // The game's tools (see docs/architecture.md, "Command-line tools"). Empty: off.
    std::filesystem::path levels;   // a level pack folder that replaces the built-in level list
    std::filesystem::path record;   // pointer input per frame goes there
    std::filesystem::path replay;   // pointer input per frame comes from there (headless only)
    std::filesystem::path trace;    // one JSON line of observable state per frame goes there
    std::filesystem::path audioFile; // the run's mixed sound goes there as WAV (48 kHz stereo 16-bit)
    std::filesystem::path validate; // check this assets folder or level pack, report, exit
    // With `validate` a level pack: the bot then plays each of its levels `attempts` times, one
    // seed each, and reports how each went (--validate DIR --play, or --playtest DIR).
    bool play = false;
    std::optional<int> attempts;
    static constexpr int MaxAttempts = 100;

    // Parses argv; on a mistake returns nullopt and sets `error` to one line for the user.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
    static std::string Usage();
};

} // namespace sb
