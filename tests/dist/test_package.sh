#!/usr/bin/env bash
# The Windows zip holds exactly what its programs load: every DLL that a packed file imports
# is packed or is one of Windows' own, every packed DLL is imported by something or is a Qt
# plugin that Qt loads for what the programs import, and arvesto-sync.exe imports neither Qt
# Network nor a window library and runs from the unpacked zip with no other DLL folder to fall
# back on.
#
#   test_package.sh BUILD-DIR VERSION
set -euo pipefail

build_dir="$1"
version="$2"
zip="$build_dir/dist/arvesto-$version-win64.zip"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ -f "$zip" ] || { echo "FAIL: no package at $zip (build the target dist)"; exit 1; }
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
root="$unpacked/arvesto-$version-win64"
[ -d "$root" ] || { echo "FAIL: the zip has no folder arvesto-$version-win64"; exit 1; }

"$build_dir/wine-run" cmd.exe /c exit 0 >/dev/null 2>&1
system32="$build_dir/wineprefix/drive_c/windows/system32"

imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
}
packed() {
  find "$root" -maxdepth 1 -type f -iname "$1" | grep -q .
}
# Whether the build carries the DLL (Wine's system folder holds some that Windows lacks, zlib1.dll
# among them, so only a DLL the build does not carry counts as Windows' own).
mapfile -t dll_folders <"$build_dir/dll-folders.txt"
carried() {
  local folder
  for folder in "${dll_folders[@]}"; do
    [ -n "$folder" ] && find "$folder" -maxdepth 1 -type f -iname "$1" | grep -q . && return 0
  done
  return 1
}

declare -A imported=()
while IFS= read -r -d '' file; do
  while IFS= read -r dll; do
    imported[${dll,,}]=1
    # API sets are names the Windows loader maps, never files.
    case "${dll,,}" in api-ms-win-* | ext-ms-*) continue ;; esac
    packed "$dll" && continue
    if carried "$dll"; then
      fail "${file#"$root/"} imports $dll, which the build carries but the zip lacks"
    elif ! find "$system32" -maxdepth 1 -iname "$dll" | grep -q .; then
      fail "${file#"$root/"} imports $dll, which is neither packed nor part of Windows"
    fi
  done < <(imports "$file")
done < <(find "$root" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

while IFS= read -r -d '' dll; do
  name="$(basename "$dll")"
  [ -n "${imported[${name,,}]:-}" ] || fail "$name is packed but nothing imports it"
done < <(find "$root" -maxdepth 1 -type f -iname '*.dll' -print0)

# The headless program: neither Qt Network nor a window library.
! imports "$root/arvesto-sync.exe" | grep -ixE 'Qt6(Network|Gui|Widgets)\.dll' ||
  fail "arvesto-sync.exe imports the DLLs above"

if [ -n "${imported[qt6gui.dll]:-}" ]; then
  [ -f "$root/platforms/qwindows.dll" ] || fail "a window program without platforms/qwindows.dll"
fi
[ -z "$(find "$root" -mindepth 2 -name '*.dll' ! -path '*/platforms/*' ! -path '*/styles/*' \
  ! -path '*/tls/*')" ] || fail "plugins beyond platforms, styles and tls"

# Wine's own DLL path only: what the zip lacks cannot come from the build.
program="Z:${root//\//\\}\\arvesto-sync.exe"
out="$(env -u WINEPATH WINEPREFIX="$build_dir/wineprefix" WINEDEBUG=-all wine "$program" config get \
  sync_interval 2>&1 | tr -d '\r')" || fail "arvesto-sync.exe from the zip does not run: $out"
[ -n "$out" ] || fail "arvesto-sync.exe from the zip printed nothing"

[ $failures -eq 0 ] || exit 1
echo "package: $(find "$root" -type f | wc -l) files, each one loaded"
