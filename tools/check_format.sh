#!/bin/bash
# Fails when a tracked C++ file of src, tests, bench, fuzz or tools is not laid
# out as .clang-format says; clang-format names each line that differs.
# Outside a git checkout every such file of those folders is checked.
# Usage: tools/check_format.sh [clang-format binary, default clang-format]
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${1:-clang-format}

folders=(src tests bench fuzz tools)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  patterns=()
  for f in "${folders[@]}"; do patterns+=("$f/*.cpp" "$f/*.h"); done
  mapfile -t listed < <(git ls-files -- "${patterns[@]}")
else
  mapfile -t listed < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
# A file deleted but not yet committed is no longer there to check.
files=()
for f in "${listed[@]}"; do [ -f "$f" ] && files+=("$f"); done

"$clang_format" --dry-run --Werror "${files[@]}"
echo "check_format: ${#files[@]} files laid out as .clang-format says"
