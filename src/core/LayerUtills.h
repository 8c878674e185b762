#pragma once
#include <string_view>

namespace sb {

// Layer look-ups in the project's layer table.
class LayerUtills {
public:
    // The layer's index, -1 when the project has no such layer.
    static int GetLayer(std::string_view layerName);
    // The layer's name, empty for an unnamed or out-of-range layer. The text belongs to the
    // project and stays valid for the run.
    static std::string_view GetLayer(int layerIndex);
};

} // namespace sb
