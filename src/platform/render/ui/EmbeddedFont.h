#pragma once
#include <span>

namespace sb {

// The bytes of the UI font (a TrueType file) compiled into the program; the build generates the
// definition from the font named by STILLBLADE_UI_FONT.
std::span<const unsigned char> EmbeddedFontData();

} // namespace sb
