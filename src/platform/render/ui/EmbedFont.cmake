# Turns a font file into a C++ source holding its bytes, so the program carries its UI font and
# never looks for one on the player's system. Run as: cmake -DINPUT=font.ttf -DOUTPUT=out.cpp -P
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "UI font not found: ${INPUT} (install fonts-dejavu-core or set STILLBLADE_UI_FONT)")
endif()
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Line breaks every 32 bytes keep the generated file readable by editors and diff tools.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} at build time; do not edit.
#include \"platform/render/ui/EmbeddedFont.h\"

namespace sb {
namespace {
const unsigned char kFont[] = {
${bytes}
};
} // namespace

std::span<const unsigned char> EmbeddedFontData() { return {kFont, sizeof kFont}; }

} // namespace sb
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
