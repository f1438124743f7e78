#!/usr/bin/env bash
# The Windows installer under Wine, per machine and per user: a silent install puts every
# packed file in the usual folder with a Start-menu entry, the installed program starts, an
# install over a running program waits for it to end, and the silent uninstall removes what was
# installed and the user's start-with-Windows launcher but leaves the data folder and its logs.
# The programs carry the icon, and the icon picture is packed beside them.
#
#   test_installer.sh BUILD-DIR VERSION
set -euo pipefail

build_dir="$1"
version="$2"
run="$build_dir/wine-run"
stage="$build_dir/dist/arvesto-$version-win64"
installer="$build_dir/dist/Arvesto_Setup_$version.exe"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -f "$installer" ] || { echo "FAIL: no installer at $installer (build the target dist)"; exit 1; }

# The installer and the programs name their version in their resources.
for file in "$installer" "$stage"/*.exe; do
  strings -el "$file" | grep -qx "$version" || fail "$(basename "$file") carries no version $version"
done
for file in "$stage"/*.exe; do
  x86_64-w64-mingw32-objdump -p "$file" | grep -q 'IDI_ICON1' || fail "$(basename "$file") carries no icon"
done
[ -f "$stage/kelmora.png" ] || fail "no icon picture kelmora.png beside the programs"

"$run" cmd.exe /c exit 0 >/dev/null 2>&1
drive_c="$build_dir/wineprefix/drive_c"
user_dir="$(find "$drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)"
data="$user_dir/AppData/Roaming/Arvesto"

# The data folder and a log that a run of the program left: no uninstall may touch them.
mkdir -p "$data/logs"
echo '{"folder_dest": "Z:\\"}' >"$data/config.json"
echo "[2025-01-01 10:00:00] ✅ TOTAL: 0" >"$data/logs/log_declaratii.txt"

check_mode() {
  local mode="$1" dir="$2" menu="$3"
  echo "== install /$mode into ${dir#"$drive_c/"}"
  rm -rf "$dir" "$menu"
  "$run" "$installer" /S "/$mode" || { fail "$mode: the installer failed"; return; }

  local file
  while IFS= read -r -d '' file; do
    local rel="${file#"$stage/"}"
    cmp -s "$file" "$dir/$rel" || fail "$mode: $rel not installed as packed"
  done < <(find "$stage" -type f -print0)
  [ -f "$dir/Uninstall.exe" ] || fail "$mode: no uninstaller"
  [ -f "$menu" ] || fail "$mode: no Start-menu entry ${menu#"$drive_c/"}"

  local windows_dir="C:${dir#"$drive_c"}"
  windows_dir="${windows_dir//\//\\}"
  "$run" "$windows_dir\\arvesto-sync.exe" config get folder_dest >/dev/null ||
    fail "$mode: the installed arvesto-sync.exe does not run"

  if [ "$mode" = CurrentUser ]; then
    echo "== install /$mode over a running arvesto-sync.exe"
    "$run" "$windows_dir\\arvesto-sync.exe" run >/dev/null 2>&1 &
    local program=$!
    sleep 3
    "$run" "$installer" /S "/$mode" &
    local again=$!
    sleep 5
    kill -0 "$again" 2>/dev/null || fail "$mode: the installer did not wait for the running program"
    # Only this program: other tests' arvesto-sync.exe run in the same Wine session.
    kill -KILL "$program"
    wait "$program" || true
    wait "$again" || fail "$mode: the installer failed after the program ended"
  fi

  local launcher="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup/Arvesto.bat"
  mkdir -p "$(dirname "$launcher")"
  printf '@echo off\r\nstart "" "%s\\arvesto.exe"\r\n' "$windows_dir" >"$launcher"

  echo "== uninstall /$mode"
  "$run" "$windows_dir\\Uninstall.exe" /S "/$mode" || fail "$mode: the uninstaller failed"
  # The uninstaller runs on from a copy of itself in the temporary folder.
  local waited=0
  while [ -e "$dir" ] && [ $waited -lt 60 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  [ ! -e "$dir" ] || fail "$mode: left behind: $(cd "$dir" && find . -mindepth 1 | tr '\n' ' ')"
  [ ! -e "$menu" ] || fail "$mode: the Start-menu entry is still there"
  [ ! -e "$launcher" ] || fail "$mode: the start-with-Windows launcher is still there"
  [ -f "$data/config.json" ] && [ -f "$data/logs/log_declaratii.txt" ] ||
    fail "$mode: the uninstaller touched the data folder"
}

check_mode AllUsers "$drive_c/Program Files/Arvesto" \
  "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Arvesto.lnk"
check_mode CurrentUser "$user_dir/AppData/Local/Programs/Arvesto" \
  "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Arvesto.lnk"

rm -rf "$data"
[ $failures -eq 0 ] || exit 1
echo "installer: both modes installed and uninstalled cleanly"
