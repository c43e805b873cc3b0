#!/usr/bin/env bash
# Rewrites every sample output in README.md and docs/ (the blocks between
# `<!-- sample: NAME -->` and `<!-- /sample -->`) with what the tools print,
# and the pictures in docs/img/ with what vardimox-cli --svg draws, built
# from this tree with the release preset. The suite's docs.samples and
# svg.pictures tests run the same generators and fail when a committed
# sample or picture differs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
python3 tests/exports/names_table.py --source . --write
python3 tests/release/packages_list.py --source . --write
VARDIMOX_UPDATE_DOCS=1 ctest --test-dir build/release --no-tests=error -R '^(docs\.samples|svg\.pictures)$' --output-on-failure
git --no-pager diff --stat -- '*.md' docs/img 2>/dev/null || true
