#pragma once
#include <filesystem>
#include <iosfwd>

namespace sb {

// Loads every asset file under an assets folder (the one with project.json): the project, each
// scene, template and data asset, recursively. Writes each problem to `report` on a line of its
// own (file, JSON path, what is wrong), each once, and returns 1; with none, writes a one-line
// summary and returns 0. Runs on an engine of its own that never plays a frame.
int ValidateAssets(const std::filesystem::path& folder, std::ostream& report);

} // namespace sb
