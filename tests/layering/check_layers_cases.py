#!/usr/bin/env python3
"""Runs tools/check-layers.py over small trees, one per case: each case places one file in a layer
with one include line and says whether the check must accept it. The last run is over the real tree.

usage: check_layers_cases.py <repository root>
"""
import os
import shutil
import subprocess
import sys
import tempfile

# (file, include, accepted)
CASES = [
    ("engine/Voice.cpp", "processor/api/ZarnConstants.h", True),
    ("engine/Voice.cpp", "engine/Adsr.h", True),
    ("engine/Voice.cpp", "processor/Params.h", False),
    ("engine/Voice.h", "../processor/Params.h", False),
    ("engine/Voice.cpp", "look/ZarnLookAndFeel.h", False),
    ("processor/api/Contract.h", "engine/SynthEngine.h", False),
    ("processor/api/Contract.h", "RateText.h", True),
    ("processor/Core.cpp", "engine/SynthEngine.h", True),
    ("processor/Core.cpp", "presets/PresetMetadata.h", True),
    ("processor/Core.cpp", "presets/PresetBrowser.h", False),
    ("processor/Core.cpp", "editor/ZarnComponent.h", False),
    ("processor/Core.cpp", "look/ZarnTempoLed.h", False),
    ("presets/PresetCatalogue.cpp", "processor/api/PresetData.h", True),
    ("presets/PresetCatalogue.cpp", "processor/ZarnCore.h", False),
    ("presets/PresetCatalogue.cpp", "PresetBrowser.h", False),
    ("presets/PresetBrowser.cpp", "PresetCatalogue.h", True),
    ("presets/PresetBrowser.cpp", "editor/ZarnScalableComponent.h", False),
    ("look/Led.cpp", "engine/LfoHandler.h", False),
    ("look/Led.cpp", "processor/ZarnCore.h", True),
    ("editor/Panel.cpp", "presets/PresetBrowser.h", True),
    ("editor/Panel.cpp", "plugin/Factory.h", False),
    ("plugin/Factory.cpp", "editor/ZarnComponent.h", True),
    ("tests/engine/rig.h", "processor/Params.h", False),
    ("tests/engine/rig.h", "engine/SynthEngine.h", True),
]

# Headers the cases include, so that relative includes resolve as they would in the repository.
EXISTING = ["processor/api/RateText.h", "presets/PresetCatalogue.h", "presets/PresetBrowser.h", "processor/Params.h"]


def run_check(script, tree):
    return subprocess.run([sys.executable, script, tree], capture_output=True, text=True)


def main():
    root = os.path.abspath(sys.argv[1])
    script = os.path.join(root, "tools", "check-layers.py")
    failures = []
    for file, include, accepted in CASES:
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, "cmake"))
            shutil.copy(os.path.join(root, "cmake", "QuendelLayers.cmake"), os.path.join(tree, "cmake"))
            for header in EXISTING + [file]:
                os.makedirs(os.path.dirname(os.path.join(tree, header)), exist_ok=True)
                with open(os.path.join(tree, header), "a", encoding="utf-8") as f:
                    f.write(f'#include "{include}"\n' if header == file else "#pragma once\n")
            result = run_check(script, tree)
            if (result.returncode == 0) != accepted:
                failures.append(f"{file} including {include}: expected "
                                f"{'accepted' if accepted else 'rejected'}, got exit {result.returncode}\n"
                                f"{result.stdout}{result.stderr}")

    real = run_check(script, root)
    if real.returncode != 0:
        failures.append("the repository itself:\n" + real.stdout + real.stderr)

    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(CASES) - len([f for f in failures if 'repository' not in f])}/{len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
