#!/usr/bin/env bash
# System calls of a first sync, per copied file (every one of them a round trip on a share).
#
#   bench/syscalls.sh [OFFICE_DIR]          `strace -c -f` of a first sync; default the
#                                           medium office, /tmp/arvesto-bench-office
#   bench/syscalls.sh --trace [OFFICE_DIR]  `strace -f -e trace=file,desc` of a first sync and
#                                           of the no-op cycle after it, each call put down to
#                                           the step that made it; default a small office,
#                                           /tmp/arvesto-bench-small (2 companies, 8 clients)
#
# The office is generated when absent. It works in OFFICE_DIR/scratch-syscalls (made anew),
# where the traces stay. Environment: ARVESTO_BUILD (default build), MAKE_OFFICE (the
# generator, default ../shared/bench/make_office.py beside the repository). Needs strace.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ARVESTO_BUILD:-$repo/build}"
make_office="${MAKE_OFFICE:-$repo/../shared/bench/make_office.py}"
cli="$build/bin/arvesto-sync"
trace=0
if [ "${1:-}" = "--trace" ]; then
  trace=1
  shift
fi
if [ "$trace" = 1 ]; then
  default_office=/tmp/arvesto-bench-small
  generator_options=(--companies 2 --clients 8)
else
  default_office=/tmp/arvesto-bench-office
  generator_options=()
fi
office="$(mkdir -p "${1:-$default_office}" && cd "${1:-$default_office}" && pwd)"
scratch="$office/scratch-syscalls"

