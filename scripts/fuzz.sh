#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer (docs/fuzzing.md):
#
#   scripts/fuzz.sh [seconds] [harness...]
#
# Installs what is missing, builds the `fuzz` preset (clang, ASan + UBSan), seeds each harness
# from the game's own files and runs it for `seconds` (default 60). Harnesses: assets, save_store,
# recording, project, command_line (default: all). As many run at once as there are cores; the
# rest wait. Exits 1 when any of them crashed, leaked, timed out, ran out of memory or broke a
# sanitizer rule, naming the input that did it.
#
# Under build/fuzz: seeds/<h>/ (made afresh each run), corpus/<h>/ (what the fuzzer found, kept
# between runs; delete it to start over), artifacts/<h>/ (crash-*, leak-*, timeout-*, oom-*),
# logs/<h>.log (the fuzzer's output and final stats), tmp/<h>/ (the harness's scratch folder).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds="${1:-60}"
shift || true
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: seconds must be a whole number of at least 1, not '$seconds'" >&2
  exit 2
fi
all=(assets save_store recording project command_line)
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=("${all[@]}")
for h in "${harnesses[@]}"; do
  if [[ " ${all[*]} " != *" $h "* ]]; then
    echo "fuzz: no harness '$h' (there are: ${all[*]})" >&2
    exit 2
  fi
done

# Largest input per harness, a little above the largest of the game's own files of that kind.
declare -A max_len=([assets]=65536 [save_store]=4096 [recording]=16384 [project]=8192 [command_line]=1024)

cores=$(nproc 2>/dev/null || echo 1)
build_jobs=$((cores < 8 ? cores : 8))

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$build_jobs" --target fuzz_harnesses stillblade

out="$root/build/fuzz"
bin="$out/tests/fuzz"
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$out/logs"

# --- seeds ---------------------------------------------------------------------------------------

# Copies files into a seed folder under names made from their paths (assets/data/X.json ->
# assets_data_X.json), so files of the same name from different folders all stay.
seed_files() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  local f
  for f in "$@"; do cp "$f" "$dir/$(echo "${f#"$root"/}" | tr '/' '_')"; done
}

# Every quoted name in these files (keys, component and data types, layer names) as dictionary
# entries, after the hand-written tokens of tests/fuzz/dict/<h>.dict.
make_dict() {
  local h="$1"
  shift
  {
    cat "tests/fuzz/dict/$h.dict"
    grep -ohE '"[A-Za-z_][A-Za-z0-9_ ]{0,40}"' "$@" | sort -u | sed 's/"/\\"/g; s/.*/"&"/'
  } >"$seeds/$h.dict"
}

mapfile -t asset_files < <(find assets tests/data/levelpack -name '*.json' | sort)
mapfile -t project_files < <(find assets tests/data -name project.json | sort)

