#pragma once

namespace sb {

class Entity;

// A recorded placement (or other state) of an entity that can be written back onto any entity.
class ISpawnSettings {
public:
    virtual ~ISpawnSettings() = default;

    // Writes the recorded values onto `obj`.
    virtual void Apply(Entity& obj) const = 0;
    // Records the values of `obj`.
    virtual void Save(const Entity& obj) = 0;

protected:
    ISpawnSettings() = default;
    ISpawnSettings(const ISpawnSettings&) = default;
    ISpawnSettings& operator=(const ISpawnSettings&) = default;
};

} // namespace sb
