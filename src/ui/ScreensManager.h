#pragma once
#include "core/SingletonComponent.h"
#include "platform/Ref.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "ui/ScreenBase.h"

#include <any>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace sb {

// The one place that creates, shows and hides the game's screens. A caller names a screen by
// its type; the manager finds the instance of that type or, the first time, instantiates it from
// the template in `_screens` whose entity is named like the type (the type's registered name).
// At most one instance per type is made, and screens are never destroyed: a hidden screen is a
// deactivated entity, reused next time. Showing a screen hides the one shown before it.
//
// Screen templates are best authored inactive: an active one runs its activation hook as soon as
// it is instantiated, before the previous screen is hidden.
class ScreensManager : public SingletonComponent<ScreensManager> {
public:
    void Reflect(Fields& f) override;

    std::vector<Ref<ScreenBase>> _screens; // templates, one per screen type
    Ref<Transform> _screensTransform;       // parent of the instances

    // Finds or creates the screen of type T, hides the current screen (even when it is the same
    // one), then shows the new one and hands it `data`. With no template for T the current
    // screen is still hidden, nothing is shown, the current screen stays recorded, and an error
    // line names the missing screen.
    template <class T>
    void ShowScreen(std::any data = {}) {
        static_assert(std::is_base_of_v<ScreenBase, T>, "screens derive from ScreenBase");
        ShowScreen(KeyOf<T>(), data);
    }

    // Finds or creates the screen of type T and shows it over the current screen, which stays
    // shown and current (the pause screen over the game's). It is drawn over every other screen
    // and takes the pointer first. Hide it with HideScreen. With no template for T nothing
    // happens but an error line naming it.
    template <class T>
    void ShowOver(std::any data = {}) {
        static_assert(std::is_base_of_v<ScreenBase, T>, "screens derive from ScreenBase");
        ShowOver(KeyOf<T>(), data);
    }

    // The instance of T if one has been made and is shown (its entity active), else null; never
    // makes one.
    template <class T>
    T* Shown() const {
        for (const Ref<ScreenBase>& s : _existedScreens)
            if (ScreenBase* screen = s.Get(); screen && screen->GetEntity().ActiveInHierarchy())
                if (T* typed = dynamic_cast<T*>(screen)) return typed;
        return nullptr;
    }

    // Finds or creates the screen of type T (a screen never shown is instantiated here, and left
    // hidden) and hides it. The current screen stays recorded as current. With no template for T
    // nothing happens but an error line naming it.
    template <class T>
    void HideScreen() {
        static_assert(std::is_base_of_v<ScreenBase, T>, "screens derive from ScreenBase");
        HideScreen(KeyOf<T>());
    }

    // ShowScreen for the screen type registered as `typeName` (ScreenBase::TypeName()), for a
    // caller that goes back to a screen it did not choose.
    void ShowScreenNamed(std::string_view typeName, const std::any& data = {}) { ShowScreen(typeName, data); }

    // The screen most recently shown, or null before the first show. Hiding does not clear it.
    ScreenBase* CurrentScreen() const { return _currentScreen.Get(); }
    // The shown screen drawn over every other (one shown over the current screen, else the
    // current one), or null when none is shown: the one the player's keys are for.
    ScreenBase* TopScreen() const;
    // Instances made so far, in creation order.
    const std::vector<Ref<ScreenBase>>& ExistedScreens() const { return _existedScreens; }

private:
    template <class T>
    static std::string_view KeyOf() {
        return TypeRegistry::NameOf(typeid(T));
    }

    template <class T>
    ScreenBase* GetScreen() {
        return GetScreen(KeyOf<T>());
    }

    ScreenBase* GetScreen(std::string_view key);
    void ShowScreen(std::string_view key, const std::any& data);
    void ShowOver(std::string_view key, const std::any& data);
    void HideScreen(std::string_view key);
    void FinishScreenHide(ScreenBase& screen);

    std::vector<Ref<ScreenBase>> _existedScreens;
    Ref<ScreenBase> _currentScreen;
};

} // namespace sb
