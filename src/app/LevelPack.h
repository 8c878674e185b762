#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace sb {

class Assets;
class Engine;
class Entity;

// The asset prefix a level pack's folder is mounted under.
inline constexpr const char* LevelPackPrefix = "pack";

// A level pack: a folder of level template files (*.json, each one level entity like
// templates/levels/Level01) that replaces the built-in level list for one run.
//
// The folder is mounted in the asset loader as "pack", so its files are the assets
// "pack/<name>" and they reach the built-in templates by their usual paths; nothing outside the
// folder and the assets becomes readable. Every file is loaded here, before the game starts, in
// file-name order; then the shared data/LevelDatas asset (the list LevelController reads) holds
// the pack's levels instead of its own, and its packFolder the folder's name (PackFolderName):
// the pack's count and records are its own.
//
// Throws LoadError naming the file and the JSON path of every problem (a missing or empty folder,
// a broken file, a level without a Level component); the game is then left untouched.
// Returns the pack's asset paths in play order.
std::vector<std::string> LoadLevelPack(Engine& engine, const std::filesystem::path& folder);

// The pack's level files (names without .json), in play order. Throws LoadError for a missing,
// unreadable or empty folder; `option` is the flag named in the message.
std::vector<std::string> LevelPackFiles(const std::filesystem::path& folder, const char* option);

// The name a pack's progress is kept under: the folder's last path component as the folder
// resolves ("levels/mine/" and "levels/mine" are both "mine").
std::string PackFolderName(const std::filesystem::path& folder);

// Loads the pack level `key` ("pack/<name>", the folder mounted) and returns it, or adds its
// problems to `problems` (leading with the level file's own place) and returns null.
Entity* LoadPackLevel(Assets& assets, const std::string& key, std::vector<std::string>& problems);

} // namespace sb
