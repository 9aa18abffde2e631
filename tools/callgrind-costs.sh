#!/usr/bin/env bash
# Prints the engine's cost as callgrind instructions (independent of machine load) beside the
# Google Benchmark times of the same set-ups (bench/BenchRigs.h):
#
#   tools/callgrind-costs.sh [build-dir] [samples]      (defaults: build, 9600 samples = 0.2 s)
#
#   voices1 .. voices6   one, two, four and six held voices at 48 kHz, filters in vector lanes as
#                        the engine renders them
#   engine-mono          the engine at 48 kHz, one note held in mono mode, distortion off
#   engine1 .. engine6   the engine at 48 kHz, one, two, four and six poly voices held, distortion off
#   engine6-distortion   the same with distortion 0.6
#   engine-idle          the engine with no note played (after 0.5 s, the settings' glide from
#                        start-up over)
#   engine-silence-after-notes   the engine 1 s after a six-note chord with distortion 0.6 ended
#                        (valgrind does not flush denormals: the distortion's memories end as
#                        denormals there instead of zeros, which the engine counts as decayed)
#   engine-silence-after-arpeggio   the engine 1 s after an arpeggio ended, arpeggiator and
#                        sequencer still on and waiting for keys
#
# Instructions are counted for the rendering only (set-up and settling excluded), per voice-sample
# and per output sample. Needs valgrind (tools/install-deps.sh) and a Release build with benchmarks
# (tools/build.sh). Times come from one benchmark run on a possibly busy machine: read them as rough.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"
build="${1:-build}"
samples="${2:-9600}"
cases=(voices1 voices2 voices4 voices6 engine-mono engine1 engine2 engine4 engine6 engine6-distortion engine-idle engine-silence-after-notes engine-silence-after-arpeggio)

cmake --build "$build" -j "$QUENDEL_JOBS" --target quendel_callgrind_cases voice_bench engine_bench >/dev/null
command -v valgrind >/dev/null || { echo "valgrind is missing: bash tools/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for name in "${cases[@]}"; do
    valgrind --tool=callgrind --toggle-collect=callgrindMeasuredRegion --callgrind-out-file="$work/$name.out" \
        "$build/bench/quendel_callgrind_cases" "$name" "$samples" >"$work/$name.units" 2>"$work/$name.log" \
        || { cat "$work/$name.log" >&2; exit 1; }
done

"$build/bench/voice_bench" --benchmark_filter='wholeVoices/rate:48000/voices:[1246]/sideBySide:1$' \
    --benchmark_format=json --benchmark_min_time=0.5 >"$work/voice.json" 2>/dev/null
"$build/bench/engine_bench" --benchmark_filter='BM_EngineHeldVoices|BM_EngineSixPolyVoices|BM_EngineNoNotes|BM_EngineSilenceAfterNotes|BM_EngineSilenceAfterArpeggio' \
    --benchmark_format=json --benchmark_min_time=0.5 >"$work/engine.json" 2>/dev/null

python3 - "$work" "${cases[@]}" <<'PY'
import json, os, re, sys
work, cases = sys.argv[1], sys.argv[2:]

def instructions(name):
    # Collected events of the toggled region: the "totals:" (or "summary:") line, Ir first.
    with open(os.path.join(work, name + ".out")) as f:
        for line in f:
            if line.startswith(("totals:", "summary:")):
                return int(line.split()[1])
    raise SystemExit("no totals in the callgrind output of " + name)

def units(name):
    with open(os.path.join(work, name + ".units")) as f:
        text = f.read()
    return int(re.search(r"samples=(\d+)", text).group(1)), int(re.search(r"voices=(\d+)", text).group(1))

times = {}
for program in ("voice", "engine"):
    with open(os.path.join(work, program + ".json")) as f:
        for b in json.load(f)["benchmarks"]:
            times[b["name"]] = b
def ns(benchmark, counter):
    b = times.get(benchmark)
    return b[counter] * 1e9 if b and counter in b else None

# ns per voice-sample, ns per output sample
bench_of = {
    "voices1": (ns("wholeVoices/rate:48000/voices:1/sideBySide:1", "per_voice_sample"), None),
    "voices2": (ns("wholeVoices/rate:48000/voices:2/sideBySide:1", "per_voice_sample"), None),
    "voices4": (ns("wholeVoices/rate:48000/voices:4/sideBySide:1", "per_voice_sample"), None),
    "voices6": (ns("wholeVoices/rate:48000/voices:6/sideBySide:1", "per_voice_sample"), None),
    "engine-mono": (None, ns("BM_EngineHeldVoices/voices:0", "time_per_sample")),
    "engine1": (None, ns("BM_EngineHeldVoices/voices:1", "time_per_sample")),
    "engine2": (None, ns("BM_EngineHeldVoices/voices:2", "time_per_sample")),
    "engine4": (None, ns("BM_EngineHeldVoices/voices:4", "time_per_sample")),
    "engine6": (None, ns("BM_EngineSixPolyVoices/0", "time_per_sample")),
    "engine6-distortion": (None, ns("BM_EngineSixPolyVoices/1", "time_per_sample")),
    "engine-idle": (None, ns("BM_EngineNoNotes", "time_per_sample")),
    "engine-silence-after-notes": (None, ns("BM_EngineSilenceAfterNotes", "time_per_sample")),
    "engine-silence-after-arpeggio": (None, ns("BM_EngineSilenceAfterArpeggio", "time_per_sample")),
}

def cell(value, digits=0):
    return "" if value is None else format(value, ",.%df" % digits)

print("| case | instructions per voice-sample | instructions per output sample | ns per voice-sample | ns per output sample |")
print("|---|---:|---:|---:|---:|")
for name in cases:
    total = instructions(name)
    samples, voices = units(name)
    per_voice_ns, per_sample_ns = bench_of[name]
    if per_voice_ns is None and per_sample_ns is not None and voices:
        per_voice_ns = per_sample_ns / voices
    if per_sample_ns is None and per_voice_ns is not None and voices:
        per_sample_ns = per_voice_ns * voices
    print("| %s | %s | %s | %s | %s |" % (name, cell(total / (samples * voices)) if voices else "",
                                           cell(total / samples), cell(per_voice_ns, 1), cell(per_sample_ns, 1)))
PY
