#!/usr/bin/env bash
# The window on the fixed frame clock plays the frames a headless run plays: the bot's run of
# 300 frames from the menu traces to the same bytes, so a picture taken at a frame of a headless
# trace (scripts/docs-pictures.sh) shows that frame.
#   fixed_clock_trace.sh GAME
# Exit 77 (skipped) where no display can be had; under CI (CI=true) that is a failure instead.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin" --headless --autoplay --frames 300 --save-dir "$work/headless" --trace "$work/headless.jsonl" >/dev/null ||
  { echo "the headless run failed"; exit 1; }
"$bin" --fixed-clock --autoplay --frames 300 --save-dir "$work/window" --trace "$work/window.jsonl" \
  >"$work/out" 2>"$work/err"
code=$?
if [ "$code" -eq 2 ] && grep -qE 'no display|could not create an OpenGL' "$work/err"; then
  if [ "${CI:-}" = "true" ]; then echo "FAIL (CI must have a display here): $(head -n1 "$work/err")"; exit 1; fi
  echo "SKIP: $(head -n1 "$work/err")"; exit 77
fi
if [ "$code" -ne 0 ]; then echo "the windowed run exited with $code:"; cat "$work/err"; exit 1; fi
if ! cmp -s "$work/headless.jsonl" "$work/window.jsonl"; then
  echo "the fixed-clock window played other frames than the headless run:"
  diff <(head -c 2000 "$work/headless.jsonl") <(head -c 2000 "$work/window.jsonl") | head -n 10
  exit 1
fi
[ "$(wc -l <"$work/window.jsonl")" -eq 300 ] || { echo "expected 300 trace lines"; exit 1; }
echo "300 frames alike"
