#!/bin/bash
# Runs the Windows tests of a 64-bit build under wine64 with a virtual X
# server, in a fresh Wine prefix: ANSI code page 932 (ja_JP.UTF-8).
# Without gtest arguments the text rules of the system's code page
# (SystemCodePage*) then run again under code page 1252 (fr_FR.UTF-8) and 936
# (zh_CN.UTF-8), each in a prefix of its own. BRIMVALE_WINE_LANG=<locale> runs
# the given tests under that locale only.
# Usage: tests/win32/run-wine.sh [build folder, default build/win64] [gtest arguments...]
set -euo pipefail

build=${1:-build/win64}
shift || true
build=$(cd "$build" && pwd)

# Inside xvfb-run: the prefix and the environment come from the outer run.
if [ "${BRIMVALE_INSIDE_XVFB:-}" = 1 ]; then
  "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
  # A DPI for the session, set before it starts (Wine reads it once).
  if [ -n "${BRIMVALE_WINE_DPI:-}" ]; then
    "$WINELOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$BRIMVALE_WINE_DPI" /f >/dev/null 2>&1
  fi
  "$WINESERVER" -w
  exec "$WINELOADER" "$build/win32_tests.exe" "$@"
fi

source "$(dirname "$0")/../../tools/wine-env.sh"

# Wine takes its code page from LANG; a locale the system lacks is built for
# this run, as wine-env.sh does for ja_JP.
use_locale() {
  local name=$1 base=${1%%.*}
  if ! locale -a 2>/dev/null | grep -qiE "^${base}\.utf-?8$" && [ ! -d "${LOCPATH:-/nonexistent}/$name" ]; then
    mkdir -p "$work/locale"
    # A LOCPATH hides the system's locales: the Japanese one goes there too.
    if [ -z "${LOCPATH:-}" ] && [ "$base" != ja_JP ]; then
      localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" 2>/dev/null || true
    fi
    localedef -i "$base" -f UTF-8 "$work/locale/$name"
    export LOCPATH="$work/locale"
  fi
  export LANG=$name
}

# One run under a locale, in a prefix of its own; everything Wine runs in it
# shares one X server, since the script runs itself again inside xvfb-run.
run_under() {
  local lang=$1 status=0
  shift
  use_locale "$lang"
  local prefix="$work/prefix-$lang"
  [ "$lang" = ja_JP.UTF-8 ] && prefix="$work/prefix"
  prefix+=${BRIMVALE_PREFIX_SUFFIX:-}
  WINEPREFIX=$prefix BRIMVALE_INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$@" || status=$?
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  return $status
}

if [ -n "${BRIMVALE_WINE_LANG:-}" ]; then
  run_under "$BRIMVALE_WINE_LANG" "$@"
elif [ $# -gt 0 ]; then
  run_under ja_JP.UTF-8 "$@"
else
  status=0
  run_under ja_JP.UTF-8 || status=$?
  for lang in fr_FR.UTF-8 zh_CN.UTF-8; do
    echo "== SystemCodePage* under $lang"
    run_under "$lang" --gtest_filter='SystemCodePage*' || status=$?
  done
  echo "== ProgramAtHighDpi* at 144 DPI"
  BRIMVALE_WINE_DPI=144 BRIMVALE_PREFIX_SUFFIX=-dpi run_under ja_JP.UTF-8 --gtest_filter='ProgramAtHighDpi*' || status=$?
  exit $status
fi
