#!/usr/bin/env python3
"""Checks that every object of a build read juce_core from the patched copy (cmake/JuceCorePatch.cmake).

A file that still reads a header of Debian's own juce_core folder would compile JUCE's unpatched
UTF-8 decoder inline, and the linker may then keep either version. Reads the dependencies Ninja
recorded while compiling: run after a build.

The objects of a target named with --exempt must instead read Debian's folder and nothing of the
copy: such a target measures Debian's juce_core against the patched one, and would measure the
copy twice if its include order changed.

usage: check-patched-juce-core.py <build folder> <original juce_core folder> <patched juce_core folder>
                                  [--exempt <target>]...
"""
import argparse
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("original")
    parser.add_argument("patched")
    parser.add_argument("--exempt", action="append", default=[])
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    original = os.path.normpath(args.original) + "/"
    patched = os.path.normpath(args.patched) + "/"
    exempt_dirs = [f"/CMakeFiles/{target}.dir/" for target in args.exempt]
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True, text=True).stdout
    target, exempt, seeing_copy, stale, exempt_seeing_original = None, False, 0, [], 0
    for line in deps.splitlines():
        if line and not line.startswith(" "):
            target = line.split(":")[0]
            exempt = any(d in "/" + target for d in exempt_dirs)
            continue
        # Ninja records a path as the compiler named it: relative to the build folder when the
        # compiler cache made it so.
        path = os.path.normpath(os.path.join(build, line.strip()))
        if exempt:
            if path.startswith(patched):
                stale.append(f"{target} (must read Debian's juce_core only): {path}")
            elif path == original + "juce_core.h":
                exempt_seeing_original += 1
        elif path.startswith(original):
            stale.append(f"{target}: {path}")
        elif path == patched + "juce_core.h":
            seeing_copy += 1
    if stale:
        print("objects that read the wrong juce_core:\n  " + "\n  ".join(sorted(set(stale))[:40]))
        return 1
    if seeing_copy == 0:
        print("no object recorded as reading the patched juce_core: is the build complete?")
        return 1
    print(f"{seeing_copy} objects read the patched juce_core, none the original "
          f"(but {exempt_seeing_original} of {', '.join(args.exempt) or 'no exempt target'}, on purpose)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
