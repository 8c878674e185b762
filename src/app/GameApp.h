#pragma once
#include "app/CommandLine.h"

namespace sb {

// Runs the game as the command line asks and returns the process exit code:
// 0 after a clean run, 1 when the game's data is broken, 2 for a usage problem.
int RunGame(const CommandLine& options);

} // namespace sb
