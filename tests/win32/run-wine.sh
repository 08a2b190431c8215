#!/bin/bash
# Runs the Windows tests of a 64-bit build under wine64 with a virtual X
# server, each run in a fresh Wine prefix (tests/win32/wine-exec.sh): all of
# them under ANSI code page 932 (ja_JP.UTF-8); without gtest arguments the
# text rules of the system's code page (SystemCodePage*) then run again under
# code page 1252 (fr_FR.UTF-8) and 936 (zh_CN.UTF-8). BRIMVALE_WINE_LANG=<locale>
# runs the given tests under that locale only. ctest --preset win64 runs the
# same groups as its entries, and the 144-DPI test in a prefix set to 144 DPI.
# Usage: tests/win32/run-wine.sh [build folder, default build/win64] [gtest arguments...]
set -euo pipefail

build=${1:-build/win64}
shift || true
build=$(cd "$build" && pwd)
exec_wine="$(dirname "$0")/wine-exec.sh"

if [ -n "${BRIMVALE_WINE_LANG:-}" ] || [ $# -gt 0 ]; then
  exec "$exec_wine" "$build/win32_tests.exe" "$@"
fi
status=0
"$exec_wine" "$build/win32_tests.exe" || status=$?
for lang in fr_FR.UTF-8 zh_CN.UTF-8; do
  echo "== SystemCodePage* under $lang"
  BRIMVALE_WINE_LANG=$lang "$exec_wine" "$build/win32_tests.exe" --gtest_filter='SystemCodePage*' || status=$?
done
echo "== ProgramAtHighDpi* at 144 DPI"
BRIMVALE_WINE_DPI=144 "$exec_wine" "$build/win32_tests.exe" --gtest_filter='ProgramAtHighDpi*' || status=$?
exit $status
