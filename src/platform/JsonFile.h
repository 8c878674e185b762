#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace sb {

// How a file is named in messages: relative to the working folder when it lies below it.
std::string DisplayPath(const std::filesystem::path& file);

// Reads and parses a JSON file. Throws LoadError naming the file, and the line and column of a
// syntax error.
nlohmann::json ReadJsonFile(const std::filesystem::path& file);

} // namespace sb
