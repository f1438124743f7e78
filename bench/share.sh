#!/usr/bin/env bash
# The sync on an emulated network share and on the local disk, each measure timed by turns
# with a reference command in the same run (medians of the runs, and the ratio of each pair):
#   share (slowfs: a fixed delay before every request, 1 ms by default, a server answering up
#   to 64 requests at once; archive and client drive behind one mount, a fresh mount for every
#   command, so nothing is cached at start):
#     (a) the no-op cycle against a serial `find` of the archive and the client drive, and
#         (a') against `find` per top folder, 8 at once;
#     (b) the first sync against `cp -r --preserve=timestamps` of the four archives, and
#         (b') against the same copy per company folder, 8 at once (`xargs -P8`);
#   local disk, the medium office of make_office.py (its defaults):
#     (c) the no-op cycle against `find` of both trees;
#     (d) the first sync against `cp -r --preserve=timestamps` followed by `sync`;
#     (e) the peak memory of the no-op cycle (GNU time), also on the share.
# The share's requests of each kind are counted by slowfs, per command (results/*.ops).
#
#   bench/share.sh [WORK_DIR]       default /tmp/arvesto-bench-share
#
# At 1 ms a request the medium office takes minutes per listing and the better part of an
# hour per first sync, so the share uses an office of its own, generated in WORK_DIR/office
# with SHARE_OFFICE (default "--companies 15 --clients 60", a twentieth of the medium office;
# set SHARE_OFFICE="" for the medium office itself).
#
# Environment: ARVESTO_BUILD (build folder, default build), MAKE_OFFICE (the generator,
# default ../shared/bench/make_office.py beside the repository), MEDIUM_OFFICE (default
# /tmp/arvesto-bench-office, shared with sync.sh, generated when absent), DELAY_US (1000),
# RUNS (runs of each share measure, default 3), LOCAL_RUNS (default 5), SKIP_LOCAL=1 or
# SKIP_SHARE=1 to leave one side out, WORKERS (companies worked on at once, `once --workers`;
# default the automatic count). Needs FUSE (/dev/fuse, fusermount3), GNU time and
# python3 (scripts/install-deps); slowfs is built with the default preset where libfuse3 is.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ARVESTO_BUILD:-$repo/build}"
make_office="${MAKE_OFFICE:-$repo/../shared/bench/make_office.py}"
delay_us="${DELAY_US:-1000}"
runs="${RUNS:-3}"
local_runs="${LOCAL_RUNS:-5}"
share_office_options="${SHARE_OFFICE---companies 15 --clients 60}"
work="$(mkdir -p "${1:-/tmp/arvesto-bench-share}" && cd "${1:-/tmp/arvesto-bench-share}" && pwd)"
medium="$(mkdir -p "${MEDIUM_OFFICE:-/tmp/arvesto-bench-office}" && cd "${MEDIUM_OFFICE:-/tmp/arvesto-bench-office}" && pwd)"
cli="$build/bin/arvesto-sync"
slowfs="$build/bin/slowfs"
results="$work/results"
mnt="$work/mnt"

