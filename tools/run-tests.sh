#!/usr/bin/env bash
# Installs what is missing, checks the layout and the layers of the sources, builds, and runs every
# test: the unit and integration tests (CTest), the same unit tests under AddressSanitizer +
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, and a bounded fuzzing run
# over the state and preset document reader. Exits non-zero on any failure; prints each stage's
# time at the end, so a slow stage is seen at once.
# QUENDEL_FUZZ_RUNS sets the number of fuzzing runs (default 60000).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/build-env.sh"

export QUENDEL_STAGE_LOG
QUENDEL_STAGE_LOG="$(mktemp)"
print_stage_times() {
    echo "== Stage times"
    awk -F'\t' '{ printf "%-40s %5d:%02d  %s\n", $1, $2 / 60, $2 % 60, $3; total += $2 }
                END { printf "%-40s %5d:%02d\n", "total", total / 60, total % 60 }' "$QUENDEL_STAGE_LOG"
    rm -f "$QUENDEL_STAGE_LOG"
}
trap print_stage_times EXIT

quendel_stage "install packages" "$here/install-deps.sh"
quendel_stage "format check" bash "$here/check-format.sh"
quendel_stage "layer check" python3 "$here/check-layers.py"
quendel_stage "Release: configure and build" "$here/build.sh"

bash "$here/run-sanitizers.sh"
bash "$here/run-fuzz.sh" "${QUENDEL_FUZZ_RUNS:-60000}"

echo "== Unit and integration tests (Release, both deliverables in the headless host)"
# Twice as many tests as processors: the host tests spend most of their time waiting for the window
# server and for the host's settle times, so one test a processor leaves them idle. On 2 processors
# this stage takes 5 minutes instead of 9. The sanitizer stages keep one a processor: their tests
# are busy all the time, and more at once only makes each slower.
cd "$QUENDEL_ROOT/build"
quendel_stage "Release: tests" ctest --output-on-failure -j "$((2 * QUENDEL_JOBS))" --timeout 900
