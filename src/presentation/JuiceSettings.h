#pragma once

namespace sb {

class SaveStore;

// The player's "reduce motion" switch, kept in the save store's settings: on, the camera never
// shakes and a kill never holds the picture. Off when the save does not have it (an older save,
// or none). Anything that moves the picture for effect only asks here (the post pass's grade may
// too); it reads the store afresh every time, so a change applies at once.
class JuiceSettings {
public:
    static bool ReduceMotion();
    static bool ReduceMotion(const SaveStore* saves);
    // False when there is no store or the store refused the write.
    static bool SetReduceMotion(bool on);
};

} // namespace sb
