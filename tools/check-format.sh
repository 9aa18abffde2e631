#!/usr/bin/env bash
# Fails when a tracked source file differs from the layout of the repository's .clang-format. That
# includes the JUCE patches' own code (cmake/juce-patches/juce_core/ and juce_gui_basics/), which the
# patched files include.
# Fix with: clang-format -i <file>
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    echo "clang-format is missing: install the Debian package clang-format" >&2
    exit 2
fi
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -P "$(nproc)" -n 40 clang-format --dry-run --Werror
echo "check-format: every tracked source file is laid out by .clang-format"
