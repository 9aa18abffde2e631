#!/usr/bin/env bash
# Runs the benchmark programs (build/bench/*_bench) and prints their figures as one table:
# benchmark name, CPU time per iteration, and every counter the benchmark reports (for the engine:
# ns per output sample and ns per voice-sample). Build first with tools/build.sh.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$QUENDEL_ROOT"
filter="${1:-.}"
results=$(mktemp -d)
for bench in build/bench/*_bench; do
    [ -x "$bench" ] || continue
    "$bench" --benchmark_filter="$filter" --benchmark_format=json --benchmark_min_time=0.2 > "$results/$(basename "$bench").json" 2>/dev/null || true
done
python3 - "$results" <<'PY'
import json, os, sys
rows = []
counters = []
for name in sorted(os.listdir(sys.argv[1])):
    with open(os.path.join(sys.argv[1], name)) as f:
        text = f.read()
    if not text.strip():
        continue  # no benchmark of this program matched the filter
    data = json.loads(text)
    for b in data.get("benchmarks", []):
        extra = {k: v for k, v in b.items() if isinstance(v, (int, float)) and k not in (
            "family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time")}
        for k in extra:
            if k not in counters:
                counters.append(k)
        rows.append((name.replace("_bench.json", ""), b["name"], b["cpu_time"], b.get("time_unit", "ns"), extra))
header = ["program", "benchmark", "cpu/iter"] + counters
print("| " + " | ".join(header) + " |")
print("|" + "---|" * len(header))
for program, bench, cpu, unit, extra in rows:
    cells = [program, bench, "%.1f %s" % (cpu, unit)] + ["%.2f" % extra[c] if c in extra else "" for c in counters]
    print("| " + " | ".join(cells) + " |")
PY
rm -rf "$results"
