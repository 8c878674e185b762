#!/usr/bin/env bash
# The perf gate (CTest perf.gate, label perf): counts instructions with callgrind, which a busy
# machine cannot sway, of
#   - the reference arena on raw Bullet (raw_bullet_arena) and in the engine (perf_counts arena),
#     the same steps of the same scene in the same run: the engine may cost at most 1.0x raw Bullet;
#   - a battle frame of the busiest built-in level (perf_counts battle): at most 10% over the
#     figure recorded in FIGURES.
# Each program marks its measured stretch itself (CallgrindRegion.h): valgrind starts with
# instrumentation off and counts everything from the first measured step to the last, every
# function of every step (docs/performance.md). Prints the figures it measured; a failure names
# the figure, its limit and the file to update when a change is meant to cost more.
#
# Usage: perf_gate.sh RAW_BULLET_ARENA PERF_COUNTS FIGURES [arena|battle]
# (both checks by default; "arena" or "battle" runs one of them)
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: perf_gate.sh RAW_BULLET_ARENA PERF_COUNTS FIGURES [arena|battle]" >&2
  exit 2
fi
raw=$1 counts=$2 figures=$3 only=${4:-}
case "$only" in ""|arena|battle) ;; *) echo "perf gate: unknown check '$only' (arena or battle)" >&2; exit 2 ;; esac
do_arena=$([ "$only" != battle ] && echo 1 || echo 0)
do_battle=$([ "$only" != arena ] && echo 1 || echo 0)
if ! command -v valgrind >/dev/null; then
  echo "perf gate: valgrind is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

figure() { # the value of KEY in FIGURES
  local v
  v=$(sed -n "s/^$1=\([0-9][0-9]*\)[[:space:]]*$/\1/p" "$figures")
  if [ -z "$v" ]; then
    echo "perf gate: $figures has no number for '$1'" >&2
    exit 1
  fi
  echo "$v"
}
battle_level=$(figure battle_level)
battle_frames=$(figure battle_frames)
battle_recorded=$(figure battle_frame_instructions)
arena_steps=$(figure arena_steps)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

run() { # NAME, then the command; its counted stretch lands in $tmp/NAME.out.1
  local name=$1
  shift
  if ! valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$tmp/$name.out" "$@" \
      >"$tmp/$name.log" 2>&1; then
    cat "$tmp/$name.log" >&2
    echo "perf gate: '$*' failed under valgrind" >&2
    return 1
  fi
}

# At once: each is one thread, and counts do not depend on what else runs.
pids=()
if [ "$do_arena" = 1 ]; then
  run raw "$raw" "$arena_steps" & pids+=($!)
  run arena "$counts" arena "$arena_steps" & pids+=($!)
fi
if [ "$do_battle" = 1 ]; then
  run battle "$counts" battle "$battle_level" "$battle_frames" & pids+=($!)
fi
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
[ $status -eq 0 ] || exit 1

counted() { # the instructions of the dump NAME's program asked for
  local f="$tmp/$1.out.1" v
  if [ ! -f "$f" ]; then
    echo "perf gate: $1 wrote no counted stretch (was it built against valgrind's callgrind.h?)" >&2
    exit 1
  fi
  v=$(sed -n 's/^\(summary\|totals\): *\([0-9][0-9]*\).*/\2/p' "$f" | head -n 1)
  if [ -z "$v" ]; then
    echo "perf gate: no instruction total in $f" >&2
    exit 1
  fi
  echo "$v"
}
raw_total=0 arena_total=0 battle_total=0
if [ "$do_arena" = 1 ]; then
  raw_total=$(counted raw)
  arena_total=$(counted arena)
fi
[ "$do_battle" = 1 ] && battle_total=$(counted battle)

awk -v raw="$raw_total" -v arena="$arena_total" -v battle="$battle_total" -v steps="$arena_steps" \
    -v frames="$battle_frames" -v level="$battle_level" -v recorded="$battle_recorded" -v file="$figures" \
    -v doArena="$do_arena" -v doBattle="$do_battle" '
BEGIN {
  failed = 0
  if (doArena) {
    rawStep = raw / steps; arenaStep = arena / steps; ratio = arenaStep / rawStep
    printf "reference arena, raw Bullet: %d instructions per step (%d steps)\n", rawStep, steps
    printf "reference arena, engine:     %d instructions per step, %.3fx raw Bullet (limit 1.000x)\n", arenaStep, ratio
    if (ratio > 1.0) { print "perf gate: FAILED: the engine'"'"'s reference arena costs more than raw Bullet"; failed = 1 }
  }
  if (doBattle) {
    frame = battle / frames; drift = frame / recorded
    printf "battle frame, level %d:       %d instructions per frame (%d frames), %.3fx the recorded %d (limit 1.100x)\n", \
           level, frame, frames, drift, recorded
    if (drift > 1.10) {
      printf "perf gate: FAILED: the battle frame costs more than 10%% over its recorded figure (battle_frame_instructions in %s)\n", file
      failed = 1
    }
  }
  if (!failed) print "perf gate: passed"
  exit failed
}'
