#include "core/DontDestroyEntity.h"

#include "platform/Engine.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(DontDestroyEntity);

void DontDestroyEntity::OnCreate() { KeepAcrossLoads(GetEntity()); }

// A scene that loads activates its roots by walking them by index. Moving a root out of the scene
// while that walk runs (which is exactly what happens when a root's component keeps its entity in
// OnCreate) shifts the later roots down by one, and the walk then passes over the root right after
// the moved one: it is never activated. Until the engine's walk copes with that, a placeholder
// takes the moved root's place for the rest of the frame, so every later root keeps its index and
// is reached in order. The placeholder is an empty entity and goes away at the end of the frame.
void DontDestroyEntity::KeepAcrossLoads(Entity& entity) {
    Engine& engine = Engine::Current();
    Entity* root = &entity;
    while (root->Parent()) root = root->Parent();
    Scene* from = root->GetScene();
    const int index = root->GetTransform().SiblingIndex();

    engine.DontDestroyOnLoad(entity);

    if (!from || root->GetScene() == from || index < 0) return; // nothing moved
    if (static_cast<size_t>(index) >= from->RootCount()) return; // it was the last root: no shift
    Entity& placeholder = engine.CreateEntity("(kept across loads)", from);
    placeholder.GetTransform().SetSiblingIndex(index);
    engine.Destroy(placeholder);
}

} // namespace sb
