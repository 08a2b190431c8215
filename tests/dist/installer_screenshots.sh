#!/bin/bash
# Screenshots of the installer's and the uninstaller's pages under wine64 in
# a Wine desktop window (which draws the title bars), in Japanese: the 64-bit
# twin of the shipped installer (see nsis_wine_test.sh for why).
# Usage: tests/dist/installer_screenshots.sh [output folder, default build/dist/screenshots]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
setup=$root/build/win64/dist/brimvale-1.01-setup-amd64.exe
out=$(mkdir -p "${1:-$root/build/dist/screenshots}" && cd "${1:-$root/build/dist/screenshots}" && pwd)
wine_work_name=brimvale-nsis-shots
source "$root/tools/wine-env.sh"
start_xvfb
wine_boot

shot() {
  sleep 2
  import -window root -crop 640x480+0+0 "$out/$1.png"
  echo "$out/$1.png"
}
# Enter presses the page's default button (次へ, インストール, 完了 ...).
next() {
  xdotool search --name 'Wine' windowfocus --sync 2>/dev/null || true
  xdotool key Return
}

"$wine" explorer /desktop=setup,640x480 "$setup" >/dev/null 2>&1 &
sleep 6
shot 1-welcome
next
shot 2-directory
next
sleep 3
shot 3-finished
next
"$wineserver" -w

"$wine" explorer /desktop=setup,640x480 'C:\Program Files\Brimvale\uninstall.exe' >/dev/null 2>&1 &
sleep 6
shot 4-uninstall-confirm
next
sleep 3
shot 5-uninstalled
next
