#!/usr/bin/env bash
# The desktop window under load, on a virtual X display (Xvfb, display :91 unless
# ARVESTO_BENCH_DISPLAY names another):
#  (a) the UI thread's worst stall (a 10 ms timer's worst lateness) while the window runs the
#      first sync of the medium office of make_office.py and the statistics tab refreshes
#      again and again over the 1,000,000-line logs of make_logs.py (the sync appends to them);
#  (b) start to first painted window, against a one-label Qt window from the same program;
#  (c) resident memory, idle after a refresh over those logs, against the one-label window.
#
#   bench/window.sh [BUILD_DIR] [--runs N]
#
# The office and the logs are made once in ARVESTO_BENCH_WORK (default: a folder under the
# temporary folder); the generators are looked up in ARVESTO_BENCH_GENERATORS, else
# ../shared/bench beside the repository.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="build"
if [[ $# -gt 0 && "$1" != --* ]]; then build="$1"; shift; fi
[[ "$build" = /* ]] || build="$repo/$build"
generators="${ARVESTO_BENCH_GENERATORS:-$repo/../shared/bench}"
work="${ARVESTO_BENCH_WORK:-${TMPDIR:-/tmp}/arvesto-bench-window}"
runs=9
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    *) echo "window.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

bench="$build/bin/bench_window"
if [[ ! -x "$bench" ]]; then
  echo "window.sh: $bench not found; build first: cmake --build $build" >&2
  exit 2
fi
command -v Xvfb >/dev/null || { echo "window.sh: Xvfb is needed (scripts/install-deps)" >&2; exit 2; }

office="$work/office"
logs="$work/logs"
if [[ ! -f "$office/manifest.json" ]]; then
  rm -rf "$office"
  python3 "$generators/make_office.py" --out "$office" >&2
fi
if [[ ! -f "$logs/log_etransport.txt" ]]; then
  mkdir -p "$logs"
  python3 "$generators/make_logs.py" --out "$logs" --lines 1000000 --end "2026-11-20 17:00:00" >&2
fi

# A fresh scratch: the office's client drive as generated, the logs copied, the office's
# settings with the logs moved to the copies.
scratch="$work/scratch"
prepare() {
  rm -rf "$scratch"
  mkdir -p "$scratch/appdata/Arvesto" "$scratch/logs"
  cp -a "$office/dest" "$scratch/dest"
  cp "$logs"/log_*.txt "$scratch/logs/"
  python3 - "$office/config.json" "$scratch" <<'PY'
import json, os, sys
source, scratch = sys.argv[1:]
with open(source, encoding="utf-8") as f:
    settings = json.load(f)
settings["folder_dest"] = os.path.join(scratch, "dest")
for module in ("declaratii", "facturi", "spv", "etransport"):
    settings[f"log_{module}"] = os.path.join(scratch, "logs", f"log_{module}.txt")
settings["first_run"] = False
with open(os.path.join(scratch, "appdata", "Arvesto", "config.json"), "w", encoding="utf-8",
          newline="\r\n") as f:
    json.dump(settings, f, ensure_ascii=False, indent=4)
PY
  sync
}
export APPDATA="$scratch/appdata"

# One virtual display for every run, started before the first, so no run pays for it.
display="${ARVESTO_BENCH_DISPLAY:-:91}"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
on_x() { DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"; }

echo "window.sh: (a) first sync with the statistics refreshing, window on Xvfb"
prepare
on_x "$bench" stall

echo "window.sh: (b) start to first paint, $runs runs each by turns"
paint_ms() {
  local start end
  start=$(date +%s%N)
  end=$(on_x "$bench" paint "$1" 2>/dev/null | tail -n 1)
  echo $(( (end - start) / 1000000 ))
}
arvesto_times=()
minimal_times=()
for ((run = 1; run <= runs; run++)); do
  minimal_times+=("$(paint_ms minimal)")
  arvesto_times+=("$(paint_ms arvesto)")
done

echo "window.sh: (c) idle memory after a refresh over the logs"
arvesto_rss=$(on_x "$bench" idle arvesto 2>/dev/null | tail -n 1)
minimal_rss=$(on_x "$bench" idle minimal 2>/dev/null | tail -n 1)

python3 - "${arvesto_times[*]}" "${minimal_times[*]}" "$arvesto_rss" "$minimal_rss" <<'PY'
import statistics, sys
arvesto = [int(x) for x in sys.argv[1].split()]
minimal = [int(x) for x in sys.argv[2].split()]
a, m = statistics.median(arvesto), statistics.median(minimal)
print()
print("(b) start to first paint, median:")
print("    arvesto window   %6.0f ms   runs: %s" % (a, " ".join(map(str, arvesto))))
print("    one-label window %6.0f ms   runs: %s" % (m, " ".join(map(str, minimal))))
print("    ratio %.2f (target <= 1.5)" % (a / m))
print("(c) idle memory: arvesto window %s MB, one-label window %s MB" % (sys.argv[3], sys.argv[4]))
PY
