#!/bin/bash
# Runs the packaging tests (make test-dist runs it after make dist): each
# script is one test; the last line counts them.
set -uo pipefail
cd "$(dirname "$0")"
passed=0
failed=0
for t in install_test.sh deb_test.sh windows_dist_test.sh nsis_wine_test.sh; do
  echo "${t%.sh}"
  start=$SECONDS
  if bash "$t"; then
    passed=$((passed + 1))
    echo "  passed ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    echo "  failed ($((SECONDS - start)) s)"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
