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
  linux-aarch64 linux-ppc64le linux-s390x)

echo "=== format"
bash scripts/format.sh --check

for w in "${workflows[@]}"; do
  echo "=== workflow: $w"
  start=$SECONDS
  cmake --workflow --preset "$w" --fresh
  echo "=== workflow $w passed in $((SECONDS - start)) s"
done
echo "=== all workflows passed in ${SECONDS} s: ${workflows[*]}"
