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
  linux-aarch64 linux-ppc64le linux-s390x
  package-win32 package-win64 package-linux)

echo "=== format"
bash scripts/format.sh --check

for w in "${workflows[@]}"; do
  echo "=== workflow: $w"
  cmake --workflow --preset "$w" --fresh
done
for kind in win32 win64 linux; do
  echo "=== package listing: $kind"
  cmake -DKIND=$kind -DBUILD_DIR=build/package-$kind -P tests/package/check_package.cmake
done
echo "=== all workflows passed: ${workflows[*]}"
