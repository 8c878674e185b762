#!/usr/bin/env bash
# The bot plays the built-in levels headless from a fresh save: every level is won in order, one
# line each, with no loss; the summary agrees, and the save holds the number of levels won. Its
# presses never land on the pause button: no frame of its run is paused.
set -u
bin="$1"
assets="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The built-in list's length: the quoted entries of "availableLevels".
levels=$(tr -d '\n' <"$assets/data/LevelDatas.json" | sed 's/.*"availableLevels"[^[]*\[\([^]]*\)\].*/\1/' | grep -o '"[^"]*"' | wc -l)
if [ "$levels" -lt 1 ]; then echo "no levels found in $assets/data/LevelDatas.json"; exit 1; fi
# Half a minute of frames a level is ample: the bot takes under ten seconds for each.
frames=$((levels * 1800))

"$bin" --headless --autoplay --frames "$frames" --save-dir "$work/save" --trace "$work/trace" >"$work/out" 2>"$work/err"
code=$?
if [ "$code" -ne 0 ]; then echo "exit code $code"; cat "$work/err"; exit 1; fi
for ((i = 0; i < levels; i++)); do
  line=$(sed -n "$((i + 1))p" "$work/out")
  if ! [[ "$line" =~ ^level\ $i\ won\ [0-9]+\.[0-9]\ s$ ]]; then
    echo "line $((i + 1)) should say level $i was won, it says: '$line'"; cat "$work/out"; exit 1
  fi
done
if grep -q '^level [0-9]* lost ' "$work/out"; then echo "the bot lost a level:"; cat "$work/out"; exit 1; fi
if grep -q -e '"Pause/' -e '"paused":true' "$work/trace"; then
  echo "the bot paused the game:"; grep -m 3 -e '"Pause/' -e '"paused":true' "$work/trace"; exit 1
fi
won=$(grep -c '^level [0-9]* won ' "$work/out")
summary=$(tail -n 1 "$work/out")
if ! [[ "$summary" =~ ^autoplay:\ $won\ won,\ 0\ lost\ in\ [0-9]+\.[0-9]\ s$ ]]; then
  echo "the summary does not match the $won lines: '$summary'"; exit 1
fi
saved=$(grep -o '"levels-completed-count": *[0-9]*' "$work/save/save.json" | grep -o '[0-9]*$')
if [ "${saved:-none}" != "$won" ]; then echo "the save holds '${saved:-nothing}', the bot won $won"; cat "$work/save/save.json"; exit 1; fi
echo "ok: $levels levels won in order; $summary; save holds $saved"
