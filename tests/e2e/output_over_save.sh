#!/usr/bin/env bash
# An output file (--trace, --record) that is a file the game reads stops the game before anything
# is opened: one line, exit code 2, and the save and the recording exactly as they were. The same
# file under another name (a "./" in the path, a symbolic or a hard link) is still the same file.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/save"
printf '{\n  "levels-completed-count": 2\n}\n' > "$work/save/save.json"
printf '{\n  "levels-completed-count": 1\n}\n' > "$work/save/save.json.bak"
printf 'stillblade-input 1\n1 0.016666666666666666\n2 0.03333333333333333\n' > "$work/in.txt"
cp -p "$work/save/save.json" "$work/save.before"
cp -p "$work/save/save.json.bak" "$work/bak.before"
cp -p "$work/in.txt" "$work/in.before"
ln -s "$work/save/save.json" "$work/link-to-save"
ln "$work/in.txt" "$work/in-hardlink.txt"

check() {
  "$bin" --headless --frames 5 --save-dir "$work/save" "$@" >"$work/out" 2>"$work/err"
  code=$?
  if [ "$code" -ne 2 ]; then echo "$*: expected exit code 2, got $code"; cat "$work/err"; exit 1; fi
  lines=$(wc -l <"$work/err")
  if [ "$lines" -ne 1 ]; then echo "$*: expected one line, got $lines:"; cat "$work/err"; exit 1; fi
  if ! grep -q -- "$want" "$work/err"; then echo "$*: the line does not say '$want':"; cat "$work/err"; exit 1; fi
  cmp -s "$work/save.before" "$work/save/save.json" || { echo "$*: the save changed"; exit 1; }
  cmp -s "$work/bak.before" "$work/save/save.json.bak" || { echo "$*: the backup changed"; exit 1; }
  cmp -s "$work/in.before" "$work/in.txt" || { echo "$*: the recording changed"; exit 1; }
  if [ "$(ls -A "$work/save" | tr '\n' ' ')" != "save.json save.json.bak " ]; then
    echo "$*: the save folder changed:"; ls -A "$work/save"; exit 1
  fi
}

want="would overwrite the save file"
check --trace "$work/save/save.json"
check --record "$work/save/./save.json"
check --trace "$work/link-to-save"
check --trace "$work/save/save.json.bak"
want="would overwrite the recording --replay reads"
check --replay "$work/in.txt" --record "$work/in-hardlink.txt"

# Beside the save, a trace is fine and the save is read as usual.
"$bin" --headless --frames 5 --save-dir "$work/save" --trace "$work/save/trace.jsonl" 2>"$work/err"
code=$?
if [ "$code" -ne 0 ]; then echo "a trace beside the save failed with $code:"; cat "$work/err"; exit 1; fi
if [ "$(wc -l <"$work/save/trace.jsonl")" -ne 5 ]; then echo "expected 5 trace lines"; exit 1; fi
cmp -s "$work/save.before" "$work/save/save.json" || { echo "a plain run changed the save"; exit 1; }
echo "ok"
