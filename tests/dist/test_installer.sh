#!/usr/bin/env bash
# The Windows installer under Wine, per machine and per user: a silent install puts every
# packed file in the usual folder with a Start-menu entry, the installed program starts, an
# install over a running program waits for it to end, and the silent uninstall removes what was
# installed and the user's start-with-Windows launcher but leaves the data folder and its logs.
# The programs carry the icon, and the icon picture is packed beside them.
# Then the desktop program is installed into a Wine prefix of its own and started as a user
# starts it: no Qt variable, no argument, Qt's default font engine.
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
  # grep reads to the end (-c), so that strings never writes into a closed pipe.
  [ "$(strings -el "$file" | grep -cx "$version")" -gt 0 ] ||
    fail "$(basename "$file") carries no version $version"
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

# Under Wine, Windows programs also see the host's fonts; Debian's Noto Color Emoji is a
# bitmap-only (CBDT) font that Windows never has, and for it Wine's GetOutlineTextMetricsW
# answers 0, which Qt 6.4's GDI font engine does not check (it then reads an unset buffer and
# crashes in Qt6Core as soon as an emoji is drawn). So this prefix gets the fonts a Windows
# machine has stand-ins for, DejaVu and Wine's own, and the program nothing else.
user_start() {
  local prefix="$1" fonts="$2" installer="$3" version="$4"
  export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export FONTCONFIG_FILE="$fonts" ARVESTO_NO_UPDATE_CHECK=1
  local name
  for name in $(compgen -e); do
    case "$name" in QT_* | WINEQT_*) unset "$name" ;; esac
  done
  DISPLAY='' wineboot --init >/dev/null 2>&1 && wineserver -w || { echo "no Wine prefix"; return 1; }
  wine "$installer" /S /CurrentUser || { echo "the installer failed"; return 1; }
  wine 'C:\users\'"$(id -un)"'\AppData\Local\Programs\Arvesto\arvesto.exe' \
    >"$prefix/arvesto.out" 2>"$prefix/arvesto.err" &
  local program=$! shown=0 i
  for ((i = 0; i < 120; i++)); do
    xdotool search --name "^Arvesto v$version\$" >/dev/null 2>&1 && { shown=1; break; }
    kill -0 "$program" 2>/dev/null || break
    sleep 0.5
  done
  # Drawn and still running a while after: the first paint draws every emoji of the window.
  sleep 3
  local status=0
  if [ $shown -eq 0 ] || grep -q "Unhandled" "$prefix/arvesto.err" || ! kill -0 "$program" 2>/dev/null; then
    echo "the installed arvesto.exe did not start: $(head -c 300 "$prefix/arvesto.err")"
    status=1
  fi
  wineserver -k >/dev/null 2>&1
  wait "$program" 2>/dev/null
  return $status
}

echo "== the desktop program installed and started as a user starts it"
scratch="$(mktemp -d)"
cat >"$scratch/fonts.conf" <<FONTS
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$scratch/fontconfig-cache</cachedir>
</fontconfig>
FONTS
out="$(xvfb-run -a -s "-screen 0 1280x800x24" \
  bash -c "$(declare -f user_start); user_start \"\$@\"" user_start \
  "$scratch/prefix" "$scratch/fonts.conf" "$installer" "$version" 2>&1)" ||
  fail "user start: $out"
rm -rf "$scratch"

[ $failures -eq 0 ] || exit 1
echo "installer: both modes installed and uninstalled cleanly; the installed program starts as a user starts it"
