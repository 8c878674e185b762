#!/usr/bin/env bash
# Without a display and without --headless the game says so in one line that suggests
# --headless, and exits 2: for a driver that does not exist, and for SDL left to pick one when
# nothing answers (it would otherwise fall back on an invisible offscreen window).
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for driver in nonexistent ""; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ${driver:+SDL_VIDEODRIVER=$driver} \
    "$bin" --frames 1 --save-dir "$work/save" >"$work/out" 2>"$work/err"
  code=$?
  lines=$(wc -l <"$work/err")
  if [ "$code" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -q -- '--headless' "$work/err"; then
    echo "driver '${driver:-SDL picks}': expected exit 2 and one line suggesting --headless, got $code and:"
    cat "$work/err"
    status=1
  else
    echo "ok (driver '${driver:-SDL picks}'): $(cat "$work/err")"
  fi
done
exit $status
