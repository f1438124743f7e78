#!/usr/bin/env bash
# The Debian package of the build: built by CPack, unpacked into a scratch root, it holds the
# programs, the man pages, the desktop entry and its icon, the bash completion and the systemd
# service with its user; the unit passes systemd-analyze verify, the man pages render without
# warnings and name every command and option of `--help`, lintian finds nothing past notes, and
# the packed arvesto-sync, which loads neither Qt Network nor a window library, runs one cycle
# over the demo office. `cmake --install` into another
# prefix gives the unit that prefix's program.
#
#   test_deb.sh BUILD-DIR SOURCE-DIR VERSION
set -euo pipefail

build_dir="$1"
source_dir="$2"
version="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! (cd "$build_dir" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
deb="$scratch/out/arvesto_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/out"; echo "FAIL: no package $(basename "$deb")"; exit 1; }
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

echo "== files"
expected="$scratch/expected"
cat >"$expected" <<'LIST'
./usr/bin/arvesto
./usr/bin/arvesto-sync
./usr/lib/systemd/system/arvesto-sync.service
./usr/lib/sysusers.d/arvesto-sync.conf
./usr/share/applications/arvesto.desktop
./usr/share/bash-completion/completions/arvesto-sync
./usr/share/doc/arvesto/changelog.gz
./usr/share/doc/arvesto/copyright
./usr/share/icons/hicolor/scalable/apps/arvesto.svg
./usr/share/man/man1/arvesto-sync.1.gz
./usr/share/man/man1/arvesto.1.gz
LIST
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$scratch/packed"
diff -u "$expected" "$scratch/packed" || fail "the package holds other files than these"
for program in arvesto arvesto-sync; do
  [ -x "$root/usr/bin/$program" ] || fail "$program is not executable"
done
# The service's program on a file server: Qt Core, and neither Qt Network nor a window library.
needed="$(readelf -d "$root/usr/bin/arvesto-sync" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
grep -q '^libQt6Core\.' <<<"$needed" || fail "arvesto-sync does not load Qt Core"
! grep -E '^libQt6(Network|Gui|Widgets)\.' <<<"$needed" || fail "arvesto-sync loads the libraries above"
[ "$(dpkg-deb -f "$deb" Package)" = arvesto ] || fail "the package is not named arvesto"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6' || fail "the package does not depend on Qt"
mkdir "$scratch/control"
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst prerm postrm; do
  [ -x "$scratch/control/$script" ] || fail "no executable $script"
  sh -n "$scratch/control/$script" || fail "$script is no valid shell script"
done
grep -qx 'u arvesto - "Arvesto document sync" /var/lib/arvesto' \
  "$root/usr/lib/sysusers.d/arvesto-sync.conf" || fail "sysusers.d does not make the user arvesto"

echo "== unit"
unit="$root/usr/lib/systemd/system/arvesto-sync.service"
for line in "ExecStart=/usr/bin/arvesto-sync run" "User=arvesto" "Type=notify" \
  "NoNewPrivileges=yes" "ProtectSystem=strict" "Restart=on-failure" "StateDirectory=arvesto" \
  "Environment=APPDATA=/var/lib/arvesto"; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
grep -q '^WatchdogSec=' "$unit" || fail "the unit has no watchdog"
# verify needs the targets the unit names: the system's own units beside it in the scratch root.
verify_root="$scratch/verify"
cp -a "$root" "$verify_root"
cp -rn /lib/systemd/system/. "$verify_root/usr/lib/systemd/system/"
mkdir -p "$verify_root/bin" && cp /bin/kill "$verify_root/bin/"  # the unit's reload
if ! MANPATH="$verify_root/usr/share/man" systemd-analyze verify --root="$verify_root" \
  arvesto-sync.service >"$scratch/verify.log" 2>&1 || [ -s "$scratch/verify.log" ]; then
  cat "$scratch/verify.log"
  fail "systemd-analyze verify does not pass on the unit"
fi

echo "== man pages"
for page in arvesto-sync arvesto; do
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" \
    >"$scratch/$page.txt" 2>"$scratch/$page.err" || [ -s "$scratch/$page.err" ]; then
    cat "$scratch/$page.err"
    fail "man $page does not render without warnings"
  fi
  grep -q "^NAME" "$scratch/$page.txt" || fail "man $page has no NAME"
done
# Every command and every option that --help names, in the man page.
help="$("$root/usr/bin/arvesto-sync" --help)"
for command in $(grep -o 'arvesto-sync [a-z]\+' <<<"$help" | sort -u | cut -d' ' -f2); do
  grep -q "arvesto-sync $command" "$scratch/arvesto-sync.txt" ||
    fail "man arvesto-sync does not show the command $command"
