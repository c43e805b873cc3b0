#!/usr/bin/env bash
# Regenerates tests/abi/libVardimox.abi, the baseline of the Linux library's
# binary interface, from the sources as they are. Run it only for a deliberate
# change of the interface, and commit the new baseline with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -DMODE=update -DSOURCE_DIR="$PWD" -DWORK="$PWD/build/abi" \
  -DBASELINE="$PWD/tests/abi/libVardimox.abi" -DCXX="${CXX:-g++}" \
  -P tests/abi/abi_test.cmake
