#!/usr/bin/env bash
# Statistics benchmark: `arvesto-sync stats --period Toate --json` over four generated module
# logs of 1,000,000 lines in all, timed side by side with `grep -F -c 'Copiat:'` over the same
# four files, the scan limit. Reports the median wall time and peak memory of each, the time
# ratio and the memory against the largest log plus 64 MB.
#
#   bench/stats.sh [BUILD_DIR] [--runs N] [--lines N]
#
# BUILD_DIR defaults to build/. The generators are looked up in ARVESTO_BENCH_GENERATORS,
# else ../shared/bench beside the repository. The logs are kept in ARVESTO_BENCH_WORK
# (default: a folder under the temporary folder) and reused by later runs.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="build"
if [[ $# -gt 0 && "$1" != --* ]]; then build="$1"; shift; fi
[[ "$build" = /* ]] || build="$repo/$build"
generators="${ARVESTO_BENCH_GENERATORS:-$repo/../shared/bench}"
work="${ARVESTO_BENCH_WORK:-${TMPDIR:-/tmp}/arvesto-bench-stats}"
runs=9
lines=1000000
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --lines) lines="$2"; shift 2 ;;
    *) echo "stats.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

cli="$build/bin/arvesto-sync"
if [[ ! -x "$cli" ]]; then
  echo "stats.sh: $cli not found; build first: cmake --build $build" >&2
  exit 2
fi
if [[ ! -f "$generators/make_logs.py" ]]; then
  echo "stats.sh: make_logs.py not found in $generators; set ARVESTO_BENCH_GENERATORS" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "stats.sh: /usr/bin/time (GNU time) is needed" >&2
  exit 2
fi

# A fixed end, so that every run measures the same bytes.
logs="$work/logs-$lines"
if [[ ! -f "$logs/log_etransport.txt" ]]; then
  mkdir -p "$logs"
  python3 "$generators/make_logs.py" --out "$logs" --lines "$lines" --end "2026-11-20 17:00:00" >&2
fi
modules=(declaratii facturi spv etransport)
files=()
for module in "${modules[@]}"; do files+=("$logs/log_$module.txt"); done

# Settings whose log_* name the four files; the store supplies every other key.
appdata="$work/appdata"
mkdir -p "$appdata/Arvesto"
python3 - "$appdata/Arvesto/config.json" "$logs" "${modules[@]}" <<'PY'
import json, os, sys
target, logs, modules = sys.argv[1], sys.argv[2], sys.argv[3:]
settings = {f"log_{m}": os.path.join(logs, f"log_{m}.txt") for m in modules}
settings["first_run"] = False
with open(target, "w", encoding="utf-8", newline="\r\n") as f:
    f.write(json.dumps(settings, indent=4, ensure_ascii=False))
PY

scratch="$(mktemp -d "${TMPDIR:-/tmp}/arvesto-stats-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# One timed run: "<wall seconds> <max RSS in KiB>"; the command's output goes to a file.
measure() {
  local output="$1"; shift
  /usr/bin/time -v -o "$scratch/time" "$@" > "$output"
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, part, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + part[i] }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.3f %d\n", wall, rss }' "$scratch/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm the page cache, then alternate the two commands.
cat "${files[@]}" > /dev/null
: > "$scratch/arvesto"
: > "$scratch/grep"
for ((run = 0; run < runs; run++)); do
  APPDATA="$appdata" measure "$scratch/stats.json" "$cli" stats --period Toate --json >> "$scratch/arvesto"
  measure "$scratch/grep.out" grep -F -c 'Copiat:' "${files[@]}" >> "$scratch/grep"
done

arvesto_wall="$(cut -d' ' -f1 "$scratch/arvesto" | median)"
arvesto_rss="$(cut -d' ' -f2 "$scratch/arvesto" | median)"
grep_wall="$(cut -d' ' -f1 "$scratch/grep" | median)"
grep_rss="$(cut -d' ' -f2 "$scratch/grep" | median)"
largest="$(stat -c %s "${files[@]}" | sort -n | tail -1)"
total_bytes="$(cat "${files[@]}" | wc -c)"
counted="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["total"])' "$scratch/stats.json")"

awk -v lines="$lines" -v bytes="$total_bytes" -v runs="$runs" -v counted="$counted" \
    -v aw="$arvesto_wall" -v ar="$arvesto_rss" -v gw="$grep_wall" -v gr="$grep_rss" -v largest="$largest" '
  BEGIN {
    mib = 1024 * 1024
    printf "logs: %d lines, %.1f MB in four files, largest %.1f MB; %d runs each, medians\n", lines, bytes / 1e6, largest / 1e6, runs
    printf "%-48s %8s %12s\n", "command", "wall s", "max RSS MB"
    printf "%-48s %8.3f %12.1f\n", "arvesto-sync stats --period Toate --json", aw, ar * 1024 / mib
    printf "%-48s %8.3f %12.1f\n", "grep -F -c Copiat: (four files)", gw, gr * 1024 / mib
    printf "counted entries: %d\n", counted
    ratio = gw > 0 ? aw / gw : 0
    limit = (largest + 64 * mib) / mib
    printf "time ratio arvesto/grep: %.2f (target at most 2.00)\n", ratio
    printf "peak memory: %.1f MB (target at most %.1f MB: largest log + 64 MB)\n", ar * 1024 / mib, limit
  }'
