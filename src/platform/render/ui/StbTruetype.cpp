// The one definition of stb_truetype's functions in the program.
#define STB_TRUETYPE_IMPLEMENTATION
#include "platform/render/ui/StbTruetype.h"
