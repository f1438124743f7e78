#!/usr/bin/env bash
# Statistics benchmark: `arvesto-sync stats --period Toate --json` over four generated module
# logs of 1,000,000 lines in all, timed side by side with `grep -F -c 'Copiat:'` over the same
# four files, the scan limit, the grep's count written to a file. Each command runs as it is
# and bound to the processors of --cores (default 0,1: an office PC's two cores, through
# taskset), all four by turns. Reports per command the median wall time and peak memory, the
# time ratios to grep with the same processors, and the memory against the largest log plus
# 64 MB. --against OTHER_BUILD adds that build's arvesto-sync to the turns (the same figures,
# and whether its output is the same).
#
#   bench/stats.sh [BUILD_DIR] [--runs N] [--lines N] [--cores LIST] [--against OTHER_BUILD]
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
cores="0,1"
against=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --lines) lines="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    --against) against="$2"; shift 2 ;;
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
if ! command -v taskset > /dev/null; then
  echo "stats.sh: taskset (util-linux) is needed" >&2
  exit 2
fi
other=""
if [[ -n "$against" ]]; then
  [[ "$against" = /* ]] || against="$repo/$against"
  other="$against/bin/arvesto-sync"
  if [[ ! -x "$other" ]]; then
    echo "stats.sh: $other not found" >&2
    exit 2
  fi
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

# One timed run: "<wall seconds> <max RSS in KiB>"; the command's output goes to a file. The
# wall time is the shell's clock around GNU time, whose own is in hundredths of a second.
measure() {
  local output="$1"; shift
  local start="$EPOCHREALTIME"
  /usr/bin/time -v -o "$scratch/time" "$@" > "$output"
  local end="$EPOCHREALTIME"
  awk -F': ' -v start="$start" -v end="$end" '
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.4f %d\n", end - start, rss }' "$scratch/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The commands, each by its name: as it is and bound to the cores.
names=(arvesto grep arvesto-bound grep-bound)
[[ -z "$other" ]] || names+=(other other-bound)
run_named() {
  local name="$1" output="$scratch/$1.out"
  case "$name" in
    arvesto) APPDATA="$appdata" measure "$output" "$cli" stats --period Toate --json ;;
    arvesto-bound) APPDATA="$appdata" measure "$output" taskset -c "$cores" "$cli" stats --period Toate --json ;;
    other) APPDATA="$appdata" measure "$output" "$other" stats --period Toate --json ;;
    other-bound) APPDATA="$appdata" measure "$output" taskset -c "$cores" "$other" stats --period Toate --json ;;
    grep) measure "$output" grep -F -c 'Copiat:' "${files[@]}" ;;
    grep-bound) measure "$output" taskset -c "$cores" grep -F -c 'Copiat:' "${files[@]}" ;;
  esac
}

# Warm the page cache, then the commands by turns.
cat "${files[@]}" > /dev/null
for name in "${names[@]}"; do : > "$scratch/$name.times"; done
for ((run = 0; run < runs; run++)); do
  for name in "${names[@]}"; do run_named "$name" >> "$scratch/$name.times"; done
done

wall() { cut -d' ' -f1 "$scratch/$1.times" | median; }
rss() { cut -d' ' -f2 "$scratch/$1.times" | median; }
largest="$(stat -c %s "${files[@]}" | sort -n | tail -1)"
total_bytes="$(cat "${files[@]}" | wc -c)"
counted="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["total"])' "$scratch/arvesto.out")"

printf 'logs: %d lines, %.1f MB in four files, largest %.1f MB; %d runs each by turns, medians\n' \
  "$lines" "$(awk -v b="$total_bytes" 'BEGIN { print b / 1e6 }')" \
  "$(awk -v b="$largest" 'BEGIN { print b / 1e6 }')" "$runs"
printf '%-58s %8s %12s\n' "command" "wall s" "max RSS MB"
label() {
  case "$1" in
    arvesto) echo "arvesto-sync stats --period Toate --json" ;;
    other) echo "the other build's arvesto-sync stats" ;;
    grep) echo "grep -F -c Copiat: (four files)" ;;
    *-bound) echo "$(label "${1%-bound}"), taskset -c $cores" ;;
  esac
}
for name in "${names[@]}"; do
  printf '%-58s %8.4f %12.1f\n' "$(label "$name")" "$(wall "$name")" \
    "$(awk -v k="$(rss "$name")" 'BEGIN { print k / 1024 }')"
done
echo "counted entries: $counted"
ratio() { awk -v a="$(wall "$1")" -v g="$(wall "$2")" 'BEGIN { printf "%.2f", (g > 0 ? a / g : 0) }'; }
echo "time ratio arvesto/grep: $(ratio arvesto grep) as they are, $(ratio arvesto-bound grep-bound) on cores $cores (target at most 1.00)"
if [[ -n "$other" ]]; then
  echo "time ratio other build/grep: $(ratio other grep) as they are, $(ratio other-bound grep-bound) on cores $cores"
  if cmp -s "$scratch/arvesto.out" "$scratch/other.out"; then
    echo "outputs of the two builds: the same"
  else
    echo "outputs of the two builds: DIFFERENT"
  fi
fi
awk -v ar="$(rss arvesto)" -v largest="$largest" 'BEGIN {
  mib = 1024 * 1024
  printf "peak memory: %.1f MB (target at most %.1f MB: largest log + 64 MB)\n", ar * 1024 / mib, (largest + 64 * mib) / mib
}'