case "$office/" in
  "$repo"/*) echo "syscalls.sh: generate the office outside the repository" >&2; exit 2 ;;
esac
[ -x "$cli" ] || { echo "syscalls.sh: $cli not built" >&2; exit 2; }
command -v strace >/dev/null || { echo "syscalls.sh: strace missing (scripts/install-deps)" >&2; exit 2; }
if [ ! -e "$office/manifest.json" ]; then
  echo "syscalls.sh: generating the office in $office"
  python3 "$make_office" --out "$office" "${generator_options[@]}"
fi

# The office's settings, with the client drive and the logs in the scratch folder.
rm -rf "$scratch"
mkdir -p "$scratch/appdata/Arvesto" "$scratch/logs"
cp -a "$office/dest" "$scratch/dest"
python3 - "$office" "$scratch" <<'EOF'
import json, os, sys
office, scratch = sys.argv[1:]
with open(os.path.join(office, "config.json"), encoding="utf-8") as f:
    cfg = json.load(f)
cfg["folder_dest"] = os.path.join(scratch, "dest")
for mod in ("declaratii", "facturi", "spv", "etransport"):
    cfg["log_" + mod] = os.path.join(scratch, "logs", "log_%s.txt" % mod)
with open(os.path.join(scratch, "appdata", "Arvesto", "config.json"), "wb") as f:
    f.write(json.dumps(cfg, indent=4, ensure_ascii=False).replace("\n", "\r\n").encode("utf-8"))
EOF
sync

sync_once=(env APPDATA="$scratch/appdata" "$cli" once)
if [ "$trace" = 0 ]; then
  echo "syscalls.sh: strace -c -f of the first sync of $office"
  strace -c -f -o "$scratch/first.count" "${sync_once[@]}" >/dev/null
else
  echo "syscalls.sh: strace -f -e trace=file,desc of the first sync and the no-op cycle of $office"
  strace -f -e trace=file,desc -o "$scratch/first.trace" "${sync_once[@]}" >/dev/null
  strace -f -e trace=file,desc -o "$scratch/noop.trace" "${sync_once[@]}" >/dev/null
fi

python3 - "$scratch" "$trace" <<'EOF'
import collections, os, re, sys
scratch, trace = sys.argv[1], sys.argv[2] == "1"

copied = 0
for mod in ("declaratii", "facturi", "spv", "etransport"):
    with open(os.path.join(scratch, "logs", "log_%s.txt" % mod), encoding="utf-8", errors="replace") as f:
        found = re.findall(r"✅ TOTAL .* COPIATE: (\d+)", f.read())
    copied += int(found[0]) if found else 0
print("first sync: %d files copied or extracted" % copied)

if not trace:
    total = 0
    rows = []
    with open(os.path.join(scratch, "first.count")) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and re.match(r"^[\d.]+$", parts[0]) and parts[-1] != "total":
                calls = int(parts[3])
                errors = int(parts[4]) if len(parts) == 6 else 0
                rows.append((parts[-1], calls, errors))
                total += calls
    print("%-16s %10s %8s %9s" % ("call", "calls", "errors", "per copy"))
    for name, calls, errors in sorted(rows, key=lambda r: -r[1]):
        if calls >= copied / 100:
            print("%-16s %10d %8d %9.2f" % (name, calls, errors, calls / copied))
    print("%-16s %10d %8s %9.2f" % ("total", total, "", total / copied))
    sys.exit(0)

CALL = re.compile(r"(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)(.*)")

def first_path(args):
    m = re.search(r'"([^"]*)"', args)
    return m.group(1) if m else ""

def side(path):
    return "client drive" if "/scratch-syscalls/dest" in path else "archive"

# Each call of a trace under the step that made it; listings of folders the run made itself
# (known to be empty) and the last read of a listing (which finds no more entries) apart.
def buckets(path):
    fd_kind = {}
    made = set()
    count = collections.Counter()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = CALL.match(line)
            if not m:
                continue
            _, call, args, ret, rest = m.groups()
            failed = ret.startswith("-")
            fd = args.split(",")[0]
            if call == "openat":
                p = first_path(args)
                if "/logs/log_" in p:
                    kind = "log"
                elif "O_DIRECTORY" in args:
                    kind = "new listing" if p in made else "listing"
                elif "O_EXCL" in args:
                    kind = "temporary"
                elif p.endswith((".zip", ".ZIP")):
                    kind = "zip"
                elif "/archive/" in p:
                    kind = "source"
                else:
                    kind = "other"
                if not failed:
                    fd_kind[ret] = kind
                label = "%s: open%s" % (kind, " (fails: %s)" % rest.split()[0] if failed else "")
            elif call == "newfstatat" and "AT_EMPTY_PATH" in args:
                label = "%s: fstat" % fd_kind.get(fd, "other")
            elif call in ("close", "lseek", "write", "read", "statx", "fcntl", "utimensat", "pread64"):
                label = "%s: %s" % (fd_kind.get(fd, "other"), call)
                if call == "close":
                    fd_kind.pop(fd, None)
            elif call == "getdents64":
                label = "%s: getdents64%s" % (fd_kind.get(fd, "other"), " (end)" if ret == "0" else "")
            elif call == "copy_file_range":
                label = "copy: copy_file_range%s" % (" (end)" if ret == "0" else "")
            elif call == "newfstatat":
                p = first_path(args)
                if p == "/etc/localtime":
                    label = "log: stat /etc/localtime"
                elif "/.~arv" in p:
                    label = "temporary: lstat of its path"
                elif "AT_SYMLINK_NOFOLLOW" in args:
                    label = "lstat, %s%s" % (side(p), " (absent)" if failed else "")
                else:
                    label = "stat, %s%s" % (side(p), " (absent)" if failed else "")
            elif call == "mkdir":
                if not failed:
                    made.add(first_path(args))
                label = "mkdir%s" % (" (fails: %s)" % rest.split()[0] if failed else "")
            elif call == "renameat2":
                label = "temporary: renameat2"
            else:
                label = call
            count[label] += 1
    return count

for name in ("first", "noop"):
    count = buckets(os.path.join(scratch, name + ".trace"))
    total = sum(count.values())
    print()
    print("%s: %d calls, %.2f per file of the first sync" %
          ("first sync" if name == "first" else "no-op cycle", total, total / copied))
    for label, n in sorted(count.items(), key=lambda kv: -kv[1]):
        if n >= copied / 200:
            print("  %8d %6.2f  %s" % (n, n / copied, label))
EOF
