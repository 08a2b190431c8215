#!/bin/bash
# The Windows files from make dist: the zip holds the 32-bit program and the
# read-me under its Japanese name (marked as UTF-8, so that Explorer shows the
# name on every code page), the read-me is UTF-8 with a byte-order mark and
# CRLF line ends, and the installer is a 32-bit NSIS installer.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

zip=$root/build/dist/brimvale-1.01-win32.zip
setup=$root/build/dist/brimvale-1.01-setup.exe
check "the zip exists ($zip)" test -f "$zip"
check "the installer exists ($setup)" test -f "$setup"
[ "$failures" -eq 0 ] || finish

check "the zip" python3 - "$zip" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
readme = "はじめにお読みください.txt"
names = sorted(i.filename for i in z.infolist())
ok = True
def need(cond, what):
    global ok
    if not cond:
        print("   ", what)
        ok = False
need(names == sorted(["brimvale.exe", readme]), "holds %s" % names)
if readme in names:
    need(z.getinfo(readme).flag_bits & 0x800, "the read-me's name is not marked as UTF-8")
    text = z.read(readme)
    need(text.startswith(b"\xef\xbb\xbf"), "the read-me has no byte-order mark")
    need(text.count(b"\n") > 0 and text.count(b"\n") == text.count(b"\r\n"), "not every line ends with CRLF")
    need(text.count(b"\r") == text.count(b"\r\n"), "a lone CR")
    try:
        body = text[3:].decode("utf-8")
    except UnicodeDecodeError:
        body = ""
        need(False, "the read-me is not UTF-8")
    # What it must tell: where oggenc.exe goes, where the settings live, how
    # the verb goes away.
    for word in ("oggenc.exe", "PATH", "brimvale.ini", "%APPDATA%", "Brimvaleに送る", "アンインストール"):
        need(word in body, "the read-me does not mention %s" % word)
if "brimvale.exe" in names:
    exe = z.read("brimvale.exe")
    pe = int.from_bytes(exe[0x3C:0x40], "little")
    need(exe[:2] == b"MZ" and exe[pe:pe + 6] == b"PE\0\0\x4c\x01", "brimvale.exe is not a 32-bit (i386) program")
sys.exit(0 if ok else 1)
PY
# The read-me names Windows 7 as the oldest Windows: the 32-bit program
# imports nothing that came later (the functions and DLLs of Windows 8 and
# after that a build could link by name). What needs Vista or 7 is fine.
check "the read-me names Windows 7 and no import is newer" python3 - "$zip" <<'PY'
import os, subprocess, sys, tempfile, zipfile
z = zipfile.ZipFile(sys.argv[1])
readme = z.read("はじめにお読みください.txt").decode("utf-8-sig")
ok = "Windows 7 以降" in readme
if not ok:
    print("    the read-me does not say Windows 7 以降")
newer_dlls = ("shcore.dll", "api-ms-win-", "ext-ms-win-", "d3d12.dll", "dcomp.dll")
newer_functions = {
    "GetSystemTimePreciseAsFileTime", "CreateFile2", "WaitOnAddress", "WakeByAddressSingle", "WakeByAddressAll",
    "GetCurrentThreadStackLimits", "SetThreadDescription", "GetThreadDescription", "GetDpiForWindow",
    "GetDpiForSystem", "GetSystemMetricsForDpi", "AdjustWindowRectExForDpi", "SystemParametersInfoForDpi",
    "SetThreadDpiAwarenessContext", "SetProcessDpiAwarenessContext", "EnableNonClientDpiScaling",
    "GetDpiForMonitor", "SetProcessDpiAwareness", "GetPackageFamilyName", "GetCurrentPackageId",
    "PathCchCombine", "PathCchCanonicalize", "MapViewOfFile3", "VirtualAlloc2", "GetSystemCpuSetInformation"}
with tempfile.TemporaryDirectory() as d:
    exe = os.path.join(d, "brimvale.exe")
    with open(exe, "wb") as f:
        f.write(z.read("brimvale.exe"))
    dump = subprocess.run(["objdump", "-p", exe], capture_output=True, text=True).stdout
dll = ""
for line in dump.splitlines():
    words = line.split()
    if line.strip().startswith("DLL Name:"):
        dll = words[-1]
        if dll.lower().startswith(newer_dlls):
            print("    imports", dll)
            ok = False
    elif dll and len(words) == 3 and words[2] in newer_functions:
        print("    imports", dll, words[2])
        ok = False
sys.exit(0 if ok else 1)
PY
check "the installer is a 32-bit NSIS installer" \
  bash -c "file '$setup' | grep -q 'PE32 executable (GUI) Intel 80386.*Nullsoft Installer'"

finish
