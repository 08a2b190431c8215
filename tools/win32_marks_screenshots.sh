#!/bin/bash
# Screenshots of a run's outcome in the Windows program under wine64 on a
# virtual X server: the list with its marks after a stopped run (done,
# failed, skipped), the failure message of a run that ends, closed and with
# its details open, and then the failed entry's reason as its tooltip.
# BRIMVALE_DPI=144 takes them at 144 DPI.
# Usage: tools/win32_marks_screenshots.sh [build/win64] [output folder]
set -euo pipefail
build=$(cd "${1:-build/win64}" && pwd)
out=$(mkdir -p "${2:-build/win64/screenshots}" && cd "${2:-build/win64/screenshots}" && pwd)
wine_work_name=brimvale-marks
source "$(dirname "$0")/wine-env.sh"

wine_xvfb

wine_boot

app="$work/app"
mkdir -p "$app"
cp "$build/brimvale.exe" "$build/test_encoder.exe" "$app/"
music="$WINEPREFIX/drive_c/music"
mkdir -p "$music"
for n in done fail skip slow; do : > "$music/$n.wav"; done
: > "$music/skip.ogg"
printf '[Setting]\r\nOggPath=test_encoder.exe\r\n[Option]\r\nIfExists=1\r\n[List]\r\nCount=4\r\n0=C:\\music\\done.wav\r\n1=C:\\music\\fail.wav\r\n2=C:\\music\\skip.wav\r\n3=C:\\music\\slow.wav\r\n' \
  > "$app/brimvale.ini"

export BRIMVALE_TEST_FAIL_IF=fail.wav BRIMVALE_TEST_SLEEP_IF=slow.wav:8000
(cd "$app" && "$wine" explorer /desktop=brimvale,"$wine_desktop_size" brimvale.exe >/dev/null 2>&1 &)
for _ in $(seq 1 60); do
  xdotool search --name 'brimvale' >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 5
win=$(xdotool search --name 'brimvale' | head -1)
xdotool windowfocus --sync "$win" 2>/dev/null || true

# Enter starts the run; Esc stops it while slow.wav runs.
xdotool key Return
sleep 4
xdotool key Escape
sleep 3
import -window root "$out/list-marks.png"

# A run that ends: the failure message, then its details.
xdotool key Return
sleep 12
import -window root "$out/failure-message.png"
xdotool key alt+d
sleep 2
import -window root "$out/failure-details.png"
xdotool key Return
sleep 2
import -window root "$out/list-after-run.png"

# The pointer on the failed entry: right of its red cross, found in the
# screenshot (the Wine desktop is one X window, the program's are inside it).
read -r px py < <(convert "$out/list-after-run.png" txt:- | awk -F'[,: ]+' '/#D02020/ {print $1, $2; exit}')
xdotool mousemove $((px + 30)) "$py"
sleep 1
xdotool mousemove $((px + 34)) "$py"
sleep 3
import -window root "$out/list-tooltip.png"

for f in list-marks failure-message failure-details list-after-run list-tooltip; do echo "$out/$f.png"; done
