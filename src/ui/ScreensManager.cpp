#include "ui/ScreensManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"

#include <algorithm>

namespace sb {

SB_REGISTER_COMPONENT(ScreensManager);

void ScreensManager::Reflect(Fields& f) {
    f("_screens", _screens);
    f("_screensTransform", _screensTransform);
}

ScreenBase* ScreensManager::GetScreen(std::string_view key) {
    // An unregistered type has no name; it must not match an entity that has none either.
    if (key.empty()) {
        Log::Error("ScreensManager '" + GetEntity().Name() +
                   "': a screen type without a registered name has no template; nothing is shown");
        return nullptr;
    }

    // A screen can only be gone if something outside the manager destroyed it (its parent, or
    // the scene it was left in); forget it so that a fresh one is made rather than a dead one
    // looked at.
    std::erase_if(_existedScreens, [](const Ref<ScreenBase>& s) { return s.Get() == nullptr; });
    for (const Ref<ScreenBase>& s : _existedScreens)
        if (s.Get()->GetEntity().Name() == key) return s.Get();

    for (const Ref<ScreenBase>& t : _screens) {
        const ScreenBase* templ = t.Get();
        if (!templ || templ->GetEntity().Name() != key) continue;
        Transform* parent = _screensTransform.Get();
        // Instantiate keeps the template's name and its local placement under the parent, so
        // the instance is found by the same name next time.
        ScreenBase& screen = Instantiate(*templ, parent);
        // Without a parent the instance would be a root of whichever scene is active and go
        // with it; screens live as long as the manager.
        if (!parent) Engine::Current().KeepAcrossLoads(screen.GetEntity());
        _existedScreens.emplace_back(screen);
        return &screen;
    }
    // A screen left out of the data would otherwise be a blank where the game expects a screen.
    Log::Error("ScreensManager '" + GetEntity().Name() + "': no screen template named '" + std::string(key) +
               "' in _screens; nothing is shown");
    return nullptr;
}

void ScreensManager::ShowScreen(std::string_view key, const std::any& data) {
    // Found or made first, so a new screen exists before the old one goes.
    ScreenBase* screen = GetScreen(key);
    if (ScreenBase* current = _currentScreen.Get()) FinishScreenHide(*current);
    if (!screen) return;
    _currentScreen = *screen;
    screen->Show();
    // After Show: a screen's Initialize may rely on its activation hook having run.
    screen->Initialize(data);
}

void ScreensManager::ShowOver(std::string_view key, const std::any& data) {
    ScreenBase* screen = GetScreen(key);
    if (!screen) return;
    // Last among its siblings: later siblings are drawn over earlier ones and hit first.
    Transform& t = screen->GetTransform();
    if (Transform* parent = t.Parent()) t.SetSiblingIndex(static_cast<int>(parent->ChildCount()) - 1);
    screen->Show();
    screen->Initialize(data);
}

ScreenBase* ScreensManager::TopScreen() const {
    ScreenBase* top = nullptr;
    for (const Ref<ScreenBase>& s : _existedScreens) {
        ScreenBase* screen = s.Get();
        if (!screen || !screen->GetEntity().ActiveInHierarchy()) continue;
        // Screens are siblings: a later one is drawn over an earlier one.
        if (!top || screen->GetTransform().SiblingIndex() > top->GetTransform().SiblingIndex()) top = screen;
    }
    return top;
}

void ScreensManager::HideScreen(std::string_view key) {
    if (ScreenBase* screen = GetScreen(key)) FinishScreenHide(*screen);
}

void ScreensManager::FinishScreenHide(ScreenBase& screen) { screen.Hide(); }

} // namespace sb
