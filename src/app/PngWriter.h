#pragma once
#include <filesystem>
#include <vector>

namespace sb {

// Writes width × height RGBA pixels (rows from the top) as a PNG. False when the pixels do not
// match the size or the file cannot be written.
bool WritePngFile(const std::filesystem::path& path, int width, int height, const std::vector<unsigned char>& rgba);

} // namespace sb
