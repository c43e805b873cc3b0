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
  release-packages)

# VARDIMOX_WORKFLOWS="release debug" runs those alone.
if [[ -n ${VARDIMOX_WORKFLOWS:-} ]]; then
  read -r -a workflows <<<"$VARDIMOX_WORKFLOWS"
fi

echo "=== format"
bash scripts/format.sh --check

# The workflows are independent (each its own build tree; the Windows ones
# share one Wine prefix per architecture, build/wine-x86 and build/wine-x64,
# made once under a lock), so they run side by side in lanes: one lane for every three cores, at most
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

# The tests of every workflow, from the summary CTest prints at the end of
# each log: "N% tests passed, F tests failed out of T", with the skipped ones
# (counted in T) and the disabled ones (not counted) listed after it.
totals() {
  local passed=0 failed=0 skipped=0 w line t f s
  for w in "${workflows[@]}"; do
    [[ -f build/logs/$w.log ]] || continue
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "build/logs/$w.log" | tail -n 1 || true)
    [[ -n $line ]] || continue
    t=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    f=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
    s=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "build/logs/$w.log" || true)
    passed=$((passed + t - f - s))
    failed=$((failed + f))
    skipped=$((skipped + s + $(grep -cE '^[[:space:]]+[0-9]+ - .* \(Disabled\)$' "build/logs/$w.log" || true)))
  done
  echo "$passed passed, $failed failed, $skipped skipped"
}

if ((${#failed[@]} > 0)); then
  echo "=== FAILED workflows: ${failed[*]} (logs in build/logs/)"
  totals
  exit 1
fi
# What each package holds, from the single package workflows' archives
# (release-packages checks its own as its tests).
for kind in win32 win64 linux; do
  if [[ " ${workflows[*]} " == *" package-$kind "* ]]; then
    echo "=== package listing: $kind"
    arch=x86
    [[ $kind == win64 ]] && arch=x64
    cmake -DKIND=$kind -DBUILD_DIR=build/package-$kind -DWINEPREFIX="$PWD/build/wine-$arch" \
      -P tests/package/check_package.cmake
  fi
done
echo "=== all workflows passed in ${SECONDS} s: ${workflows[*]}"
totals
