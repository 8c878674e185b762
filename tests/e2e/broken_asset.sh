#!/usr/bin/env bash
# A broken built-in asset stops the headless game with one line naming the file, and exit code 1.
set -u
bin="$1"
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src" "$work/assets"
printf '{ "entities": [ { "name": "Broken", }\n' > "$work/assets/scenes/Persistent.json"

"$bin" --headless --frames 5 --assets "$work/assets" --save-dir "$work/save" >"$work/out" 2>"$work/err"
code=$?
if [ "$code" -ne 1 ]; then echo "expected exit code 1, got $code"; cat "$work/err"; exit 1; fi
lines=$(wc -l <"$work/err")
if [ "$lines" -ne 1 ]; then echo "expected one line, got $lines:"; cat "$work/err"; exit 1; fi
if ! grep -q 'scenes/Persistent.json:1:.*malformed JSON' "$work/err"; then echo "the line does not name the file and place:"; cat "$work/err"; exit 1; fi
echo "ok: $(cat "$work/err")"
