#!/usr/bin/env bash
# Regenerates the reference images in tests/data/reference-images/ from the current build.
#
#   tools/update-reference-images.sh [build-dir]     (default: build)
#
# Builds the test binaries, then runs every test binary that draws (look_tests, controls_tests and
# any other that compares images) with QUENDEL_UPDATE_REFERENCE_IMAGES=1, which makes
# ImageHarness::matchesReference write its image instead of comparing. Review the changed PNGs
# (git diff --stat, an image viewer) before committing them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja >/dev/null

ran=0
for area in look controls editor presets; do
    if [ -d "$root/tests/$area" ]; then
        cmake --build "$build" -j3 --target "${area}_tests"
        binary="$(find "$build/tests" -maxdepth 1 -type f -name "${area}_tests" | head -n 1)"
        if [ -n "$binary" ]; then
            echo "Writing reference images of ${area}_tests"
            QUENDEL_UPDATE_REFERENCE_IMAGES=1 "$binary" --gtest_brief=1
            ran=1
        fi
    fi
done

if [ "$ran" = 0 ]; then
    echo "No drawing test binary found" >&2
    exit 1
fi
git -C "$root" status --short -- tests/data/reference-images
