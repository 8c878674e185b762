#pragma once
#include "app/CommandLine.h"

namespace sb {

// Runs the game as the command line asks and returns the process exit code:
// 0 after a clean run, 1 when the game's data is broken, 2 for a usage problem.
int RunGame(const CommandLine& options);

class Engine;
// Loads the persistent first scene and then the scene the command line names (if any). Throws
// LoadError for broken data or a name that is not in the build list.
void LoadStartScenes(Engine& engine, const CommandLine& options);

} // namespace sb
