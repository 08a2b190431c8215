# Sourced by the scripts that run the 64-bit Windows build under Wine: a fresh
# prefix in a temporary folder, ANSI code page 932 (ja_JP.UTF-8), no debug
# output, and wine64 itself (this kernel cannot start the 32-bit loader).
# Sets $wine, $wineserver and $work; the folder is removed on exit, together
# with an Xvfb whose pid the script puts into $xvfb_pid. wine_boot prepares
# the prefix. HOME and the XDG folders lie in $work too: nothing Wine writes
# into a home (its links to the user's folders, the menu entries of a program
# it installs) reaches the real one.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver

work=$(mktemp -d "/tmp/${wine_work_name:-brimvale-wine}.XXXXXX")
xvfb_pid=
wine_cleanup() {
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap wine_cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

# Wine takes its code page from the C library's locale; build ja_JP.UTF-8 for
# this run when the system has not installed it.
if ! locale -a 2>/dev/null | grep -qiE '^ja_JP\.utf-?8$'; then
  mkdir -p "$work/locale"
  localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8"
  export LOCPATH="$work/locale"
fi
unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=ja_JP.UTF-8
export WINELOADER=$wine WINESERVER=$wineserver WINEDLLOVERRIDES="mscoree,mshtml="

# The screen and Wine desktop of the screenshots: 800 x 600 at 96 DPI, grown
# with BRIMVALE_DPI as a monitor of that DPI would be.
wine_desktop_size="$((800 * ${BRIMVALE_DPI:-96} / 96))x$((600 * ${BRIMVALE_DPI:-96} / 96))"

# Starts an Xvfb of its own for the screenshots and points DISPLAY at it.
wine_xvfb() {
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "${wine_desktop_size}x24" -nolisten tcp &
  xvfb_pid=$!
  export DISPLAY=$display
  sleep 1
}

# With BRIMVALE_DPI set (144 for 150 %), the prefix's DPI before anything
# else starts: Wine reads it once per session.
wine_boot() {
  "$wine" wineboot -i >/dev/null 2>&1 || true
  if [ -n "${BRIMVALE_DPI:-}" ]; then
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$BRIMVALE_DPI" /f >/dev/null 2>&1
  fi
  "$wineserver" -w
}
