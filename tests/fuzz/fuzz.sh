#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz/ (the `fuzz` preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer over the core), each for as long as asked, at most JOBS at once,
# and reports per target the inputs executed and the findings (crash-, leak-, timeout- and
# oom- files).
#
#   tests/fuzz/fuzz.sh [SECONDS] [TARGET...]      default 60 seconds, every target
#
# Each run starts from the seed corpus in tests/fuzz/corpus/<target>, copied into WORK/<target>
# (WORK defaults to /tmp/arvesto-fuzz), which keeps what it learns; the repository's corpus is
# left as it is. Findings stay in WORK/findings/<target>. Exit 1 when any target found
# something. Environment: JOBS (default 5), WORK.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_settings_file fuzz_log_line fuzz_zip_names fuzz_matching fuzz_months fuzz_manifest)
jobs="${JOBS:-5}"
work="${WORK:-/tmp/arvesto-fuzz}"

cd "$repo"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${BUILD_JOBS:-6}" --target "${targets[@]}" >/dev/null

run_one() {
  local target="$1"
  local corpus="$work/$target" findings="$work/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp -n "$repo/tests/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
  "$repo/build-fuzz/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$work/$target.log" 2>&1 || true
}

mkdir -p "$work"
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-20s %14s %9s\n' target executions findings
for target in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$' || true)
  found=$(find "$work/findings/$target" -type f | wc -l)
  printf '%-20s %14s %9s\n' "$target" "${runs:-?}" "$found"
  if [ "$found" -gt 0 ] || [ -z "$runs" ]; then
    status=1
    find "$work/findings/$target" -type f | sed 's/^/    /'
    grep -m 5 -E 'ERROR|SUMMARY' "$work/$target.log" | sed 's/^/    /' || true
  fi
done
exit "$status"
