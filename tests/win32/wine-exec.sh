#!/bin/bash
# Runs one program of the 64-bit Windows build under wine64: the win64
# preset's CMAKE_CROSSCOMPILING_EMULATOR, through which ctest runs the Windows
# tests, and what run-wine.sh runs.
# Every run has a folder of its own (tools/wine-env.sh), removed at its end:
# a fresh Wine prefix, a home (HOME and the XDG folders), and the locales it
# had to build. Wine prints no debug output (WINEDEBUG=-all) and takes its
# ANSI code page from LANG: BRIMVALE_WINE_LANG, by default ja_JP.UTF-8 (code
# page 932); a locale the system lacks is built with localedef into the run's
# folder. The program runs under a virtual X server of its own (xvfb-run).
# Usage: tests/win32/wine-exec.sh <program.exe> [arguments...]
set -euo pipefail

# Inside xvfb-run: the prefix and the environment come from the outer run.
if [ "${BRIMVALE_INSIDE_XVFB:-}" = 1 ]; then
  "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
  # A DPI for the session (BRIMVALE_WINE_DPI), set before it starts: Wine reads it once.
  if [ -n "${BRIMVALE_WINE_DPI:-}" ]; then
    "$WINELOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$BRIMVALE_WINE_DPI" /f >/dev/null 2>&1
  fi
  "$WINESERVER" -w
  exec "$WINELOADER" "$@"
fi

if [ $# -lt 1 ]; then
  echo "usage: $0 <program.exe> [arguments...]" >&2
  exit 2
fi
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift

source "$(dirname "$self")/../../tools/wine-env.sh"

# Wine takes its code page from LANG; a locale the system lacks is built for
# this run, as wine-env.sh does for ja_JP.
lang=${BRIMVALE_WINE_LANG:-ja_JP.UTF-8}
base=${lang%%.*}
if ! locale -a 2>/dev/null | grep -qiE "^${base}\.utf-?8$" && [ ! -d "${LOCPATH:-/nonexistent}/$lang" ]; then
  mkdir -p "$work/locale"
  # A LOCPATH hides the system's locales: the Japanese one goes there too.
  if [ -z "${LOCPATH:-}" ] && [ "$base" != ja_JP ]; then
    localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" 2>/dev/null || true
  fi
  localedef -i "$base" -f UTF-8 "$work/locale/$lang"
  export LOCPATH="$work/locale"
fi
export LANG=$lang

# A random first display number, so that runs started together (ctest -j)
# rarely try the same one.
status=0
BRIMVALE_INSIDE_XVFB=1 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24" \
  "$self" "$program" "$@" || status=$?
exit $status
