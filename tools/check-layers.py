#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

The libraries' include roots stop most such includes at compile time; this check reads the include
lines themselves, so it also sees headers that no build compiles on their own and includes written
as relative paths.

The layers, each with the layers it may include (cmake/QuendelLayers.cmake builds the same):
  api           processor/api
  engine        engine/                            api
  presets-core  the presets/ files on juce_core    api
  processor     processor/                         api engine presets-core
  look          look/                              api processor
  presets       presets/ (the components)          api engine presets-core processor look
  editor        editor/                            every layer below
  plugin        plugin/                            every layer
The engine's tests may include the api and the engine only.

usage: tools/check-layers.py [root]   (default: the repository this script is in)
"""
import os
import re
import sys

ALLOWED = {
    "api": {"api"},
    "engine": {"api", "engine"},
    "presets-core": {"api", "presets-core"},
    "processor": {"api", "engine", "presets-core", "processor"},
    "look": {"api", "processor", "look"},
    "presets": {"api", "engine", "presets-core", "processor", "look", "presets"},
    "editor": {"api", "engine", "presets-core", "processor", "look", "presets", "editor"},
    "plugin": {"api", "engine", "presets-core", "processor", "look", "presets", "editor", "plugin"},
    "engine-tests": {"api", "engine", "engine-tests"},
}
CHECKED_FOLDERS = ["processor", "engine", "presets", "look", "editor", "plugin", "tests/engine"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def presets_core_names(root):
    """The presets core's files, as the build lists them."""
    with open(os.path.join(root, "cmake", "QuendelLayers.cmake"), encoding="utf-8") as f:
        match = re.search(r"set\(presets_core_names([^)]*)\)", f.read())
    if not match or not match.group(1).split():
        sys.exit("check-layers: no presets core list in cmake/QuendelLayers.cmake")
    return set(match.group(1).split())


def layer_of(path, core_names):
    """The layer of a path relative to the root, or None for a path outside the layers."""
    parts = path.split("/")
    if path.startswith("processor/api/"):
        return "api"
    if path.startswith("tests/engine/"):
        return "engine-tests"
    if parts[0] == "presets" and len(parts) > 1:
        return "presets-core" if os.path.splitext(parts[1])[0] in core_names else "presets"
    if parts[0] in ("processor", "engine", "look", "editor", "plugin") and len(parts) > 1:
        return parts[0]
    return None


def check(root):
    core_names = presets_core_names(root)
    failures = []
    for folder in CHECKED_FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(directory, name)
                source = os.path.relpath(full, root)
                own = layer_of(source, core_names)
                if own is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    # A quoted include resolves next to the including file first, then from the
                    # include roots, whose paths start at the repository root.
                    beside = os.path.normpath(os.path.join(directory, included))
                    target = beside if os.path.exists(beside) else os.path.join(root, included)
                    to = layer_of(os.path.relpath(os.path.normpath(target), root), core_names)
                    if to is not None and to not in ALLOWED[own]:
                        failures.append(f'{source}:{number}: includes "{included}" ({to}), '
                                        f"above its own layer ({own})")
    return failures


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    failures = check(root)
    for failure in failures:
        print(failure)
    if failures:
        print(f"check-layers: {len(failures)} include(s) from a layer above", file=sys.stderr)
        return 1
    print("check-layers: every include points to the file's own layer or one below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