done
for option in $(grep -o -- '--[a-z-]\+' <<<"$help" | sort -u); do
  grep -q -- "$option" "$scratch/arvesto-sync.txt" ||
    fail "man arvesto-sync does not name the option $option"
done

echo "== desktop entry and completion"
desktop-file-validate "$root/usr/share/applications/arvesto.desktop" || fail "the desktop entry is invalid"
grep -qx 'Icon=arvesto' "$root/usr/share/applications/arvesto.desktop" || fail "the desktop entry has no icon"
completed="$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  COMP_WORDS=(arvesto-sync sta); COMP_CWORD=1; COMP_LINE="arvesto-sync sta"; COMP_POINT=${#COMP_LINE}
  _arvesto_sync
  echo "${COMPREPLY[*]}"' bash "$root/usr/share/bash-completion/completions/arvesto-sync")"
[ "$completed" = "status stats" ] ||
  fail "completing \"arvesto-sync sta\" gives \"$completed\", not status stats"

echo "== lintian"
# Notes (I:) are allowed: the binaries carry the tree's own flags, not Debian's hardening flags,
# which a distribution build passes in CXXFLAGS and LDFLAGS; and the service is for systemd
# only (it tells systemd when it is ready and alive), so there is no init.d script.
if ! lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
  cat "$scratch/lintian.log"
  fail "lintian reports errors or warnings"
fi

echo "== the packed arvesto-sync over the demo office"
sync="$root/usr/bin/arvesto-sync"
"$sync" --version | grep -qx "arvesto-sync $version" || fail "arvesto-sync --version"
# A demo office of its own in OFFICE, its settings in OFFICE/appdata.
demo_office() {
  python3 "$source_dir/scripts/make-demo-office" "$1" >/dev/null
  for module in declaratii facturi spv etransport; do
    APPDATA="$1/appdata" "$sync" config set "folder_$module" "$1/arhive/$module"
    APPDATA="$1/appdata" "$sync" config set "luna_minima_$module" 2025.01
  done
  APPDATA="$1/appdata" "$sync" config set folder_dest "$1/Z"
}
office="$scratch/office"
demo_office "$office"
before="$(find "$office/Z" -type f | wc -l)"
if ! APPDATA="$office/appdata" "$sync" once >"$scratch/once.out" 2>&1; then
  cat "$scratch/once.out"
  fail "arvesto-sync once over the demo office"
fi
copied=$(($(find "$office/Z" -type f | wc -l) - before))
[ "$copied" -eq 84 ] || fail "the cycle copied $copied documents, not 84"

echo "== the packed arvesto-sync run as its unit runs it"
# What systemd sees of the service: READY once running, a STATUS after the first cycle and
# watchdog pings; then SIGTERM (systemctl stop) ends it cleanly after STOPPING.
service_office="$scratch/service-office"
demo_office "$service_office"
if ! python3 - "$sync" "$service_office" >"$scratch/service.log" 2>&1 <<'EOF'; then
import os, signal, socket, subprocess, sys, tempfile, time
sync, office = sys.argv[1:]
address = os.path.join(tempfile.mkdtemp(), "notify")
listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
listener.bind(address)
listener.settimeout(60)
environment = dict(os.environ, APPDATA=os.path.join(office, "appdata"), NOTIFY_SOCKET=address,
                   WATCHDOG_USEC="1000000")
service = subprocess.Popen([sync, "run"], env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
said = []
def wait_for(prefix):
    while not any(line.startswith(prefix) for line in said):
        said.extend(listener.recv(4096).decode().splitlines())
wait_for("READY=1")
wait_for("STATUS=last cycle")
wait_for("WATCHDOG=1")
service.send_signal(signal.SIGTERM)
wait_for("STOPPING=1")
output = service.communicate(timeout=60)[0].decode()
print(output)
print("\n".join(said))
sys.exit(0 if service.returncode == 0 and "declaratii: 40 copied" in output else 1)
EOF
  cat "$scratch/service.log"
  fail "arvesto-sync run does not tell systemd it is ready, alive and stopping, or ends unclean"
fi

echo "== cmake --install into a prefix of its own"
prefix="$scratch/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
grep -qx "ExecStart=$prefix/bin/arvesto-sync run" "$prefix/lib/systemd/system/arvesto-sync.service" ||
  fail "the installed unit does not start $prefix/bin/arvesto-sync"
[ -x "$prefix/bin/arvesto-sync" ] && [ -f "$prefix/share/man/man1/arvesto-sync.1.gz" ] ||
  fail "cmake --install did not install the program and its man page"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package is complete"
