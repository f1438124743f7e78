#!/usr/bin/env bash
# The Windows service under Wine's Service Control Manager, run from the packed program: `service
# install` registers it with a quoted command line and the data folder given, `sc start` runs the
# cycles of `run` over a small generated office (the documents arrive and the module logs say
# so), `sc stop` ends it cleanly, `service uninstall` stops a running service and removes it, and
# a `service run` started from a console says that only the manager starts it. Installed per
# machine by the installer, the service is stopped for an update and started again after it,
# and the uninstaller removes it.
#
# Wine's manager sends its services no shutdown notice (services.exe ends without one), so the
# shutdown control is not produced here.
#
#   test_service.sh BUILD-DIR VERSION
set -euo pipefail

build_dir="$1"
version="$2"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
run="$build_dir/wine-run"
program="$build_dir/dist/arvesto-$version-win64/arvesto-sync.exe"
installer="$build_dir/dist/Arvesto_Setup_$version.exe"
work="$build_dir/service-test"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -f "$program" ] || { echo "FAIL: no packed program at $program (build the target dist)"; exit 1; }

native() { local path="Z:$1"; echo "${path//\//\\}"; }
rm -rf "$work"
mkdir -p "$work"
python3 "$repo/scripts/make-demo-office" "$work/office" >/dev/null
# A blank in the data folder's path: the service's command line must quote it.
appdata="$work/date serviciu"
logs="$appdata/Arvesto/logs"

sync_cli() { "$run" "$(native "$program")" "$@" 2>&1 | tr -d '\r'; }
# The settings of the service's data folder, through APPDATA as for every command.
runner="$work/cli.cmd"
printf '@set "APPDATA=%s"\r\n@"%s" %%*\r\n' "$(native "$appdata")" "$(native "$program")" >"$runner"
configure() { "$run" cmd.exe /c "$(native "$runner")" config set "$1" "$2" >/dev/null; }
for module in declaratii facturi spv etransport; do
  configure "folder_$module" "$(native "$work/office/arhive/$module")"
  configure "luna_minima_$module" 2025.01
  configure "sync_$module" true
done
configure folder_dest "$(native "$work/office/Z")"

sc() { "$run" sc.exe "$@" 2>&1 | tr -d '\r'; }
state() { sc query ArvestoSync | sed -n 's/^ *STATE *: *[0-9]* *//p'; }
# Waits up to 120 s for the service to reach STATE.
wait_for_state() {
  local waited=0
  while [ "$(state)" != "$1" ] && [ $waited -lt 120 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  [ "$(state)" = "$1" ]
}
service_pattern='arvesto-sync.exe service run --appdata .*service-test'
service_processes() { pgrep -fc -- "$service_pattern" || true; }
service_pids() { pgrep -f -- "$service_pattern" | tr '\n' ' ' || true; }
# Whatever happens, no service is left to start with the next Wine session.
trap 'sync_cli service uninstall >/dev/null 2>&1 || true' EXIT

echo "== service install"
output="$(sync_cli service install --appdata "$(native "$appdata")")" ||
  fail "install failed: $output"
image="$("$run" reg.exe query 'HKLM\System\CurrentControlSet\Services\ArvestoSync' /v ImagePath 2>&1 |
  tr -d '\r' | sed -n 's/^ *ImagePath *REG_[A-Z_]* *//p')"
expected="\"$(native "$program")\" service run --appdata \"$(native "$appdata")\""
[ "$image" = "$expected" ] || fail "command line: got [$image], expected [$expected]"
output="$(sync_cli service install --appdata "$(native "$appdata")")" &&
  fail "a second install succeeded"
grep -q "installed already" <<<"$output" || fail "a second install says: $output"

echo "== sc start: a cycle over the office"
sc start ArvestoSync >/dev/null
wait_for_state RUNNING || fail "not running after sc start: $(state)"
waited=0
while ! grep -aq "✅ TOTAL ETRANSPORT" "$logs/log_etransport.txt" 2>/dev/null && [ $waited -lt 120 ]; do
  sleep 1
  waited=$((waited + 1))
done
for module in declaratii facturi spv etransport; do
  grep -aq "✅ TOTAL" "$logs/log_$module.txt" 2>/dev/null || fail "no cycle of $module in its log"
done
copied="$(find "$work/office/Z" -type f | wc -l)"
[ "$copied" -gt 0 ] || fail "the cycle copied nothing into the client drive"
echo "   $copied files in the client drive"

echo "== sc stop"
sc stop ArvestoSync >/dev/null
wait_for_state STOPPED || fail "not stopped after sc stop: $(state)"
sc query ArvestoSync | grep -Eq 'WIN32_EXIT_CODE *: *0 ' || fail "stopped with an error: $(sc query ArvestoSync)"
[ "$(service_processes)" -eq 0 ] || fail "the service's process is still there after its stop"

echo "== service uninstall of a running service"
sc start ArvestoSync >/dev/null
wait_for_state RUNNING || fail "not running after the second sc start: $(state)"
output="$(sync_cli service uninstall)" || fail "uninstall failed: $output"
[ "$(service_processes)" -eq 0 ] || fail "the service's process is still there after the uninstall"
"$run" reg.exe query 'HKLM\System\CurrentControlSet\Services\ArvestoSync' >/dev/null 2>&1 &&
  fail "the service's key is still there"
output="$(sync_cli service uninstall)" && fail "a second uninstall succeeded"
grep -q "no service ArvestoSync is installed" <<<"$output" || fail "a second uninstall says: $output"
[ -f "$appdata/Arvesto/config.json" ] || fail "the uninstall touched the data folder"

echo "== service run from a console"
output="$(sync_cli service run --appdata "$(native "$appdata")")" &&
  fail "service run from a console succeeded"
grep -q "not started by the Service Control Manager" <<<"$output" ||
  fail "service run from a console says: $output"

echo "== the service of a per-machine install, through an update and the uninstall"
installed="C:\\Program Files\\Arvesto"
"$run" "$installer" /S /AllUsers || fail "the installer failed"
"$run" "$installed\\arvesto-sync.exe" service install --appdata "$(native "$appdata")" >/dev/null ||
  fail "install from the installed program failed"
sc start ArvestoSync >/dev/null
wait_for_state RUNNING || fail "the installed service does not run: $(state)"
before="$(service_pids)"
"$run" "$installer" /S /AllUsers || fail "the update over the running service failed"
wait_for_state RUNNING || fail "the service does not run again after the update: $(state)"
[ -n "$before" ] && [ "$(service_pids)" != "$before" ] ||
  fail "the update did not restart the service (process $before before, $(service_pids) after)"
"$run" "$installed\\Uninstall.exe" /S /AllUsers || fail "the uninstaller failed"
waited=0
while "$run" reg.exe query 'HKLM\System\CurrentControlSet\Services\ArvestoSync' >/dev/null 2>&1 &&
  [ $waited -lt 60 ]; do
  sleep 1
  waited=$((waited + 1))
done
"$run" reg.exe query 'HKLM\System\CurrentControlSet\Services\ArvestoSync' >/dev/null 2>&1 &&
  fail "the uninstaller left the service installed"

rm -rf "$work"
[ $failures -eq 0 ] || exit 1
echo "service: installed, ran a cycle, stopped and was removed cleanly"
