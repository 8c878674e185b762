#!/usr/bin/env bash
# A driver that cannot give OpenGL 3.3 core: the game names the version it asked for, in one
# line, and exits 2. Mesa is told to offer 3.1 at most; elsewhere the test is skipped.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env -u DISPLAY SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=3.1 \
  "$bin" --frames 1 --save-dir "$work/save" >"$work/out" 2>"$work/err"
code=$?
if [ "$code" -eq 0 ]; then echo "SKIP: this GL driver ignores MESA_GL_VERSION_OVERRIDE"; exit 77; fi
if grep -q 'no display' "$work/err"; then
  if [ "${CI:-}" = "true" ]; then echo "FAIL (CI must have the offscreen driver):"; cat "$work/err"; exit 1; fi
  echo "SKIP: $(cat "$work/err")"; exit 77
fi
lines=$(wc -l <"$work/err")
if [ "$code" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -q 'could not create an OpenGL 3.3 core context' "$work/err"; then
  echo "expected exit 2 and one line naming OpenGL 3.3 core, got $code and:"; cat "$work/err"; exit 1
fi
echo "ok: $(cat "$work/err")"
