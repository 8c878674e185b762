#pragma once

namespace sb {

// The player's progress in the save store: everything but the settings and the file's version
// (the completed-levels count, records, level packs' records, one-time hints).
class Progress {
public:
    // Forgets all of it in one write; the settings stay. False without a store.
    static bool Reset();
};

} // namespace sb
