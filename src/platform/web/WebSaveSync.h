#pragma once

namespace sb {

class SaveStore;

// Keeps the browser's copy of the save folder. The page mounts IDBFS (IndexedDB) at the save
// folder and loads it before the game starts (web/stillblade-pre.js); the SaveStore then works on
// those files as on a disk, and after each of its writes this copies the folder back to
// IndexedDB. A copy is one IndexedDB transaction: one that fails leaves the previous save there,
// and the game says so in one warning. Copies never overlap; a write during one is copied after.
class WebSaveSync {
public:
    // Hooks `store`'s writes; copies once now too, so a damaged save the store moved aside at its
    // start stays aside on the next visit.
    static void Attach(SaveStore& store);
    static void Detach(SaveStore& store);
};

} // namespace sb
