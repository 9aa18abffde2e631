#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest. Exits non-zero on a failure.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-deps.sh"
"$here/build.sh"
source "$here/build-env.sh"
cd "$QUENDEL_ROOT/build"
ctest --output-on-failure -j "$QUENDEL_JOBS" --timeout 900
