#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace sb {

class Engine;

// A level pack: a folder of level template files (*.json, each one level entity like
// templates/levels/Level01) that replaces the built-in level list for one run.
//
// The folder is mounted in the asset loader as "pack", so its files are the assets
// "pack/<name>" and they reach the built-in templates by their usual paths; nothing outside the
// folder and the assets becomes readable. Every file is loaded here, before the game starts, in
// file-name order; then the shared data/LevelDatas asset (the list LevelController reads) holds
// the pack's levels instead of its own.
//
// Throws LoadError naming the file and the JSON path of every problem (a missing or empty folder,
// a broken file, a level without a Level component); the game is then left untouched.
// Returns the pack's asset paths in play order.
std::vector<std::string> LoadLevelPack(Engine& engine, const std::filesystem::path& folder);

} // namespace sb
