#!/usr/bin/env bash
# One command from a fresh clone to a running game: dependencies, a release build, then the game.
# Extra arguments go to the game (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/stillblade "$@"
