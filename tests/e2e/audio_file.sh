#!/usr/bin/env bash
# --audio-file repeats: a bot run recorded, then replayed twice, gives the same WAV bytes each time
# (and the same as the run it recorded), rendered on the loopback device on the frame clock.
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin" --headless --autoplay --frames 1800 --record "$work/rec.txt" --audio-file "$work/a.wav" --save-dir "$work/s1" >/dev/null
"$bin" --headless --replay "$work/rec.txt" --audio-file "$work/b.wav" --save-dir "$work/s2" >/dev/null
"$bin" --headless --replay "$work/rec.txt" --audio-file "$work/c.wav" --save-dir "$work/s3" >/dev/null
cmp "$work/b.wav" "$work/c.wav" || { echo "two runs of the same replay wrote different audio"; exit 1; }
cmp "$work/a.wav" "$work/b.wav" || { echo "the replay's audio differs from the recorded run's"; exit 1; }
# An output over a file the game reads is refused, like every output.
if "$bin" --headless --frames 1 --save-dir "$work/s1" --audio-file "$work/s1/save.json" 2>"$work/err"; then
  echo "an --audio-file over the save file was accepted"; exit 1
fi
grep -q "would overwrite the save file" "$work/err" || { cat "$work/err"; exit 1; }
echo "audio file repeats"
