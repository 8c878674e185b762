#pragma once
#include <string_view>

namespace sb {

class Scene;

class SceneUtills {
public:
    // The first fully loaded scene, in load order, whose name contains `sceneName` (exact,
    // case-sensitive); null when there is none. The engine's active scene plays no part.
    static Scene* GetActiveScene(std::string_view sceneName);
};

} // namespace sb
