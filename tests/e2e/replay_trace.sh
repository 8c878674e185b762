#!/usr/bin/env bash
# A run driven by input is recorded, and its recording replayed twice: both replays write the same
# trace, which is also the trace of the recorded run itself.
#
# The input is a small script in the recording format: tap the menu's Start button, wait for the
# battle of the pack's first level, then pull on the drag surface to dash.
set -u
bin="$1"
packs="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Frames 1..400 at 1/60 s. Start sits at (270, 360) on the 540 x 960 headless screen; the battle
# of the level is on by frame 130 (the drop-in lands and time eases into slow motion).
awk 'BEGIN {
  print "stillblade-input 1"
  for (f = 1; f <= 400; ++f) {
    line = sprintf("%d %.17g", f, f / 60)
    if (f == 32) line = line " p 270 360"
    if (f == 33) line = line " r"
    if (f == 140) line = line " p 270 480"
    if (f == 141) line = line " m 280 360"
    if (f == 143) line = line " m 290 240"
    if (f == 146) line = line " r"
    print line
  }
}' >"$work/script.txt"

run() { "$bin" --headless --levels "$packs/good" --save-dir "$work/save-$1" "${@:2}" 2>>"$work/err"; }
run 0 --replay "$work/script.txt" --record "$work/recording.txt" --trace "$work/recorded.jsonl" || { cat "$work/err"; exit 1; }
run 1 --replay "$work/recording.txt" --trace "$work/replay1.jsonl" || { cat "$work/err"; exit 1; }
run 2 --replay "$work/recording.txt" --trace "$work/replay2.jsonl" || { cat "$work/err"; exit 1; }

frames=$(wc -l <"$work/replay1.jsonl")
if [ "$frames" -ne 400 ]; then echo "expected 400 trace lines, got $frames"; exit 1; fi
if ! grep -q '"moving":true' "$work/replay1.jsonl"; then echo "the input never moved the player"; exit 1; fi
if ! cmp "$work/replay1.jsonl" "$work/replay2.jsonl"; then echo "two replays of one recording differ"; exit 1; fi
if ! cmp "$work/recorded.jsonl" "$work/replay1.jsonl"; then echo "the replay differs from the recorded run"; exit 1; fi
echo "ok: $frames identical frames"
