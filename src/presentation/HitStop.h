#pragma once

namespace sb {

// A kill's hit-stop: the picture holds for a few real frames while the world stands still (the
// engine's Hold: no game or real time passes for the world, so the game after it is the game
// without it, a few frames later). Nothing under "reduce motion", nor where the run does not
// allow holds (headless runs and replays).
class HitStop {
public:
    static void Request(int frames);
};

} // namespace sb
