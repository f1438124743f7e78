#!/usr/bin/env bash
# Matching benchmark: 2,000 source company names against 5,000 client folder names, every
# pair decided as a module run decides it, timed beside a bare substring loop over the same
# pre-normalized pairs. The names come from the office generator's name generation.
#
#   bench/matching.sh [BUILD_DIR] [--repeat N]
#
# BUILD_DIR defaults to build/. The generators are looked up in ARVESTO_BENCH_GENERATORS,
# else ../shared/bench beside the repository. Name lists are kept in ARVESTO_BENCH_WORK
# (default: a folder under the temporary folder) and reused by later runs.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="build"
if [[ $# -gt 0 && "$1" != --* ]]; then build="$1"; shift; fi
[[ "$build" = /* ]] || build="$repo/$build"
generators="${ARVESTO_BENCH_GENERATORS:-$repo/../shared/bench}"
work="${ARVESTO_BENCH_WORK:-${TMPDIR:-/tmp}/arvesto-bench-matching}"
companies=2000
clients=5000
seed=1

bench="$build/bin/bench_matching"
if [[ ! -x "$bench" ]]; then
  echo "matching.sh: $bench not found; build first: cmake --build $build" >&2
  exit 2
fi
if [[ ! -f "$generators/make_office.py" ]]; then
  echo "matching.sh: make_office.py not found in $generators; set ARVESTO_BENCH_GENERATORS" >&2
  exit 2
fi

lists="$work/names-$seed-$companies-$clients"
if [[ ! -f "$lists/expected_matches" ]]; then
  mkdir -p "$lists"
  echo "matching.sh: generating $companies company and $clients client names (takes a while)" >&2
  python3 - "$generators" "$lists" "$seed" "$companies" "$clients" <<'PY'
import importlib.util, os, sys
generators, out, seed, n_companies, n_clients = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
loader_spec = importlib.util.spec_from_file_location("make_office", os.path.join(generators, "make_office.py"))
office = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(office)
companies, extras = office.build_names(seed, n_companies, n_clients)
# The client folders in the order the office generator creates them on the drive.
clients = [c for comp in companies for c in comp["clients"] + comp["near"]] + extras
def write(name, lines):
    with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(line + "\n" for line in lines))
write("sources.txt", [c["name"] for c in companies])
write("clients.txt", clients)
# The generator keeps every company from pairing with any client folder but its own.
write("expected_matches", [str(sum(len(c["clients"]) for c in companies))])
PY
fi

"$bench" "$lists/sources.txt" "$lists/clients.txt" --expect-matches "$(cat "$lists/expected_matches")" "$@"
