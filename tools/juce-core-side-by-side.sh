#!/usr/bin/env bash
# What the juce_core patch (cmake/JuceCorePatch.cmake) costs: the same benchmarks against Debian's
# juce_core and against the patched one, measured in one run and printed side by side.
#
#   bash tools/juce-core-side-by-side.sh strings [rounds] [filter]
#       String operations on 10 KB texts and 1,000 names of each script (ASCII, Latin, Cyrillic, Greek,
#       CJK, Hangul, Thai, Devanagari, emoji), mixed UTF-8 and ill-formed text:
#       build/bench/string_original_bench (Debian's) against build/bench/string_patched_bench; build
#       first with tools/build.sh. A filter such as '/(thai|emoji)$' picks scripts.
#   bash tools/juce-core-side-by-side.sh presets [rounds] [filter]
#       the preset listing and catalogue benchmarks of build/ against the same built in
#       build-debian-core/ with -DQUENDEL_PATCH_JUCE_CORE=OFF (configured and built here).
#
# The two programs run in turn (the string benchmarks one operation at a time: those whose names
# share the part before the first '/'), round after round (5 by default), the first of each pair
# changing from one operation and round to the next, all on one processor (QUENDEL_BENCH_CPU; by
# default the last of those this process may run on, which in a container or under taskset need not
# be the machine's last); a benchmark's figure is its best over the rounds (CPU time, or wall time
# where it measures that).
# The table: benchmark, Debian, patched, patched/Debian.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"
mode="${1:-strings}"
rounds="${2:-5}"
cpu="${QUENDEL_BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}"
case "$mode" in
strings)
    filter="${3:-.}"
    debian=(build/bench/string_original_bench)
    patched=(build/bench/string_patched_bench)
    ;;
presets)
    # The arrow step at 20,000 presets, the menu, a whole walk, the catalogue's sort and scan.
    filter="${3:-^(arrowStep|buildMenu|walkFolder|sortCatalogue|scanFolder)(/|$)}"
    cmake -S . -B build-debian-core -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENDEL_PATCH_JUCE_CORE=OFF \
        -DQUENDEL_BUILD_TESTS=OFF -DQUENDEL_BUILD_PLUGINS=OFF >/dev/null
    cmake --build build-debian-core -j "$QUENDEL_JOBS" --target preset_listing_bench catalogue_bench >/dev/null
    debian=(build-debian-core/bench/preset_listing_bench build-debian-core/bench/catalogue_bench)
    patched=(build/bench/preset_listing_bench build/bench/catalogue_bench)
    ;;
*)
    echo "usage: $0 strings|presets [rounds] [filter]" >&2
    exit 2
    ;;
esac
for program in "${debian[@]}" "${patched[@]}"; do
    [ -x "$program" ] || { echo "$program is missing: build first (tools/build.sh)" >&2; exit 1; }
done

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
# The benchmarks of a program that the filter picks, one line of names per operation (the name up to
# its first '/'), in the program's order.
groups_of() { # <program>
    "$1" --benchmark_filter="$filter" --benchmark_list_tests=true 2>/dev/null | python3 -c '
import re, sys
groups = {}
for name in sys.stdin.read().split():
    groups.setdefault(name.split("/")[0], []).append(re.sub(r"([][.(){}*+?^$|\\])", r"\\\1", name))
for names in groups.values():
    print("^(" + "|".join(names) + ")$")'
}
run() { # <side> <round> <program> <group> <names>
    taskset -c "$cpu" "$3" --benchmark_filter="$5" --benchmark_min_time=0.2 --benchmark_format=json \
        >"$results/$1.$2.$(basename "$3").$(printf %04d "$4").json" 2>/dev/null
}
# The two sides take turns one operation at a time, not one whole program at a time: this machine's
# speed drifts by far more than the differences measured (the same program has run an operation 1.7
# times slower a minute later), and a pair run seconds apart meets the same speed.
for i in "${!debian[@]}"; do
    if [ "$mode" = strings ]; then
        mapfile -t groups < <(groups_of "${debian[$i]}")
    else
        groups=("$filter") # in one run, as each warms the folder the next one reads
    fi
    for ((round = 0; round < rounds; ++round)); do
        for g in "${!groups[@]}"; do
            if (((round + g) % 2 == 0)); then
                run debian "$round" "${debian[$i]}" "$g" "${groups[$g]}"
                run patched "$round" "${patched[$i]}" "$g" "${groups[$g]}"
            else
                run patched "$round" "${patched[$i]}" "$g" "${groups[$g]}"
                run debian "$round" "${debian[$i]}" "$g" "${groups[$g]}"
            fi
        done
    done
done

python3 - "$results" "$mode" "$rounds" "$cpu" <<'PY'
import json, os, sys
folder, mode, rounds, cpu = sys.argv[1:5]
best = {"debian": {}, "patched": {}}
order = []
for name in sorted(os.listdir(folder)):
    side = name.split(".")[0]
    with open(os.path.join(folder, name)) as f:
        text = f.read()
    if not text.strip():
        continue  # no benchmark of this program matched the filter
    for b in json.loads(text).get("benchmarks", []):
        if b.get("error_occurred"):
            sys.exit(f"{b['name']} failed ({side}): {b.get('error_message')}")
        seconds = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
        figure = (b["real_time"] if b["name"].endswith("/real_time") else b["cpu_time"]) * seconds
        key = b["name"].replace("/real_time", "")
        if key not in order:
            order.append(key)
        best[side][key] = min(figure, best[side].get(key, figure))

def shown(s):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= scale:
            return f"{s / scale:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"

print(f"juce_core {mode}: best of {rounds} rounds each, pinned to processor {cpu}")
print("| benchmark | Debian | patched | patched/Debian |")
print("|---|---:|---:|---:|")
for key in order:
    d, p = best["debian"].get(key), best["patched"].get(key)
    if d is None or p is None:
        continue
    print(f"| {key} | {shown(d)} | {shown(p)} | {p / d:.2f} |")

# The same ratios, an operation a row and a script a column, for the benchmarks run on every script.
scripts = ["ascii", "latin", "cyrillic", "greek", "cjk", "hangul", "thai", "devanagari", "emoji"]
grid = {}
for key in order:
    operation, _, kind = key.partition("/")
    d, p = best["debian"].get(key), best["patched"].get(key)
    if kind in scripts and d and p is not None:
        grid.setdefault(operation, {})[kind] = p / d
rows = [op for op, cells in grid.items() if len(cells) == len(scripts)]
if rows:
    print()
    print("patched/Debian by script:")
    print("| operation | " + " | ".join(scripts) + " |")
    print("|---|" + "---:|" * len(scripts))
    for op in rows:
        print(f"| {op} | " + " | ".join(f"{grid[op][k]:.2f}" for k in scripts) + " |")
PY
