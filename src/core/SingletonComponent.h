#pragma once
#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/TypeRegistry.h"

#include <string>

namespace sb {

// Base of manager components reached through a static Instance(). The first read resolves the
// instance once per run: an active entity named after the type, else the template
// "Prefabs/<Type>" from the resource folder, else a new entity with the component. Whatever that
// gives (even nothing) is kept for the rest of the run; the entity survives scene loads.
//
// Instance() returns null when the resolved component is gone (at shutdown) or was never there,
// and it never creates anything while the engine is shutting down, so callers in OnDeactivate
// and OnDestroy test the pointer before use.
template <class T>
class SingletonComponent : public Component {
public:
    static constexpr const char* ResourcesPath = "Prefabs/";

    static T* Instance() {
        auto& s = slot();
        const uint64_t run = Engine::RunId();
        if (s.run != run) {
            Engine* engine = Engine::CurrentOrNull();
            if (!engine || engine->ShuttingDown()) return nullptr;
            s.run = run; // set first: a component created below may read Instance() in OnCreate
            s.instance = nullptr;
            s.instance = Ref<T>(CreateEntity());
        }
        return s.instance.Get();
    }

    static T* CreateEntity() {
        Engine& engine = Engine::Current();
        const std::string name(TypeRegistry::NameOf(typeid(T)));
        if (Entity* existing = engine.FindEntity(name)) {
            engine.KeepAcrossLoads(*existing);
            return existing->GetComponent<T>();
        }
        if (Entity* templ = Assets::LoadTemplate(std::string(ResourcesPath) + name)) {
            Entity& instance = Instantiate(*templ);
            engine.KeepAcrossLoads(instance);
            return instance.GetComponent<T>();
        }
        Entity& created = engine.CreateEntity(name);
        T& component = created.AddComponent<T>();
        engine.KeepAcrossLoads(created);
        return &component;
    }

private:
    struct Slot {
        uint64_t run = 0;
        Ref<T> instance;
    };
    static Slot& slot() {
        static Slot s;
        return s;
    }
};

} // namespace sb
