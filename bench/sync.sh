#!/usr/bin/env bash
# Sync benchmarks on the medium office of make_office.py (its defaults: 300 companies, 1,200
# client folders, ~173,000 archive files), each timed side by side with a reference command
# in the same run:
#   (a) a no-op cycle (everything copied already) against `find archive dest -printf ''`;
#   (b) the first full sync against `cp -r --preserve=timestamps` of the four archives, and
#   (b') against the same copy per company folder, 8 at once (`xargs -0 -P8`), then `sync`,
#       each starting from a fresh scratch copy of the client drive, all run by turns;
#   (c) the peak memory (maximum resident set) of the no-op cycle.
# It also checks the first cycle's "✅ TOTAL ... COPIATE" entries against the manifest.
#
#   bench/sync.sh [OFFICE_DIR]        default /tmp/arvesto-bench-office, generated when absent
#
# It works in OFFICE_DIR/scratch (removed and made anew at each start); the timings, the
# hyperfine exports and GNU time reports stay in OFFICE_DIR/scratch/results.
#
# Environment: ARVESTO_BUILD (build folder, default build), MAKE_OFFICE (the generator,
# default ../shared/bench/make_office.py beside the repository), RUNS_FULL (default 3),
# RUNS_NOOP (default 5), WORKERS (companies worked on at once, `once --workers`; default the
# automatic count), BASE_BUILD (a second build folder, e.g. of the commit before a change,
# whose first sync runs by turns with the others), CPUS (every timed command bound to these
# processors, `taskset -c`, e.g. 0,1 for an office PC), FIRST_ONLY=1 (the first sync only:
# no no-op cycle, no peak memory), SERIAL=0 (no serial `cp -r`, only the parallel one). The office may be any of make_office.py's, e.g. one made
# with --companies 600 --clients 2400 (twice the medium office). Needs hyperfine, GNU time and
# python3 (scripts/install-deps).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ARVESTO_BUILD:-$repo/build}"
make_office="${MAKE_OFFICE:-$repo/../shared/bench/make_office.py}"
runs_full="${RUNS_FULL:-3}"
runs_noop="${RUNS_NOOP:-5}"
office="$(mkdir -p "${1:-/tmp/arvesto-bench-office}" && cd "${1:-/tmp/arvesto-bench-office}" && pwd)"
cli="$build/bin/arvesto-sync"
base_cli="${BASE_BUILD:+$BASE_BUILD/bin/arvesto-sync}"
bind="${CPUS:+taskset -c $CPUS }"
scratch="$office/scratch"
results="$scratch/results"

