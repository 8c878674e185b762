#pragma once
#include "platform/Entity.h"
#include "platform/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace sb {

// A set of root entities loaded together. A scene is "live" when its entities may be active:
// loaded scenes and the persistent scene are live; a scene still loading in the background and
// the containers that hold templates are not, so nothing in them runs.
class Scene final : public Object {
public:
    Scene(std::string name, int buildIndex, bool live);
    ~Scene() override;

    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }
    bool IsLoaded() const { return loaded_; }

    size_t RootCount() const { return roots_.size(); }
    Entity& Root(size_t i) const { return *roots_[i]; }

private:
    friend class Engine;
    friend class SceneManager;
    friend class Assets;
    friend class Transform;

    Entity& AdoptRoot(std::unique_ptr<Entity> entity, int index = -1);
    std::unique_ptr<Entity> ReleaseRoot(Entity& entity);

    std::string name_;
    int buildIndex_;
    bool live_;
    bool loaded_ = false;
    bool unloading_ = false;
    std::vector<std::unique_ptr<Entity>> roots_;
};

} // namespace sb
