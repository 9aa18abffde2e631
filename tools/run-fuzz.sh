#!/usr/bin/env bash
# Fuzzes the state and preset document reader with libFuzzer (clang, AddressSanitizer) for a bounded
# time, starting from the seed corpus of real documents in tests/data/fuzz-corpus, with an XML
# dictionary (tests/fuzz/xml.dict) so that it explores the document's structure. A crash is saved
# as build-fuzz/crash-*; copy it into tests/data/fuzz-crashes/, where a unit test replays every file.
# usage: tools/run-fuzz.sh [runs] [seed]   (default 60000 runs from seed 1: the same inputs every
# time, so a CI run is repeatable; give another seed or more runs to explore further)
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"
runs="${1:-60000}"
seed="${2:-1}"

# The fuzzer links the processor layer and what lies below it; nothing else is built.
fuzz_build() {
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQUENDEL_FUZZ=ON -DQUENDEL_BUILD_TESTS=OFF -DQUENDEL_BUILD_PLUGINS=OFF -DQUENDEL_BUILD_BENCHMARKS=OFF \
        -DQUENDEL_SANITIZE=fuzzer-no-link,address
    cmake --build build-fuzz -j "$QUENDEL_JOBS" --target state_document_fuzzer
}
quendel_stage "fuzz: configure and build" fuzz_build

corpus=build-fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"
cp tests/data/fuzz-corpus/* "$corpus"/ 2>/dev/null || true
cp tests/data/fuzz-crashes/* "$corpus"/ 2>/dev/null || true

cd build-fuzz
fuzz_run() {
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
        ./tests/fuzz/state_document_fuzzer corpus -dict="$QUENDEL_ROOT/tests/fuzz/xml.dict" -runs="$runs" -seed="$seed" \
        -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
        -print_final_stats=1 2>&1 | tee fuzz.log | grep -E "^(#[0-9]+ +(INITED|DONE)|Done|stat::number_of_executed_units|==[0-9]+==ERROR)" || true
}
quendel_stage "fuzz: $runs runs" fuzz_run
if grep -q "ERROR: AddressSanitizer\|ERROR: libFuzzer\|deadly signal\|SUMMARY: libFuzzer" fuzz.log; then
    echo "The fuzzer found a crash; see build-fuzz/fuzz.log and build-fuzz/crash-*"
    exit 1
fi
