#!/usr/bin/env bash
# Numbers the game cannot use and children nested past any sense, met the way a person meets
# them: a level pack, an assets folder, --validate. Each stops with one line naming the file and
# the JSON path (exit 1), never a crash or a hang.
set -u
bin="$1"
packs="$2"
assets="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the headless game with the given options; expects exit 1 and one line holding $want.
expect_one_line() {
  local want="$1"; shift
  timeout 60 "$bin" --headless --frames 30 --save-dir "$work/save" "$@" >"$work/out" 2>"$work/err"
  local code=$?
  if [ "$code" -ne 1 ]; then echo "expected exit code 1, got $code for $*:"; cat "$work/err"; exit 1; fi
  if [ "$(wc -l <"$work/err")" -ne 1 ]; then echo "expected one line for $*:"; cat "$work/err"; exit 1; fi
  if ! grep -qF -- "$want" "$work/err"; then echo "missing '$want' for $*:"; cat "$work/err"; exit 1; fi
}

# A level pack whose first level has one mistake at a time.
break_level() {
  rm -rf "$work/pack"; cp -r "$packs/good" "$work/pack"
  sed -i "$1" "$work/pack/A_Gunner.json"
}
break_level 's/"scale": \[16, 4, 26\]/"scale": [16, 0, 26]/'
expect_one_line 'A_Gunner.json: /children/0/children/0/scale: must be positive on every axis' --levels "$work/pack"
break_level 's/"size": \[16, 4, 26\]/"size": [16, -4, 26]/'
expect_one_line 'A_Gunner.json: /children/0/components/0/size: every side of a box must be positive' --levels "$work/pack"
break_level '0,/"position": \[0, -2, 0\]/s//"position": [0, -1e400, 0]/'
expect_one_line "A_Gunner.json:5:56: malformed JSON: number overflow parsing '-1e400'" --levels "$work/pack"
break_level '0,/"layer": "Default"/s//"layer": 4294967296/'
expect_one_line 'A_Gunner.json: /children/0/layer: expected a layer name or a layer number from 0 to 31' --levels "$work/pack"

# A level of children 20,000 deep.
rm -rf "$work/pack"; mkdir -p "$work/pack"
{ for _ in $(seq 20000); do printf '{"name":"L","children":['; done
  printf '{"name":"Leaf"}'
  for _ in $(seq 20000); do printf ']}'; done; } >"$work/pack/Deep.json"
expect_one_line 'Deep.json: /children/0/children/0/' --levels "$work/pack"
cp "$work/pack/Deep.json" "$work/deep.json"

# The project's physics step where a frame would never end its steps.
cp -r "$assets" "$work/assets"
sed -i 's/"physicsStep": [0-9.]*/"physicsStep": 1e-30/' "$work/assets/project.json"
expect_one_line 'project.json: /physicsStep: expected a number of seconds from 0.001 to 0.1, got 1e-30' --assets "$work/assets"

# --validate lists each problem of a folder.
rm -rf "$work/assets"; cp -r "$assets" "$work/assets"
printf '{"name": "Level99", "children": [{"name": "Ground", "scale": [24, 0, 36]}]}\n' >"$work/assets/templates/levels/Level99.json"
cp "$work/deep.json" "$work/assets/templates/Deep.json"
printf '{"name": "Odd", "layer": 4294967296, "position": [0, 1e39, 0]}\n' >"$work/assets/templates/Odd.json"
out=$(timeout 60 "$bin" --validate "$work/assets")
code=$?
if [ "$code" -ne 1 ]; then echo "expected exit code 1 from --validate, got $code"; echo "$out"; exit 1; fi
for want in 'templates/levels/Level99.json: /children/0/scale: must be positive on every axis' 'templates/Deep.json: /children/0/children/0/' \
            'templates/Odd.json: /layer: expected a layer name or a layer number from 0 to 31' \
            'templates/Odd.json: /position/1: expected a finite number'; do
  if ! echo "$out" | grep -qF -- "$want"; then echo "--validate misses: $want"; echo "$out" | cut -c1-300; exit 1; fi
done
echo "ok"
