#!/usr/bin/env bash
# Cost of the crash-safe copy on its own: one archive of the office copied by bench/staged_copy
# (temporary name, data flushed to disk, times, rename without replacing), once with the files
# of each company flushed together, once with a flush per file and
# once with each file's folder flushed after the rename as well, timed side by
# side with `cp -r --preserve=timestamps` and with that cp followed by one `sync -f` (the
# cheapest way to have the same data on disk). Each run starts from an empty folder.
#
#   bench/staged_copy.sh [OFFICE_DIR] [ARCHIVE]   defaults: /tmp/arvesto-bench-office, declaratii
#
# Environment: ARVESTO_BUILD (build folder, default build), MAKE_OFFICE (the generator,
# default ../shared/bench/make_office.py beside the repository), RUNS (default 5).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ARVESTO_BUILD:-$repo/build}"
make_office="${MAKE_OFFICE:-$repo/../shared/bench/make_office.py}"
runs="${RUNS:-5}"
office="$(mkdir -p "${1:-/tmp/arvesto-bench-office}" && cd "${1:-/tmp/arvesto-bench-office}" && pwd)"
archive="${2:-declaratii}"
bench="$build/bin/staged_copy"

case "$office/" in
  "$repo"/*) echo "staged_copy.sh: generate the office outside the repository" >&2; exit 2 ;;
esac
[ -x "$bench" ] || { echo "staged_copy.sh: $bench not built (cmake --build $build)" >&2; exit 2; }
if [ ! -e "$office/manifest.json" ]; then
  echo "staged_copy.sh: generating the office in $office"
  python3 "$make_office" --out "$office"
fi

q() { printf '%q' "$1"; }
source_dir="$(q "$office/archive/$archive")"
scratch="$(q "$office/scratch-staged-copy")"
fresh="rm -rf $scratch && mkdir -p $scratch/out && sync"

echo "staged_copy.sh: $(find "$office/archive/$archive" -type f | wc -l) files in $office/archive/$archive"
hyperfine --runs "$runs" \
  --prepare "$fresh" --prepare "$fresh" --prepare "$fresh" --prepare "$fresh" \
  --command-name "cp -r --preserve=timestamps" "cp -r --preserve=timestamps $source_dir/. $scratch/out/" \
  --command-name "cp, then sync -f" "cp -r --preserve=timestamps $source_dir/. $scratch/out/ && sync -f $scratch/out" \
  --command-name "staged copy, flushed per company" "$(q "$bench") --grouped $source_dir $scratch/out" \
  --command-name "staged copy, flushed per file" "$(q "$bench") $source_dir $scratch/out" \
  --command-name "staged copy, folders flushed" "$(q "$bench") --sync-folders $source_dir $scratch/out"
rm -rf "$office/scratch-staged-copy"
