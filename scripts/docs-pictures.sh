#!/usr/bin/env bash
# Retakes the pictures in docs/levels: every built-in level as it opens (the frame its player has
# landed and the battle starts), and four frames of the first dash that kills on level 1: the aim
# (the arrow and the line out), just after the release, the cut, and the kill a moment later.
#
# The bot plays. A headless run finds each moment's frame in its trace; the picture is then taken
# in an offscreen window on the same fixed 1/60 s frame clock (--fixed-clock), which plays the
# same frames, so a loaded machine takes the same picture as an idle one (a window on the real
# clock would catch the loading screen instead). No display is needed.
#
#   scripts/docs-pictures.sh [OUT]    (OUT: docs/levels; the old dash frames there are replaced)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/levels}"
cmake --preset release >/dev/null
cmake --build --preset release -j8 >/dev/null
game=./build/release/stillblade
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# A fresh save folder that opens the level after `count` won ones, the bomb hint not yet seen.
save() {
  local dir="$work/save-$1-$2"
  mkdir -p "$dir"
  printf '{"levels-completed-count": %d}\n' "$2" >"$dir/save.json"
  echo "$dir"
}

# The frame numbers, in order, of the trace lines in which the bus sent `key`.
frames_of() {
  grep -F "\"$2\"" "$1" | sed -n 's/^{"frame":\([0-9]*\),.*/\1/p'
}

# The picture of frame `frame` of the bot's run from a save with `count` won levels.
shoot() {
  local count="$1" frame="$2" file="$3"
  "$game" --video-driver offscreen --fixed-clock --autoplay --frames "$frame" \
    --save-dir "$(save shot-"$frame" "$count")" --screenshot "$file" 2>"$work/stderr" ||
    { cat "$work/stderr" >&2; exit 1; }
  echo "$file (frame $frame)"
}

levels=$(grep -c '"templates/levels/' assets/data/LevelDatas.json)
for ((count = 0; count < levels; ++count)); do
  trace="$work/trace-$count.jsonl"
  "$game" --headless --autoplay --frames 900 --save-dir "$(save trace "$count")" --trace "$trace" >/dev/null
  started=$(frames_of "$trace" Game/LevelStarted | head -n 1)
  [ -n "$started" ] || { echo "level $((count + 1)) never started in 900 frames" >&2; exit 1; }
  shoot "$count" "$started" "$out/level$((count + 1)).png"
done

# The dash: the last pull before the first kill on level 1.
trace="$work/trace-0.jsonl"
kill=$(frames_of "$trace" Game/EnemyDown | head -n 1)
[ -n "$kill" ] || { echo "the bot killed nobody on level 1 in 900 frames" >&2; exit 1; }
release=$(frames_of "$trace" Game/DragEnd | awk -v k="$kill" '$1 < k' | tail -n 1)
[ -n "$release" ] || { echo "no pull before the first kill on level 1" >&2; exit 1; }
rm -f "$out"/dash-*.png
shoot 0 $((release - 1)) "$out/dash-1-aim.png"
shoot 0 $((release + 4)) "$out/dash-2-release.png"
shoot 0 "$kill" "$out/dash-3-cut.png"
shoot 0 $((kill + 10)) "$out/dash-4-kill.png"
