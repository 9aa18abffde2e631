#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and integration tests (CTest),
# the same unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, and a bounded fuzzing run over the state and preset document reader.
# Exits non-zero on any failure. QUENDEL_FUZZ_RUNS sets the number of fuzzing runs (default 60000).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
source "$here/build-env.sh"

bash "$here/run-sanitizers.sh"
bash "$here/run-fuzz.sh" "${QUENDEL_FUZZ_RUNS:-60000}"

echo "== Unit and integration tests (Release, both deliverables in the headless host)"
cd "$QUENDEL_ROOT/build"
ctest --output-on-failure -j "$QUENDEL_JOBS" --timeout 900
