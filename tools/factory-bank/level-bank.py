#!/usr/bin/env python3
"""Levels every factory preset by rendering it: sets each preset's "volume" so that its playing
level (the loudest tenth of the sound test's phrase, see tools/factory-bank/BankAudition.h) lands
on the bank's target level. Rewrites the volume lines of resources/factory/*.bank in place.

    cmake --build build --target quendel_factory_bank quendel_bank_audition
    python3 tools/factory-bank/level-bank.py [--build build] [--check]

With --check it only reports the presets that are off target (exit status 1 when any is). The
default preset keeps the registry's defaults and is never touched.
"""

import argparse
import glob
import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FACTORY = os.path.join(ROOT, "resources", "factory")

TARGET_DB = -20.0     # playing level every preset is set to
TOLERANCE_DB = 0.75   # closer than this is left alone, so levelling does not churn the files


def gain(volume):
    """The output gain the engine makes of a normalised "volume" (7.2 * 20^v - 7.2)."""
    return 7.2 * math.pow(20.0, volume) - 7.2


def volume_for(g):
    return math.log(g / 7.2 + 1.0) / math.log(20.0)


def audition(build):
    sources = sorted(glob.glob(os.path.join(FACTORY, "*.bank")))
    with tempfile.TemporaryDirectory() as scratch:
        bank = os.path.join(scratch, "bank.xml")
        subprocess.run([os.path.join(build, "tools", "factory-bank", "quendel-factory-bank"), bank,
                        os.path.join(FACTORY, "parameters.txt")] + sources, check=True)
        out = subprocess.run([os.path.join(build, "tools", "factory-bank", "quendel-bank-audition"), bank],
                             check=True, capture_output=True, text=True).stdout
    rows = {}
    for line in out.splitlines()[1:]:
        path, volume, level, peak, closest, distance = line.split("\t")
        rows[path[: -len(".quendel")]] = (float(volume), float(level), float(peak), closest, float(distance))
    return rows


def set_volume(path, volume):
    """Writes "volume = x" into the preset's own section of whichever source file holds it."""
    header = "[%s]" % path
    for source in sorted(glob.glob(os.path.join(FACTORY, "*.bank"))):
        lines = open(source).read().split("\n")
        if header not in (l.strip() for l in lines):
            continue
        start = next(i for i, l in enumerate(lines) if l.strip() == header)
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
        text = "volume = %.3f" % volume
        for i in range(start + 1, end):
            if re.match(r"\s*volume\s*=", lines[i]):
                lines[i] = text
                break
        else:
            after = next((i for i in range(start + 1, end) if lines[i].startswith("description")), start)
            lines.insert(after + 1, text)
        open(source, "w").write("\n".join(lines))
        return
    sys.exit("no source holds %s" % header)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    for attempt in range(3):
        rows = audition(args.build)
        off = {p: r for p, r in rows.items() if p != "default" and abs(r[1] - TARGET_DB) > TOLERANCE_DB}
        for path, (volume, level, peak, _, _) in sorted(off.items()):
            wanted = volume_for(gain(volume) * math.pow(10.0, (TARGET_DB - level) / 20.0))
            note = " (at the top of its range)" if wanted > 1.0 else ""
            print("%-50s %6.1f dB  volume %.3f -> %.3f%s" % (path, level, volume, min(wanted, 1.0), note))
            if not args.check:
                set_volume(path, min(wanted, 1.0))
        if args.check or not off:
            break
    closest = min(rows.items(), key=lambda item: item[1][4])
    print("%d presets; levels %.1f .. %.1f dB; closest pair %s / %s at %.4f" % (
        len(rows), min(r[1] for r in rows.values()), max(r[1] for r in rows.values()),
        closest[0], closest[1][3], closest[1][4]))
    return 1 if args.check and off else 0


if __name__ == "__main__":
    sys.exit(main())
