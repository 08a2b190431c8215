#!/bin/bash
# The Debian package from make dist: its control fields and contents, then on
# this machine (as root) apt installs it, the program is on PATH, is offered
# for WAV and MP3 files, starts under Xvfb and closes cleanly, and apt-get
# purge leaves none of its files behind.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
xvfb_pid=
installed_here=
cleanup() {
  [ -n "$installed_here" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brimvale >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

deb=$root/build/dist/brimvale_1.01-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "no $deb (make dist)"; finish; }
field() { dpkg-deb -f "$deb" "$1"; }

check "the package's name and version" test "$(field Package) $(field Version)" = "brimvale 1.01-1"
check "vorbis-tools is recommended" bash -c "dpkg-deb -f '$deb' Recommends | tr ',' '\n' | grep -qx ' *vorbis-tools'"
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
check "everything lies under /usr" bash -c "! grep -v '^\./usr/' '$tmp/contents'"
check "the program is stripped" bash -c "dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/bin/brimvale >'$tmp/brimvale' && file '$tmp/brimvale' | grep -q ', stripped'"

# Depends names, with a lower version bound, the package of every shared
# library the program loads directly (the bounds come from dpkg-shlibdeps).
depends=$(field Depends)
for lib in $(objdump -p "$tmp/brimvale" | awk '$1 == "NEEDED" {print $2}'); do
  path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64/ {print $NF; exit}')
  # dpkg knows a library by the path it shipped it under (/lib or /usr/lib).
  pkg=
  for known in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
    pkg=$(dpkg -S "$known" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$pkg" ] && break
  done
  check "Depends has the package of $lib ($pkg)" bash -c "[ -n '$pkg' ] && grep -q '\\b$pkg (>= ' <<<'$depends'"
done
check "Depends has Qt's platform plugins" grep -q 'qt6-qpa-plugins' <<<"$depends"

if dpkg-query -W -f='${Status}' brimvale 2>/dev/null | grep -q 'ok installed'; then
  fail "brimvale is already installed on this machine; remove it first (apt-get purge brimvale)"
  finish
fi
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$tmp/apt.log" 2>&1; then
  cat "$tmp/apt.log"
  fail "apt-get install $deb"
  finish
fi
installed_here=1
dpkg -L brimvale >"$tmp/files"

check "brimvale on PATH is the packaged program" test "$(command -v brimvale)" = /usr/bin/brimvale
# The desktop database (updated by the package's trigger) offers it for both types.
for type in audio/x-wav audio/mpeg; do
  check "registered for $type" bash -c "gio mime $type | grep -q '^[[:space:]]*brimvale.desktop\$'"
done

# From PATH, in an empty home, under a virtual X server: the main window
# appears, and a termination signal ends the session the way a log-off does,
# which saves the settings and exits with 0.
home=$tmp/home
mkdir -p "$home"
if start_xvfb; then
  env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$tmp" brimvale >"$tmp/run.log" 2>&1 &
  pid=$!
  check "the main window appears" wait_for_window Brimvale 30
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  check "the program ends with 0 (got $status)" test "$status" -eq 0
  check "its settings were saved in the user's folder" test -f "$home/.config/brimvale/brimvale.ini"
  [ "$failures" -eq 0 ] || cat "$tmp/run.log"
else
  fail "no X server for the program"
fi

# Purge: not one of the package's files is left.
while read -r f; do [ -d "$f" ] || echo "$f"; done <"$tmp/files" >"$tmp/own-files"
check "the package has files" test -s "$tmp/own-files"
if DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brimvale >"$tmp/apt.log" 2>&1; then
  installed_here=
  while read -r f; do
    [ -e "$f" ] || [ -L "$f" ] && fail "left behind: $f"
  done <"$tmp/own-files"
  check "dpkg knows the package no more" bash -c "! dpkg-query -W -f='\${Status}' brimvale 2>/dev/null | grep -q installed"
else
  cat "$tmp/apt.log"
  fail "apt-get purge brimvale"
fi

finish
