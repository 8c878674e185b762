#pragma once
#include <string>
#include <vector>

namespace sb {

class Engine;

// What play needs of a level beyond loading: a `Level` on the root, at least one enemy, at least
// one exit candidate, the spawn point over a floor, and every enemy and bomb standing on a floor
// and inside the arena's walls (reachable from the spawn at the player's height). `key` is the
// level template's asset path, already loaded without a problem. Each problem is added to
// `problems` as one line: the file, the JSON path, what is wrong.
//
// The level is built into a live scene of `engine` so its colliders can be felt with rays, and
// switched off again; no frame runs.
void CheckLevelForPlay(Engine& engine, const std::string& key, std::vector<std::string>& problems);

} // namespace sb
