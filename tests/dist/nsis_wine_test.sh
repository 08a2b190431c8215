#!/bin/bash
# The Windows installer under wine64, in a fresh prefix: a silent install (/S)
# lays out the program, the read-me, the uninstaller, the Start-menu entry and
# the uninstall entry; the program starts from where it was installed and
# registers its verb "Brimvaleに送る"; the silent uninstaller removes the
# files, the Start-menu entry, the uninstall entry and the verb's keys in both
# places the program may write them, and nothing else of the file types.
#
# The shipped installer is the 32-bit (x86) one. This kernel cannot run
# 32-bit Windows programs (Wine's 32-bit loader needs 32-bit Linux support),
# so the test runs its twin: the same script built for NSIS's amd64-unicode
# target around the 64-bit program (make test-dist builds it in build/win64).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
setup=$root/build/win64/dist/brimvale-1.01-setup-amd64.exe
[ -f "$setup" ] || { fail "no $setup (cmake --build --preset win64 --target dist)"; finish; }

wine_work_name=brimvale-nsis
source "$root/tools/wine-env.sh"
start_xvfb || { fail "no X server"; finish; }
wine_boot

reg() { "$wine" reg "$@" >/dev/null 2>&1; }
has_key() { reg query "$1"; }
no_key() { ! reg query "$1"; }
# The value of a key's default value (reg prints it in the ANSI code page).
default_of() { "$wine" reg query "$1" /ve 2>/dev/null | iconv -f CP932 -t UTF-8 | sed -n 's/^ *(.*) *REG_SZ *//p' | tr -d '\r'; }

drive=$WINEPREFIX/drive_c
dir="$drive/Program Files/Brimvale"
win_dir='C:\Program Files\Brimvale'
link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Brimvale.lnk"
arp='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimvale'

"$wine" "$setup" /S
check "the installer ends with 0" test $? -eq 0
check "the program is installed" cmp -s "$root/build/win64/brimvale.exe" "$dir/brimvale.exe"
check "the read-me is installed" test -f "$dir/はじめにお読みください.txt"
check "the uninstaller is installed" test -f "$dir/uninstall.exe"
check "the Start-menu entry" test -f "$link"
check "the uninstall entry names the uninstaller" \
  bash -c "'$wine' reg query '$arp' /v UninstallString 2>/dev/null | grep -qF '\"$win_dir\\uninstall.exe\"'"

# File types for .wav and .mp3 (a fresh prefix has none), each with a verb of
# another program that must survive the uninstall.
for ext in wav mp3; do
  type=$(default_of "HKCR\\.$ext")
  [ -n "$type" ] || { type=brimvaletest.$ext; reg add "HKCR\\.$ext" /ve /d "$type" /f; }
  reg add "HKCR\\$type\\shell\\open\\command" /ve /d 'player.exe "%1"' /f
  eval "type_$ext=\$type"
done

# The program from its installed place, with its verb switched on in the
# settings file beside it: a close request saves the settings, and the save
# registers the verb with the installed program's path.
printf '[Option]\r\nShellExt=1\r\n' >"$dir/brimvale.ini"
(cd "$dir" && "$wine" "$win_dir\\brimvale.exe" >/dev/null 2>&1) &
pid=$!
check "the installed program shows its window" wait_for_window Brimvale 60
"$wine" taskkill /im brimvale.exe >/dev/null 2>&1
for _ in $(seq 1 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
check "the program closed on request" bash -c "! kill -0 $pid 2>/dev/null"
for ext in wav mp3; do
  eval "type=\$type_$ext"
  command=$(default_of "HKCR\\$type\\shell\\BrimvaleEncode\\command")
  check "the program registered its verb for .$ext (command: $command)" \
    test "$command" = "\"$win_dir\\brimvale.exe\" \"%1\""
  # Where HKCR refuses a standard user, the program writes the verb here.
  reg add "HKCU\\Software\\Classes\\SystemFileAssociations\\.$ext\\shell\\BrimvaleEncode\\command" \
    /ve /d "\"$win_dir\\brimvale.exe\" \"%1\"" /f
done

# The uninstaller copies itself to a temporary folder and runs from there, so
# its end is seen in what it removes: the uninstall entry goes last.
"$wine" "$win_dir\\uninstall.exe" /S
for _ in $(seq 1 240); do no_key "$arp" && break; sleep 0.25; done
"$wineserver" -w
check "the installed folder is gone" test ! -e "$dir"
check "the Start-menu entry is gone" test ! -e "$link"
check "the uninstall entry is gone" no_key "$arp"
for ext in wav mp3; do
  eval "type=\$type_$ext"
  check "the verb under the type of .$ext is gone" no_key "HKCR\\$type\\shell\\BrimvaleEncode"
  check "the verb under the user's SystemFileAssociations\\.$ext is gone" \
    no_key "HKCU\\Software\\Classes\\SystemFileAssociations\\.$ext\\shell\\BrimvaleEncode"
  check "the other verb of .$ext's type stays" has_key "HKCR\\$type\\shell\\open\\command"
  check ".$ext still names its type" test "$(default_of "HKCR\\.$ext")" = "$type"
done

finish