for dir in "$work" "$medium"; do
  case "$dir/" in
    "$repo"/*) echo "share.sh: keep the offices outside the repository" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "share.sh: $cli not built (cmake --preset default && cmake --build --preset default)" >&2; exit 2; }
if [ "${SKIP_SHARE:-0}" != 1 ]; then
  [ -x "$slowfs" ] || { echo "share.sh: $slowfs not built (libfuse3-dev missing when configured?)" >&2; exit 2; }
  [ -c /dev/fuse ] || { echo "share.sh: no /dev/fuse (modprobe fuse)" >&2; exit 2; }
fi

generate() {  # OFFICE [generator options]
  local office="$1"
  shift
  if [ ! -e "$office/manifest.json" ]; then
    echo "share.sh: generating the office in $office ($*)"
    python3 "$make_office" --out "$office" "$@"
  fi
}

# The office's settings with the archives under ROOT/archive, the client drive at
# ROOT/scratch/dest, and the logs in STATE/logs (the data folder stays on the local disk).
write_config() {  # OFFICE ROOT STATE
  python3 - "$@" <<'EOF'
import json, os, sys
office, root, state = sys.argv[1:]
with open(os.path.join(office, "config.json"), encoding="utf-8") as f:
    cfg = json.load(f)
cfg["folder_dest"] = os.path.join(root, "scratch", "dest")
for mod in ("declaratii", "facturi", "spv", "etransport"):
    cfg["folder_" + mod] = os.path.join(root, "archive", mod)
    cfg["log_" + mod] = os.path.join(state, "logs", "log_%s.txt" % mod)
with open(os.path.join(state, "config.json"), "wb") as f:
    f.write(json.dumps(cfg, indent=4, ensure_ascii=False).replace("\n", "\r\n").encode("utf-8"))
EOF
}

# A pristine client drive, empty logs and an empty folder for the reference copy; it ends
# with `sync`, so no measured command writes out what the preparation left dirty.
reset_office() {  # OFFICE STATE
  rm -rf "$1/scratch" "$2/appdata" "$2/logs"
  mkdir -p "$1/scratch/cp" "$2/appdata/Arvesto" "$2/logs"
  cp -a "$1/dest" "$1/scratch/dest"
  cp "$2/config.json" "$2/appdata/Arvesto/config.json"
  sync
}

slowfs_pid=""
mount_share() {  # OFFICE OPS_FILE
  mkdir -p "$mnt"
  "$slowfs" --stats="$2" "$delay_us" "$1" "$mnt" -f -o max_threads=64 >>"$results/slowfs.log" 2>&1 &
  slowfs_pid=$!
  for _ in $(seq 200); do
    mountpoint -q "$mnt" && return 0
    sleep 0.05
  done
  echo "share.sh: slowfs did not mount $mnt" >&2
  exit 1
}
unmount_share() {
  [ -n "$slowfs_pid" ] || return 0
  fusermount3 -u "$mnt"
  wait "$slowfs_pid" || true
  slowfs_pid=""
}
trap unmount_share EXIT

# Runs COMMAND once and prints its wall time in seconds; with OFFICE, behind a fresh mount of
# it, whose request counts go to results/NAME.ops.
seconds_of() {  # NAME COMMAND [OFFICE]
  local start end
  [ -z "${3:-}" ] || mount_share "$3" "$results/$1.ops"
  start=$(date +%s%N)
  bash -c "$2" >/dev/null
  end=$(date +%s%N)
  [ -z "${3:-}" ] || unmount_share
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f", (end - start) / 1e9 }'
}

# Both commands by turns, RUNS times, each pair a line "first second" of results/NAME.times;
# PREPARE before each command.
by_turns() {  # NAME RUNS PREPARE FIRST SECOND [OFFICE]
  local name="$1" count="$2" prepare="$3" first="$4" second="$5" office="${6:-}" a b
  : >"$results/$name.times"
  for ((run = 1; run <= count; run++)); do
    bash -c "$prepare"
    b=$(seconds_of "$name.reference" "$second" "$office")
    bash -c "$prepare"
    a=$(seconds_of "$name.arvesto" "$first" "$office")
    echo "$a $b" >>"$results/$name.times"
    echo "  run $run: arvesto-sync ${a}s, reference ${b}s"
  done
}

q() { printf '%q' "$1"; }
mkdir -p "$results"
archives="archive/declaratii archive/facturi archive/spv archive/etransport"

if [ "${SKIP_SHARE:-0}" != 1 ]; then
  # shellcheck disable=SC2086
  generate "$work/office" $share_office_options
  state="$work/state"
  mkdir -p "$state"
  write_config "$work/office" "$mnt" "$state"
  prepare="$(declare -f reset_office); reset_office $(q "$work/office") $(q "$state")"
  sync_once="APPDATA=$(q "$state/appdata") $(q "$cli") once${WORKERS:+ --workers $WORKERS}"
  copy_ref="cd $(q "$mnt") && cp -r --preserve=timestamps $archives scratch/cp/"
  list_ref="find $(q "$mnt/archive") $(q "$mnt/scratch/dest") -printf ''"
  # Each company folder of each archive copied by one of eight copiers at a time, into the
  # same layout as the serial copy.
  copy_parallel_ref="cd $(q "$mnt") && find $archives -mindepth 1 -maxdepth 1 -print0 |
    xargs -0 -P8 -n1 sh -c 'mkdir -p \"scratch/cp/\$(dirname \"\$1\")\" &&
      cp -r --preserve=timestamps \"\$1\" \"scratch/cp/\$(dirname \"\$1\")/\"' copy"
  list_parallel_ref="find $(q "$mnt/archive") $(q "$mnt/scratch/dest") -mindepth 1 -maxdepth 1 -print0 |
    xargs -0 -P8 -n1 sh -c 'find \"\$1\" -printf \"\"' list"
  echo "share.sh: share, $delay_us µs a request, office $work/office"
  echo "share.sh: (b) first sync against cp -r through the mount, $runs runs by turns"
  by_turns share_first "$runs" "$prepare" "$sync_once" "$copy_ref" "$work/office"
  cp -r "$state/logs" "$results/share_first.logs"
  echo "share.sh: (b') first sync against cp -r per company folder, 8 at once, $runs runs by turns"
  by_turns share_first_parallel "$runs" "$prepare" "$sync_once" "$copy_parallel_ref" "$work/office"
  echo "share.sh: (a) no-op cycle against find through the mount, $runs runs by turns"
  by_turns share_noop "$runs" "true" "$sync_once" "$list_ref" "$work/office"
  echo "share.sh: (a') no-op cycle against find per top folder, 8 at once, $runs runs by turns"
  by_turns share_noop_parallel "$runs" "true" "$sync_once" "$list_parallel_ref" "$work/office"
  mount_share "$work/office" "$results/share_noop_memory.ops"
  /usr/bin/time -v -o "$results/share_noop.time" bash -c "$sync_once" >/dev/null
  unmount_share
fi

if [ "${SKIP_LOCAL:-0}" != 1 ]; then
  generate "$medium"
  state="$work/state-local"
  mkdir -p "$state"
  write_config "$medium" "$medium" "$state"
  prepare="$(declare -f reset_office); reset_office $(q "$medium") $(q "$state")"
  sync_once="APPDATA=$(q "$state/appdata") $(q "$cli") once${WORKERS:+ --workers $WORKERS}"
  copy_ref="cd $(q "$medium") && cp -r --preserve=timestamps $archives scratch/cp/ && sync"
  list_ref="find $(q "$medium/archive") $(q "$medium/scratch/dest") -printf ''"
  echo "share.sh: local disk, office $medium; warming the caches"
  find "$medium/archive" "$medium/dest" -printf ''
  find "$medium/archive" -type f -print0 | xargs -0 cat >/dev/null
  echo "share.sh: (d) first sync against cp -r and sync, $local_runs runs by turns"
  by_turns local_first "$local_runs" "$prepare" "$sync_once" "$copy_ref"
  cp -r "$state/logs" "$results/local_first.logs"
  echo "share.sh: (c) no-op cycle against find, $local_runs runs by turns"
  by_turns local_noop "$local_runs" "true" "$sync_once" "$list_ref"
  /usr/bin/time -v -o "$results/local_noop.time" bash -c "$sync_once" >/dev/null
  rm -rf "$medium/scratch"
fi

python3 - "$results" "$work/office" "$medium" <<'EOF'
import json, os, re, statistics, sys
results, share_office, medium = sys.argv[1:]

def pairs(name):
    path = os.path.join(results, name + ".times")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return [tuple(map(float, line.split())) for line in f if line.strip()]

def ops(name):
    path = os.path.join(results, name + ".ops")
    with open(path) as f:
        return dict((k, int(v)) for k, v in (line.split() for line in f))

def max_rss_mb(name):
    path = os.path.join(results, name + ".time")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1)) / 1024

def first_totals(logs):
    total = 0
    for mod in ("declaratii", "facturi", "spv", "etransport"):
        with open(os.path.join(logs, "log_%s.txt" % mod), encoding="utf-8", errors="replace") as f:
            found = re.findall(r"✅ TOTAL .* COPIATE: (\d+)", f.read())
        total += int(found[0]) if found else 0
    return total

def expected(office):
    with open(os.path.join(office, "manifest.json"), encoding="utf-8") as f:
        return sum(m["total"] for m in json.load(f)["first_cycle_expected"].values())

rows = [
    ("share_noop", "(a) share: no-op cycle / find", 0.2),
    ("share_noop_parallel", "(a') share: no-op / find, 8 at once", 0.25),
    ("share_first", "(b) share: first sync / cp -r", 0.3),
    ("share_first_parallel", "(b') share: first sync / cp -r, 8 at once", 0.5),
    ("local_noop", "(c) local: no-op cycle / find", 0.4),
    ("local_first", "(d) local: first sync / cp -r; sync", 1.0),
]
print()
print("%-38s %9s %9s %6s  %s" % ("measure (medians)", "arvesto", "reference", "ratio", "pairs; target"))
for name, label, target in rows:
    p = pairs(name)
    if not p:
        continue
    a = statistics.median(x[0] for x in p)
    b = statistics.median(x[1] for x in p)
    each = " ".join("%.2f" % (x[0] / x[1]) for x in p)
    print("%-38s %8.2fs %8.2fs %6.2f  %s; <= %.1f" % (label, a, b, a / b, each, target))
for name, label in (("local_noop", "(e) peak memory, no-op cycle, local"),
                    ("share_noop", "    peak memory, no-op cycle, share")):
    mb = max_rss_mb(name)
    if mb is not None:
        print("%-38s %7.1fMB" % (label, mb))

if pairs("share_first"):
    copied = first_totals(os.path.join(results, "share_first.logs"))
    print()
    print("share: first cycle copied %d (manifest %d); requests answered by slowfs (last run):" %
          (copied, expected(share_office)))
    for name in ("share_first.arvesto", "share_first.reference", "share_noop.arvesto",
                 "share_noop.reference"):
        counts = ops(name)
        per = (" = %.1f per copied file" % (counts["total"] / copied)) if "first" in name else ""
        print("  %-22s %8d%s" % (name, counts["total"], per))
        print("    " + ", ".join("%s %d" % kv for kv in sorted(counts.items(), key=lambda kv: -kv[1]) if kv[0] != "total"))
if pairs("local_first"):
    print()
    print("local: first cycle copied %d (manifest %d)" %
          (first_totals(os.path.join(results, "local_first.logs")), expected(medium)))
EOF
