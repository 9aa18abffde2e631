#!/usr/bin/env bash
# Configures and builds everything (Release) in build/: the two plug-ins, the host, tests, benchmarks.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build -j "$QUENDEL_JOBS"
