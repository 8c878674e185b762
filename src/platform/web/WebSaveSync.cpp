#include "platform/web/WebSaveSync.h"

#include "platform/Log.h"
#include "platform/SaveStore.h"

#include <emscripten/emscripten.h>

#include <string>

namespace sb {

namespace {
// Asks the page to copy the save folder to IndexedDB (web/stillblade-pre.js).
EM_JS(void, sb_sync_saves, (), { Module.stillbladeSyncSaves(); });
} // namespace

void WebSaveSync::Attach(SaveStore& store) {
    store.SetAfterWrite([](bool) { sb_sync_saves(); });
    sb_sync_saves();
}

void WebSaveSync::Detach(SaveStore& store) { store.SetAfterWrite({}); }

} // namespace sb

// The page's answer to a copy: 0 when it failed, with the browser's reason.
extern "C" EMSCRIPTEN_KEEPALIVE void sb_saves_synced(int ok, const char* why) {
    if (ok) return;
    sb::Log::Warning(std::string("save: the browser did not keep the save (") + (why ? why : "no reason given") +
                     "); the save it had before stays, and the next save tries again");
}
