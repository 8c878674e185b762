#pragma once

namespace sb {

// The physics layers the game refers to by name; the editor offers these for layer lists.
struct LayerNames {
    static constexpr const char* RagdollLayerName = "Ragdoll";
    static constexpr const char* CharacterLayerName = "Character";
    static constexpr const char* ObstacleLayerName = "Obstacle";
    static constexpr const char* DamageObstacleLayerName = "DamageObstacle";
};

} // namespace sb
