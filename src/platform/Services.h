#pragma once

namespace sb {

class SaveStore;

// The few platform services the app owns and hands to the game (the save store). Game code asks
// here instead of holding a global of its own; tests install their own store.
class Services {
public:
    static SaveStore* Saves() { return saves_; }
    static void SetSaveStore(SaveStore* store) { saves_ = store; }

private:
    static inline SaveStore* saves_ = nullptr;
};

} // namespace sb
