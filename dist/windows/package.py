#!/usr/bin/env python3
"""Lays out the Windows distribution of Brimvale in a folder: the program and
the Japanese read-me in the form Windows' Notepad and older editors take
without guessing (UTF-8 with a byte-order mark, CRLF line ends), and with
--zip also the zip file holding the two.

Usage: package.py EXE README OUTDIR [--zip ZIPFILE]"""
import os
import shutil
import sys
import zipfile

README_NAME = "はじめにお読みください.txt"


def windows_text(text):
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return b"\xef\xbb\xbf" + "".join(line + "\r\n" for line in lines).encode("utf-8")


def main(argv):
    if len(argv) not in (4, 6) or (len(argv) == 6 and argv[4] != "--zip"):
        sys.exit(__doc__)
    exe, readme, outdir = argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    shutil.copyfile(exe, os.path.join(outdir, "brimvale.exe"))
    with open(readme, encoding="utf-8") as f:
        data = windows_text(f.read())
    with open(os.path.join(outdir, README_NAME), "wb") as f:
        f.write(data)
    if len(argv) == 6:
        zip_path = argv[5]
        tmp = zip_path + ".tmp"
        # Python marks the non-ASCII name as UTF-8 (flag bit 11), which
        # Explorer's own zip folder reads on every code page.
        with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
            for name in ("brimvale.exe", README_NAME):
                z.write(os.path.join(outdir, name), name)
        os.replace(tmp, zip_path)


if __name__ == "__main__":
    main(sys.argv)