for h in "${harnesses[@]}"; do
  dir="$seeds/$h"
  mkdir -p "$dir"
  [ -d "tests/fuzz/seeds/$h" ] && cp tests/fuzz/seeds/"$h"/* "$dir/"
  # Every input a harness once failed on runs first in every run, so a fixed fault that comes
  # back fails at once rather than whenever the fuzzer happens on it again.
  if [ -d "tests/fuzz/crashes/$h" ]; then
    for f in tests/fuzz/crashes/"$h"/*; do cp "$f" "$dir/crash_$(basename "$f")"; done
  fi
  case "$h" in
  assets)
    seed_files "$dir" "${asset_files[@]}"
    make_dict assets "${asset_files[@]}"
    ;;
  project)
    seed_files "$dir" "${project_files[@]}"
    make_dict project "${project_files[@]}"
    ;;
  save_store)
    # Byte 0 says which files exist (1 save.json, 2 save.json.bak, 4 a leftover save.json.tmp;
    # 8 and 16 make save.json or the backup a FIFO, 32 makes save.json huge); then save.json,
    # a NUL, the backup. See tests/fuzz/fuzz_save_store.cpp.
    printf '\001{\n  "levels-completed-count": 3\n}\n' >"$dir/valid"
    printf '\003{\n  "levels-completed-count": 4\n}\n\000{\n  "levels-completed-count": 3\n}\n' >"$dir/with_backup"
    printf '\001' >"$dir/empty_save"
    printf '\002\000{"levels-completed-count": 2}' >"$dir/only_backup"
    printf '\003{"levels-completed-count": 4, "x": \000{"levels-completed-count": 3}' >"$dir/cut_with_backup"
    printf '\007{"levels-completed-count": 5}\000{"levels-completed-count": 4}' >"$dir/leftover_temp"
    printf '\001{"a": 1, "b": -2147483648, "c": 2147483647, "d": 0}' >"$dir/limits"
    printf '\003[1, 2]\000{"levels-completed-count": 1.5}' >"$dir/wrong_shapes"
    ;;
  recording)
    # A recording made by the game itself: the bot plays the first seconds of a level.
    rec_tmp="$out/tmp/recording-seed"
    rm -rf "$rec_tmp"
    mkdir -p "$rec_tmp"
    if ! ASAN_OPTIONS=detect_leaks=0 "$out/stillblade" --headless --autoplay --frames 300 \
      --record "$dir/autoplay.txt" --save-dir "$rec_tmp/save" >"$rec_tmp/log" 2>&1; then
      echo "fuzz: warning: the game could not make a seed recording:" >&2
      tail -n 5 "$rec_tmp/log" >&2
      rm -f "$dir/autoplay.txt"
    fi
    rm -rf "$rec_tmp"
    ;;
  command_line)
    # Real command lines (README, tests, CI), one argument per NUL-separated field.
    i=0
    while IFS= read -r line; do
      i=$((i + 1))
      # shellcheck disable=SC2086
      printf '%s\0' $line | head -c -1 >"$dir/line$i"
    done <<'EOF'
--help
--headless --frames 600
--headless --frames 120 --save-dir build/e2e-save
--video-driver offscreen --frames 180 --screenshot shot.png
--autoplay
--headless --autoplay --frames 216000
--headless --levels tests/data/levelpack/good --replay in.txt --trace t.jsonl
--headless --levels pack --record in.txt --trace t.jsonl
--headless --replay in.txt --record in.txt
--validate assets
--scene TestArena --assets assets
--frames -1
EOF
    ;;
  esac
done

# --- runs ----------------------------------------------------------------------------------------

run_one() {
  local h="$1"
  local art="$out/artifacts/$h/" corpus="$out/corpus/$h" tmp="$out/tmp/$h"
  mkdir -p "$art" "$corpus" "$tmp"
  local dict=()
  [ -f "$seeds/$h.dict" ] && dict=(-dict="$seeds/$h.dict")
  [ ! -f "$seeds/$h.dict" ] && [ -f "tests/fuzz/dict/$h.dict" ] && dict=(-dict="tests/fuzz/dict/$h.dict")
  TMPDIR="$tmp" \
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin/fuzz_$h" "$corpus" "$seeds/$h" "${dict[@]}" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -detect_leaks=1 \
    -max_len="${max_len[$h]}" -print_final_stats=1 -artifact_prefix="$art" \
    >"$out/logs/$h.log" 2>&1
}

summary() {
  local h="$1" status="$2" log="$out/logs/$1.log"
  local runs rate cov ft corp
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -oE '(INITED|NEW|REDUCE|pulse|DONE|RELOAD) +cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$' || true)
  ft=$(grep -oE ' ft: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$' || true)
  corp=$(grep -oE ' corp: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$' || true)
  local unit
  unit=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
  # The most telling line: what was thrown, the sanitizer's finding, the broken promise; else
  # libFuzzer's own verdict (deadly signal, timeout, out-of-memory, leak).
  local problem="" pattern
  for pattern in 'what\(\): .*' 'runtime error: .*' 'broken promise: .*' \
    'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer): [^(]*' 'ALARM: .*' \
    'ERROR: libFuzzer: .*' 'out-of-memory .*'; do
    problem=$(grep -m 1 -oE "$pattern" "$log" || true)
    [ -n "$problem" ] && break
  done
  if [ "$status" -eq 0 ] && [ -z "$problem" ]; then
    echo "fuzz: $h: ok: ${runs:-?} runs (${rate:-?}/s), cov ${cov:-?}, ft ${ft:-?}, corpus ${corp:-?}"
    return 0
  fi
  echo "fuzz: $h: FAILED (exit $status): ${problem:-see the log}"
  echo "fuzz: $h:   reproducer: ${unit:-none written}; log: $log"
  [ -n "$unit" ] && echo "fuzz: $h:   again: $bin/fuzz_$h $unit"
  return 1
}

echo "fuzz: ${harnesses[*]} for ${seconds}s each, up to $cores at a time"
running=0
for h in "${harnesses[@]}"; do
  rm -f "$out/logs/$h.status"
  if [ "$running" -ge "$cores" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  (
    status=0
    run_one "$h" || status=$?
    echo "$status" >"$out/logs/$h.status"
  ) &
  running=$((running + 1))
done
wait
failed=0
for h in "${harnesses[@]}"; do
  summary "$h" "$(cat "$out/logs/$h.status" 2>/dev/null || echo 1)" || failed=1
done
exit "$failed"
