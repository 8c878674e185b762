#!/usr/bin/env bash
# One command from a fresh clone to a full test run: dependencies, a release build, every test.
# Pass "asan" to build and test with AddressSanitizer and UndefinedBehaviorSanitizer instead.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
