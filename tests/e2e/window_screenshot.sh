#!/usr/bin/env bash
# The windowed game runs 180 frames and writes its last frame as a PNG that reads back whole.
#   window_screenshot.sh offscreen|xvfb GAME PNG_CHECK
# Exit 77 (skipped) where no display can be had; under CI (CI=true) that is a failure instead,
# so a broken offscreen driver can never pass as a skip.
set -u
mode="$1" bin="$2" check="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

skip() {
  if [ "${CI:-}" = "true" ]; then echo "FAIL (CI must have a display here): $*"; exit 1; fi
  echo "SKIP: $*"; exit 77
}

run=("$bin") # SDL_VIDEODRIVER=offscreen comes from the test's environment
if [ "$mode" = xvfb ]; then
  # Optional even under CI: the offscreen run is the one CI must have.
  if ! command -v xvfb-run >/dev/null; then echo "SKIP: xvfb-run is not installed (Debian: xvfb, xauth)"; exit 77; fi
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_VIDEODRIVER=x11 "$bin")
fi

"${run[@]}" --frames 180 --screenshot "$work/shot.png" --save-dir "$work/save" >"$work/out" 2>"$work/err"
code=$?
if [ "$code" -eq 2 ] && grep -qE 'no display|could not create an OpenGL' "$work/err"; then
  skip "no $mode display or GL 3.3 context: $(head -n1 "$work/err")"
fi
if [ "$code" -ne 0 ]; then echo "the game exited with $code:"; cat "$work/err"; exit 1; fi
"$check" "$work/shot.png"
