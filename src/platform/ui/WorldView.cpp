#include "platform/ui/WorldView.h"

namespace sb {

namespace {
// Constant-initialised, so a finder installed from another file's static initialiser is never
// overwritten by this one's.
MainWorldView::Finder gFinder = nullptr;
} // namespace

void MainWorldView::SetFinder(Finder finder) { gFinder = finder; }

const IWorldView* MainWorldView::Find() { return gFinder ? gFinder() : nullptr; }

} // namespace sb
