#!/usr/bin/env bash
# Runs the whole test suite: every configuration, from configure to test.
# First installs the Debian packages the suite needs where it may (as root or
# through sudo), or stops naming them. Each step is a CMake workflow preset;
# build trees land in build/<preset>.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

workflows=(release debug static
  windows-x86 windows-x86-debug windows-x86-msvc windows-x86-msvc-debug
  windows-x64 windows-x64-debug windows-x64-msvc windows-x64-msvc-debug
  asan tsan fuzz bench
  windows-x86-msvcrt windows-x64-msvcrt
  clang multi
  linux-aarch64 linux-ppc64le linux-s390x
  package-win32 package-win64 package-linux)

# VARDIMOX_WORKFLOWS="release debug" runs those alone.
if [[ -n ${VARDIMOX_WORKFLOWS:-} ]]; then
  read -r -a workflows <<<"$VARDIMOX_WORKFLOWS"
fi

echo "=== format"
bash scripts/format.sh --check

# The workflows are independent (each its own build tree and Wine prefix), so
# they run side by side in lanes: one lane for every three cores, at most
# five, or VARDIMOX_LANES. (Most of a Windows workflow's time is Wine
# starting one test program after another on one core.) Each workflow's output goes to build/logs/<preset>.log and
# is printed whole when it ends, so the log reads one workflow at a time.
cores=$(nproc 2>/dev/null || echo 1)
lanes=${VARDIMOX_LANES:-$((cores / 3))}
((lanes < 1)) && lanes=1
((lanes > 5)) && lanes=5
mkdir -p build/logs
echo "=== ${#workflows[@]} workflows in ${lanes} lane(s)"

run_one() {
  local w=$1 start=$SECONDS rc=0
  cmake --workflow --preset "$w" --fresh >"build/logs/$w.log" 2>&1 || rc=$?
  {
    echo "=== workflow: $w"
    cat "build/logs/$w.log"
    if ((rc == 0)); then
      echo "=== workflow $w passed in $((SECONDS - start)) s"
    else
      echo "=== workflow $w FAILED (exit $rc) after $((SECONDS - start)) s"
    fi
  } | flock build/logs/.print cat
  return "$rc"
}

failed=()
pids=()
names=()
next=0
while ((next < ${#workflows[@]} || ${#pids[@]} > 0)); do
  while ((next < ${#workflows[@]} && ${#pids[@]} < lanes)); do
    run_one "${workflows[next]}" &
    pids+=($!)
    names+=("${workflows[next]}")
    next=$((next + 1))
  done
  # Wait for any one lane, then reap every lane that has ended.
  wait -n || true
  keep_pids=()
  keep_names=()
  for i in "${!pids[@]}"; do
    if kill -0 "${pids[i]}" 2>/dev/null; then
      keep_pids+=("${pids[i]}")
      keep_names+=("${names[i]}")
    elif ! wait "${pids[i]}"; then
      failed+=("${names[i]}")
    fi
  done
  pids=("${keep_pids[@]+"${keep_pids[@]}"}")
  names=("${keep_names[@]+"${keep_names[@]}"}")
done

if ((${#failed[@]} > 0)); then
  echo "=== FAILED workflows: ${failed[*]} (logs in build/logs/)"
  exit 1
fi
# What each package holds, from the package workflows' archives.
for kind in win32 win64 linux; do
  if [[ " ${workflows[*]} " == *" package-$kind "* ]]; then
    echo "=== package listing: $kind"
    cmake -DKIND=$kind -DBUILD_DIR=build/package-$kind -P tests/package/check_package.cmake
  fi
done
echo "=== all workflows passed in ${SECONDS} s: ${workflows[*]}"
