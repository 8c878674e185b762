#!/usr/bin/env bash
# Runs every benchmark briefly and fails when one reports an error (the allocation checks do so
# when a steady frame or step touches the heap). Timings from this run mean nothing.
set -u
status=0
for b in "$@"; do
  out=$("$b" --benchmark_min_time=0.01 2>&1)
  if [ $? -ne 0 ] || grep -q "ERROR OCCURRED" <<<"$out"; then
    echo "$out"; echo "FAILED: $b"; status=1
  fi
done
[ $status -eq 0 ] && echo "ok: $# benchmark programs ran without errors"
exit $status
