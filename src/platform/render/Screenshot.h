#pragma once
#include <string>
#include <vector>

namespace sb {

// Reads the bottom-left w×h pixels of the framebuffer being read (the back buffer until it is
// swapped) as RGBA8, rows from the bottom up as GL stores them. False with no current context, a
// size of zero or less, or a GL error.
bool ReadPixels(int w, int h, std::vector<unsigned char>& rgba);

// Writes bottom-up RGBA8 rows (as ReadPixels gives them) to a PNG file the right way up.
bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba);

} // namespace sb
