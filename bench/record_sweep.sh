#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
#
# What the recording library costs a host, on 1 to all cores: the overhead
# program (record_overhead.cpp) through the library alone, recording to a
# trace on a RAM disk, and in shadow mode (the library as its own candidate,
# so that no difference is written); each figure the
# best of REPEAT runs, the runs of one thread count interleaved. Prints a
# Markdown table: ns per call per thread, million calls per second, the
# trace's bytes per call and the bytes per second written.
#
#   bench/record_sweep.sh [BUILD [CALLS [REPEAT [THREADS...]]]]
#
# BUILD is the bench preset's tree (build/bench); CALLS per thread (2000000).
# The trace goes to $VARDIMOX_SWEEP_DIR (/dev/shm) and is removed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build/bench}" && pwd)
calls=${2:-2000000}
repeat=${3:-5}
shift $(($# < 3 ? $# : 3))
threads=("$@")
if ((${#threads[@]} == 0)); then
  cores=$(nproc)
  threads=(1 2 4 8)
  ((cores > 8)) && threads+=("$cores")
fi
dir=${VARDIMOX_SWEEP_DIR:-/dev/shm}
prog=$build/bench/vardimox_record_overhead
lib=$build/src/libVardimox.so.1
trace=$dir/vardimox-sweep-$$.trace
[[ -x $prog && -e $lib && -d $build/record ]] || {
  echo "build the bench preset first: cmake --workflow --preset bench" >&2
  exit 2
}
shadow_trace=${trace%.trace}-shadow.trace
trap 'rm -f "$trace" "$shadow_trace"' EXIT

# One run: prints "NS MCALLS BYTES" (BYTES 0 without a trace file).
one() {
  local mode=$1 t=$2 out bytes=0
  case $mode in
  alone) out=$("$prog" "$t" "$calls") ;;
  shm | shadow)
    local file=$trace
    local env=(LD_LIBRARY_PATH="$build/record" VARDIMOX_RECORD_TARGET="$lib"
      VARDIMOX_RECORD_FILE="$file" VARDIMOX_RECORD_MAX_MB=1000000)
    [[ $mode == shadow* ]] && env+=(VARDIMOX_SHADOW="$lib")
    out=$(env "${env[@]}" "$prog" "$t" "$calls" 2>/dev/null)
    [[ $file == "$trace" ]] && bytes=$(stat -c %s "$trace") && rm -f "$trace" "$shadow_trace"
    ;;
  esac
  sed -E 's/.*: ([0-9.]+) ns per call per thread, ([0-9.]+) million.*/\1 \2/' <<<"$out" |
    tr '\n' ' '
  echo "$bytes"
}

modes=(alone shm shadow)
echo "| threads | mode | ns per call per thread | million calls/s | bytes per call | trace GB/s |"
echo "|---:|---|---:|---:|---:|---:|"
for t in "${threads[@]}"; do
  declare -A ns=() mc=() by=()
  for ((r = 0; r < repeat; r++)); do
    for m in "${modes[@]}"; do
      read -r n c b < <(one "$m" "$t")
      if [[ -z ${ns[$m]:-} ]] || awk "BEGIN{exit !($n < ${ns[$m]})}"; then
        ns[$m]=$n mc[$m]=$c by[$m]=$b
      fi
    done
  done
  for m in "${modes[@]}"; do
    total=$((t * calls))
    if [[ ${by[$m]} != 0 ]]; then
      per=$(awk "BEGIN{printf \"%.1f\", ${by[$m]} / $total}")
      gbs=$(awk "BEGIN{printf \"%.2f\", ${by[$m]} / $total * ${mc[$m]} * 1e6 / 1e9}")
    else
      per="" gbs=""
    fi
    name=$m
    case $m in
    alone) name="the library alone" ;;
    shm) name="recording, trace on $dir" ;;
    shadow) name="shadow (the library beside itself), trace on $dir" ;;
    esac
    echo "| $t | $name | ${ns[$m]} | ${mc[$m]} | $per | $gbs |"
  done
  unset ns mc by
done
