# Sourced by the packaging tests: checks that count their failures, and a
# virtual X server of the test's own.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
failures=0

fail() {
  echo "  FAIL: $*"
  failures=$((failures + 1))
}

# check DESCRIPTION COMMAND...: a failure when the command fails.
check() {
  local what=$1
  shift
  "$@" || fail "$what"
}

# Ends the test: exit status 0 when every check held.
finish() {
  [ "$failures" -eq 0 ] && exit 0
  echo "  $failures check(s) failed"
  exit 1
}

# Starts an Xvfb on a free display (it picks the number itself) and points
# DISPLAY at it; $xvfb_pid is its process.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=:$number
}

# wait_for_window NAME SECONDS: true once a window titled exactly NAME exists.
wait_for_window() {
  local i
  for i in $(seq 1 $(($2 * 4))); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  return 1
}

# quiet COMMAND...: runs it, and shows its output only when it fails.
quiet() {
  local out status
  out=$("$@" 2>&1)
  status=$?
  [ $status -eq 0 ] || printf '%s\n' "$out"
  return $status
}
