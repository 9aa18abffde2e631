#!/usr/bin/env python3
"""Checks that every object of a build read juce_core from the patched copy (cmake/JuceCorePatch.cmake).

A file that still reads a header of Debian's own juce_core folder would compile JUCE's unpatched
UTF-8 decoder inline, and the linker may then keep either version. Reads the dependencies Ninja
recorded while compiling: run after a build.

usage: check-patched-juce-core.py <build folder> <original juce_core folder> <patched juce_core folder>
"""
import os
import subprocess
import sys


def main():
    build, original, patched = sys.argv[1:4]
    build = os.path.abspath(build)
    original = os.path.normpath(original) + "/"
    patched = os.path.normpath(patched) + "/"
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True, text=True).stdout
    target, seeing_copy, stale = None, 0, []
    for line in deps.splitlines():
        if line and not line.startswith(" "):
            target = line.split(":")[0]
            continue
        # Ninja records a path as the compiler named it: relative to the build folder when the
        # compiler cache made it so.
        path = os.path.normpath(os.path.join(build, line.strip()))
        if path.startswith(original):
            stale.append(f"{target}: {path}")
        elif path == patched + "juce_core.h":
            seeing_copy += 1
    if stale:
        print("objects that read Debian's unpatched juce_core:\n  " + "\n  ".join(sorted(set(stale))[:40]))
        return 1
    if seeing_copy == 0:
        print("no object recorded as reading the patched juce_core: is the build complete?")
        return 1
    print(f"{seeing_copy} objects read the patched juce_core, none the original")
    return 0


if __name__ == "__main__":
    sys.exit(main())
