#!/usr/bin/env bash
# Rewrites every sample output in README.md and docs/ (the blocks between
# `<!-- sample: NAME -->` and `<!-- /sample -->`) with what the tools print,
# built from this tree with the release preset. The suite's docs.samples test
# runs the same generators and fails when a committed sample differs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
VARDIMOX_UPDATE_DOCS=1 ctest --test-dir build/release --no-tests=error -R '^docs\.samples$' --output-on-failure
git --no-pager diff --stat -- '*.md' 2>/dev/null || true