case "$office/" in
  "$repo"/*) echo "sync.sh: generate the office outside the repository" >&2; exit 2 ;;
esac
[ -x "$cli" ] || { echo "sync.sh: $cli not built (cmake --preset default && cmake --build --preset default)" >&2; exit 2; }
[ -z "$base_cli" ] || [ -x "$base_cli" ] || { echo "sync.sh: $base_cli not built" >&2; exit 2; }

if [ ! -e "$office/manifest.json" ]; then
  echo "sync.sh: generating the office in $office"
  python3 "$make_office" --out "$office"
fi

# The office's settings, with the client drive and the logs moved to the scratch folder.
rm -rf "$scratch"
mkdir -p "$results"
python3 - "$office" "$scratch" <<'EOF'
import json, os, sys
office, scratch = sys.argv[1:]
with open(os.path.join(office, "config.json"), encoding="utf-8") as f:
    cfg = json.load(f)
cfg["folder_dest"] = os.path.join(scratch, "dest")
for mod in ("declaratii", "facturi", "spv", "etransport"):
    cfg["log_" + mod] = os.path.join(scratch, "logs", "log_%s.txt" % mod)
with open(os.path.join(scratch, "config.json"), "wb") as f:
    f.write(json.dumps(cfg, indent=4, ensure_ascii=False).replace("\n", "\r\n").encode("utf-8"))
EOF

q() { printf '%q' "$1"; }
S="$(q "$scratch")"
O="$(q "$office")"
# A pristine client drive, empty logs, an empty folder for the reference copy.
# The preparation ends with `sync`, so that neither measured command waits for writing out
# what the preparation left dirty (the sync's flushes would, cp never does).
reset_scratch="rm -rf $S/dest $S/appdata $S/logs $S/cp && cp -a $O/dest $S/dest && mkdir -p $S/appdata/Arvesto $S/logs $S/cp && cp $S/config.json $S/appdata/Arvesto/config.json && sync"
sync_once="APPDATA=$S/appdata $bind$(q "$cli") once${WORKERS:+ --workers $WORKERS}"
base_once="APPDATA=$S/appdata $bind$(q "$base_cli") once${WORKERS:+ --workers $WORKERS}"
copy_reference="${bind}cp -r --preserve=timestamps $O/archive/declaratii $O/archive/facturi $O/archive/spv $O/archive/etransport $S/cp/"
# Each company folder of each archive copied by one of eight copiers at a time, into the
# same layout as the serial copy, and then made durable as the sync makes its copies.
copy_parallel_reference="cd $O && find archive/declaratii archive/facturi archive/spv archive/etransport -mindepth 1 -maxdepth 1 -print0 |
  ${bind}xargs -0 -P8 -n1 sh -c 'mkdir -p \"$S/cp/\$(dirname \"\$1\")\" &&
    cp -r --preserve=timestamps \"\$1\" \"$S/cp/\$(dirname \"\$1\")/\"' copy && sync"
list_reference="find $O/archive $S/dest -printf ''"

echo "sync.sh: warming the caches"
find "$office/archive" "$office/dest" -printf '' 
find "$office/archive" -type f -print0 | xargs -0 cat >/dev/null

# The two commands alternate, each after a fresh preparation, so that both meet the same
# conditions of the machine (its load and its disk vary over minutes); each pair gives a ratio.
echo "sync.sh: (b) first full sync against cp -r and (b') cp -r per company, 8 at once, $runs_full runs by turns${CPUS:+, bound to processors $CPUS}"
seconds_of() {
  local start end
  bash -c "$reset_scratch"
  start=$(date +%s%N)
  bash -c "$1" >/dev/null
  end=$(date +%s%N)
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f", (end - start) / 1e9 }'
}
: >"$results/first_sync.times"
for ((run = 1; run <= runs_full; run++)); do
  full_s=$(seconds_of "$sync_once")
  [ "$run" -gt 1 ] || cp -r "$scratch/logs" "$results/first_sync.logs"
  base_s=-
  [ -z "$base_cli" ] || base_s=$(seconds_of "$base_once")
  parallel_s=$(seconds_of "$copy_parallel_reference")
  cp_s=-
  [ "${SERIAL:-1}" = 0 ] || cp_s=$(seconds_of "$copy_reference")
  echo "$full_s $cp_s $parallel_s $base_s" >>"$results/first_sync.times"
  echo "  run $run: arvesto-sync once ${full_s}s${base_cli:+, base build ${base_s}s}, cp -r ${cp_s}s, cp -r 8 at once and sync ${parallel_s}s"
done

if [ "${FIRST_ONLY:-0}" != 1 ]; then
  echo "sync.sh: first cycle once more, for its memory"
  bash -c "$reset_scratch"
  /usr/bin/time -v -o "$results/first_sync.time" bash -c "$sync_once" >"$results/first_sync.out"

  echo "sync.sh: (a) no-op cycle against find, $runs_noop runs each"
  hyperfine --style basic --warmup 1 --runs "$runs_noop" \
    --export-json "$results/noop.json" -n "arvesto-sync once (no-op)" "$sync_once" \
    -n "find archive dest -printf ''" "$list_reference"

  echo "sync.sh: (c) peak memory of the no-op cycle"
  /usr/bin/time -v -o "$results/noop.time" bash -c "$sync_once" >"$results/noop.out"
fi

python3 - "$office" "$scratch" "$results" <<'EOF'
import json, os, re, statistics, sys
office, scratch, results = sys.argv[1:]

def medians(name):
    with open(os.path.join(results, name)) as f:
        return [r["median"] for r in json.load(f)["results"]]

def max_rss_mb(name):
    with open(os.path.join(results, name)) as f:
        kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))
    return kb / 1024

with open(os.path.join(results, "first_sync.times")) as f:
    runs = [line.split() for line in f if line.strip()]
full = statistics.median(float(r[0]) for r in runs)
parallel = statistics.median(float(r[2]) for r in runs)
parallel_ratios = sorted(float(r[0]) / float(r[2]) for r in runs)

def verdict(ok):
    return "met" if ok else "MISSED"

print()
print("%-34s %10s %10s %8s  %s" % ("measure", "arvesto", "reference", "ratio", "target"))
if runs[0][1] != "-":
    cp = statistics.median(float(r[1]) for r in runs)
    pair_ratios = sorted(float(r[0]) / float(r[1]) for r in runs)
    print("%-34s %9.2fs %9.2fs %8.2f  <= 2.0 vs cp -r: %s" % ("(b) first full sync", full, cp, full / cp, verdict(full <= 2 * cp)))
    print("%-34s %s" % ("    ratio of each pair", " ".join("%.2f" % r for r in pair_ratios)))
print("%-34s %9.2fs %9.2fs %8.2f  <= 1.0 vs cp -r 8 at once and sync: %s" % ("(b') first full sync", full, parallel, full / parallel, verdict(full <= parallel)))
print("%-34s %s" % ("    ratio of each pair", " ".join("%.2f" % r for r in parallel_ratios)))
if runs[0][3] != "-":
    base = statistics.median(float(r[3]) for r in runs)
    print("%-34s %9.2fs %9.2fs %8.2f  (b') of the base build %.2f" % ("    base build, first sync", full, base, full / base, base / parallel))
    print("%-34s %s" % ("    ratio of each pair", " ".join("%.2f" % r for r in sorted(float(r[0]) / float(r[3]) for r in runs))))
if os.path.exists(os.path.join(results, "noop.json")):
    noop, find = medians("noop.json")
    rss_noop, rss_full = max_rss_mb("noop.time"), max_rss_mb("first_sync.time")
    print("%-34s %9.3fs %9.3fs %8.2f  <= 1.5 vs find: %s" % ("(a) no-op cycle", noop, find, noop / find, verdict(noop <= 1.5 * find)))
    print("%-34s %8.1fMB %10s %8s  <= 64 MB: %s" % ("(c) peak memory, no-op cycle", rss_noop, "", "", verdict(rss_noop <= 64)))
    print("%-34s %8.1fMB" % ("    peak memory, first sync", rss_full))

with open(os.path.join(office, "manifest.json"), encoding="utf-8") as f:
    expected = json.load(f)["first_cycle_expected"]
print()
print("first cycle, ✅ TOTAL entries against manifest.json first_cycle_expected:")
all_equal = True
for mod in ("declaratii", "facturi", "spv", "etransport"):
    with open(os.path.join(results, "first_sync.logs", "log_%s.txt" % mod), encoding="utf-8", errors="replace") as f:
        totals = re.findall(r"✅ TOTAL .* COPIATE: (\d+)", f.read())
    first = int(totals[0]) if totals else None
    want = expected[mod]["total"]
    all_equal &= first == want
    print("  %-11s %8s  expected %8d  %s" % (mod, first, want, "equal" if first == want else "DIFFERENT"))
sys.exit(0 if all_equal else 1)
EOF
