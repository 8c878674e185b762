#!/usr/bin/env bash
# --validate passes the game's assets with a one-line summary, and lists each problem of a broken
# folder on a line of its own with exit code 1.
set -u
bin="$1"
assets="$2"
broken="$3"
out=$("$bin" --validate "$assets")
code=$?
if [ "$code" -ne 0 ]; then echo "the game's assets failed ($code):"; echo "$out"; exit 1; fi
if [ "$(echo "$out" | wc -l)" -ne 1 ]; then echo "expected one summary line:"; echo "$out"; exit 1; fi

out=$("$bin" --validate "$broken")
code=$?
if [ "$code" -ne 1 ]; then echo "expected exit code 1 for the broken folder, got $code"; echo "$out"; exit 1; fi
for want in 'project.json: /scenes/1: ' 'data/Odd.json: /type: ' 'scenes/Main.json: /entities/0/components/0/type: ' \
            'templates/Thing.json:3:1: malformed JSON' 'templates/Uses.json: /components/0/timeSettings: '; do
  if ! echo "$out" | grep -qF "$want"; then echo "missing: $want"; echo "$out"; exit 1; fi
done
echo "ok: $(echo "$out" | wc -l) problems listed"
