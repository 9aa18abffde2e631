#!/usr/bin/env bash
# The unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded tests under
# ThreadSanitizer, each in its own build folder (build-asan, build-tsan). Exits non-zero on a finding.
# The thread-sanitizer build compiles only the test files that hold threaded tests (see
# tests/CMakeLists.txt) and the layers they link.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENDEL_BUILD_PLUGINS=OFF -DQUENDEL_BUILD_BENCHMARKS=OFF)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit tests"
asan_build() {
    cmake -S . -B build-asan "${common[@]}" -DQUENDEL_SANITIZE=address,undefined
    cmake --build build-asan -j "$QUENDEL_JOBS"
}
quendel_stage "ASan+UBSan: configure and build" asan_build
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
LSAN_OPTIONS=suppressions="$QUENDEL_ROOT/tools/sanitizers/lsan.supp" \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions="$QUENDEL_ROOT/tools/sanitizers/ubsan.supp" \
    quendel_stage "ASan+UBSan: tests" ctest --test-dir build-asan --output-on-failure -j "$QUENDEL_JOBS" --timeout 1800

echo "== ThreadSanitizer: threaded tests"
tsan_build() {
    cmake -S . -B build-tsan "${common[@]}" -DQUENDEL_SANITIZE=thread
    cmake --build build-tsan -j "$QUENDEL_JOBS"
}
quendel_stage "TSan: configure and build" tsan_build
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$QUENDEL_ROOT/tools/sanitizers/tsan.supp" \
    quendel_stage "TSan: threaded tests" ctest --test-dir build-tsan --output-on-failure -j "$QUENDEL_JOBS" --timeout 1800 \
    -R "$(cat "$QUENDEL_ROOT/tools/sanitizers/threaded-tests.regex")"
