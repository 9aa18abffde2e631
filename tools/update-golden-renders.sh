#!/usr/bin/env bash
# Regenerates the stored renders in tests/data/golden-renders/ from the current build:
#
#   tools/update-golden-renders.sh [build-dir]              (default: build) checksums and samples
#   tools/update-golden-renders.sh [build-dir] checksums    checksums only, stored samples kept
#
# Only after a deliberate change of the sound. A change meant to keep the sound passes the golden
# test unchanged (bit-identical), or stays below -100 dB from the stored renders (the test prints the
# worst residual of each set: note it with the change). After such an inexact change update the
# checksums only: the stored samples stay the reference of the sound before it, so that the residuals
# of several inexact changes are each measured against that same sound and cannot add up unseen. A
# render added to a set needs the full update (it has no stored samples yet).
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"
build="${1:-build}"
mode=1
if [ "${2:-}" = checksums ]; then
    mode=checksums
elif [ -n "${2:-}" ]; then
    echo "usage: $0 [build-dir] [checksums]" >&2
    exit 2
fi
cmake --build "$build" -j "$QUENDEL_JOBS" --target engine_tests
QUENDEL_UPDATE_GOLDEN_RENDERS="$mode" "$build/tests/engine_tests" --gtest_filter='GoldenRenders.*' --gtest_brief=1
git status --short -- tests/data/golden-renders
