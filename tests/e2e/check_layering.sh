#!/usr/bin/env bash
# The engine layer never includes game code: src/platform may include only src/platform.
set -u
root="$1"
bad=$(grep -rnE '#include "(core|flow|player|combat|presentation|ui|periphery|app)/' "$root/src/platform" || true)
if [ -n "$bad" ]; then echo "src/platform includes game code:"; echo "$bad"; exit 1; fi
echo "ok: src/platform includes only the engine layer"
