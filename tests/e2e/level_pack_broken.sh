#!/usr/bin/env bash
# A level pack with a mistake in one of its three files stops the headless game before it starts:
# one line naming the file and the JSON path, exit code 1, and the save exactly as it was.
set -u
bin="$1"
packs="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/save"
printf '{\n  "levels-completed-count": 2\n}\n' > "$work/save/save.json"
cp "$work/save/save.json" "$work/before.json"

"$bin" --headless --frames 30 --levels "$packs/broken" --save-dir "$work/save" >"$work/out" 2>"$work/err"
code=$?
if [ "$code" -ne 1 ]; then echo "expected exit code 1, got $code"; cat "$work/err"; exit 1; fi
lines=$(wc -l <"$work/err")
if [ "$lines" -ne 1 ]; then echo "expected one line, got $lines:"; cat "$work/err"; exit 1; fi
if ! grep -q 'levelpack/broken/B_Swordsman.json: /children/7/postion: ' "$work/err"; then
  echo "the line does not name the file and the JSON path:"; cat "$work/err"; exit 1
fi
if ! cmp -s "$work/before.json" "$work/save/save.json"; then echo "the save changed"; exit 1; fi
if [ "$(ls -A "$work/save")" != "save.json" ]; then echo "the save folder gained files:"; ls -A "$work/save"; exit 1; fi

# The same pack without the mistake plays.
"$bin" --headless --frames 30 --levels "$packs/good" --save-dir "$work/save" 2>"$work/err"
code=$?
if [ "$code" -ne 0 ]; then echo "the good pack failed with $code:"; cat "$work/err"; exit 1; fi
echo "ok: $(head -1 "$work/err" 2>/dev/null)"
