#!/usr/bin/env bash
# The batch benchmark once per kernel set, as one table: ns per element of the
# exported scalar routines in a loop and of each kernel set, with the speedup
# over the scalar loop.
#   bench/batch_bench.sh PROGRAM [RUNNER...]
# PROGRAM is vardimox_batch_bench of a build; RUNNER runs it (wine for the
# Windows builds). Kernel sets the processor lacks are left out.
# Each kernel set runs VARDIMOX_BENCH_RUNS times (3 by default). A whole run
# may land on a slower phase of a shared processor, its scalar loop and
# batch calls alike, so each speedup is taken within one run: for each row
# and kernel set, the run whose scalar loop was fastest.
set -euo pipefail
if (($# < 1)); then
  echo "usage: bench/batch_bench.sh PROGRAM [RUNNER...]" >&2
  exit 2
fi
program=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
runs=${VARDIMOX_BENCH_RUNS:-3}
for ((run = 0; run < runs; run++)); do
  for isa in sse2 avx2 avx512 neon; do
    # A line names the kernel set that ran: one the processor lacks is not it.
    VARDIMOX_BATCH_ISA=$isa "$@" "$program" | tr -d '\r' | awk -F'|' -v want="$isa" '$4 == want' >>"$out"
  done
done
awk -F'|' '
  {
    key = $1 "|" $2
    if (!(key in order)) { order[key] = ++rows; names[rows] = key }
    if (!(key in scalar) || $3 + 0 < scalar[key]) scalar[key] = $3 + 0
    # Of the runs of a kernel set, the one whose scalar loop was fastest.
    if (!((key, $4) in own) || $3 + 0 < own[key, $4]) {
      own[key, $4] = $3 + 0
      ns[key, $4] = $5 + 0
    }
    if (!($4 in seen)) { seen[$4] = 1; isas[++nisa] = $4 }
  }
  END {
    head = "| routine / inputs | n | scalar loop"
    rule = "|---|---:|---:"
    for (j = 1; j <= nisa; j++) { head = head " | " isas[j] " | x"; rule = rule "|---:|---:" }
    print head " |"
    print rule "|"
    for (i = 1; i <= rows; i++) {
      key = names[i]
      split(key, part, "|")
      line = "| " part[1] " | " part[2] " | " sprintf("%.2f", scalar[key])
      for (j = 1; j <= nisa; j++) {
        t = ns[key, isas[j]]
        line = line " | " sprintf("%.2f", t) " | " (t > 0 ? sprintf("%.1f", own[key, isas[j]] / t) : "")
      }
      print line " |"
    }
  }' "$out"
