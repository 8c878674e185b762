#pragma once
#include <filesystem>
#include <iosfwd>

namespace sb {

// Loads every asset file under an assets folder (the one with project.json): the project, each
// scene, template and data asset, recursively; a template with a Level on its root is also
// checked for what play needs (CheckLevelForPlay). A folder of *.json files without a
// project.json is a level pack: its level files are loaded over the built-in assets, as
// --levels mounts them, and each is checked the same way, a file without a Level included. Writes each problem to `report` on a line of its
// own (file, JSON path, what is wrong), each once, and returns 1; with none, writes a one-line
// summary and returns 0. Runs on an engine of its own that never plays a frame.
int ValidateAssets(const std::filesystem::path& folder, std::ostream& report);

} // namespace sb
