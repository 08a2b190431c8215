#!/bin/bash
# make install lays out the program, its desktop entry, its AppStream metainfo
# and its icons under PREFIX inside DESTDIR, and nothing else; the validators
# accept the entry and the metainfo, and the files agree with each other.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

icon_sizes="16 32 48 64 128 256"
expected() {
  echo bin/brimvale
  echo share/applications/brimvale.desktop
  echo share/metainfo/org.example.brimvale.metainfo.xml
  for s in $icon_sizes; do echo "share/icons/hicolor/${s}x${s}/apps/brimvale.png"; done
  echo share/icons/hicolor/scalable/apps/brimvale.svg
}

# PREFIX and DESTDIR as a user gives them, the default prefix included.
for prefix in "" /opt/brimvale; do
  dest=$tmp/dest${prefix//\//_}
  if ! make -s -C "$root" install DESTDIR="$dest" ${prefix:+PREFIX=$prefix} >"$tmp/log" 2>&1; then
    cat "$tmp/log"
    fail "make install ${prefix:+PREFIX=$prefix }DESTDIR=$dest"
    continue
  fi
  under=${prefix:-/usr/local}
  (cd "$dest" && find . ! -type d | sed 's|^\./||' | sort) >"$tmp/found"
  expected | sed "s|^|${under#/}/|" | sort >"$tmp/wanted"
  check "installed files under $under (< missing, > extra)" diff "$tmp/wanted" "$tmp/found"
done

p=$tmp/dest/usr/local
entry=$p/share/applications/brimvale.desktop
meta=$p/share/metainfo/org.example.brimvale.metainfo.xml
[ -f "$entry" ] && [ -f "$meta" ] || finish

check "the program is an executable" test -x "$p/bin/brimvale"
check "desktop-file-validate accepts brimvale.desktop" quiet desktop-file-validate "$entry"
check "appstreamcli accepts the metainfo" quiet appstreamcli validate --no-net "$meta"

key() { sed -n "s/^$1=//p" "$entry"; }
check "Exec runs the installed program with every file" test "$(key Exec)" = "brimvale %F"
check "the entry's icon is the installed icon" test -f "$p/share/icons/hicolor/48x48/apps/$(key Icon).png"
check "the Japanese name and comment" test -n "$(key 'Name\[ja\]')" -a -n "$(key 'Comment\[ja\]')"
check "the categories" test "$(key Categories)" = "AudioVideo;Audio;"
check "the metainfo launches this entry" \
  grep -q '<launchable type="desktop-id">brimvale.desktop</launchable>' "$meta"
check "a Japanese summary" grep -q '<summary xml:lang="ja">' "$meta"

# Every icon is as large as its folder says.
for s in $icon_sizes; do
  check "the ${s}x${s} icon" bash -c "file '$p/share/icons/hicolor/${s}x${s}/apps/brimvale.png' | grep -q 'PNG image data, $s x $s'"
done

# The MIME types: every type the shared MIME database gives .wav and .mp3,
# and each of their aliases, so that the entry is offered whichever name a
# file manager uses.
mime=/usr/share/mime
types=$(awk -F: '$3 == "*.wav" || $3 == "*.mp3" {print $2}' "$mime/globs2" | sort -u)
{
  echo "$types"
  for t in $types; do awk -v t="$t" '$2 == t {print $1}' "$mime/aliases"; done
} | sort -u >"$tmp/mime-wanted"
key MimeType | tr ';' '\n' | sed '/^$/d' | sort -u >"$tmp/mime-found"
check "the WAV and MP3 types with their aliases (< missing, > extra)" diff "$tmp/mime-wanted" "$tmp/mime-found"
check "the shared MIME database knows .wav and .mp3" test -n "$types"

finish
