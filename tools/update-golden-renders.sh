#!/usr/bin/env bash
# Regenerates the stored renders in tests/data/golden-renders/ from the current build:
#
#   tools/update-golden-renders.sh [build-dir]     (default: build)
#
# Only after a deliberate change of the sound. A change meant to keep the sound passes the golden
# test unchanged (bit-identical), or stays below -100 dB from the stored renders (the test prints the
# worst residual of each set: note it with the change) before the renders are regenerated.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"
build="${1:-build}"
cmake --build "$build" -j "$QUENDEL_JOBS" --target engine_tests
QUENDEL_UPDATE_GOLDEN_RENDERS=1 "$build/tests/engine_tests" --gtest_filter='GoldenRenders.*' --gtest_brief=1
git status --short -- tests/data/golden-renders
