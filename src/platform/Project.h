#pragma once
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

// The project's settings from assets/project.json: the 32 named layers and which of them
// collide, the tags, the time defaults, the ray setting and the build list of scenes.
class Project {
public:
    static constexpr int LayerCount = 32;
    // Bounds of the time settings. A step below a millisecond makes a frame run thousands of
    // steps (and at 1e-30 never finish); above a tenth of a second a dash crosses walls between
    // steps. A frame longer than a second is a pause, not a frame, and one shorter than a step
    // would starve physics of steps.
    static constexpr float MinPhysicsStep = 0.001f;
    static constexpr float MaxPhysicsStep = 0.1f;
    static constexpr float MaxMaxFrameTime = 1.0f;
    // m/s²; a hundred times the Earth's, beyond which bodies leave an arena within a step.
    static constexpr float MaxGravity = 1000.0f;

    // Built-in defaults, used by tests that need no project file.
    Project();
    // Throws LoadError naming the file and JSON path of any problem.
    static Project Load(const std::filesystem::path& file);

    int NameToLayer(std::string_view name) const; // -1 when there is no such layer
    std::string_view LayerToName(int layer) const; // "" for unnamed or out of range
    uint32_t GetMask(std::initializer_list<std::string_view> names) const;
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);
    uint32_t CollisionMask(int layer) const { return collisionMask_[static_cast<size_t>(layer)]; }
    bool HasTag(std::string_view tag) const;

    int IgnoreRaysLayer() const { return NameToLayer("IgnoreRays"); }

    float physicsStep = 0.02f;
    float maxFrameTime = 1.0f / 3.0f;
    bool raysHitTriggers = true;
    std::array<float, 3> gravity{0, -9.81f, 0};
    std::vector<std::string> scenes; // asset paths; the build index is the position
    std::vector<std::string> tags;

private:
    static Project FromJson(const nlohmann::json& j, const std::string& name);

    std::array<std::string, LayerCount> layers_;
    std::array<uint32_t, LayerCount> collisionMask_;
};

} // namespace sb
