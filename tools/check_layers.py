#!/usr/bin/env python3
"""Fails when an include in src/ points up a layer, or sideways where it must not.

The layers, lowest first; a file may include its own folder and any lower layer:
  base -> port -> encode, settings, widgets, media -> ui -> app -> platform/*
The folders of one layer do not include each other, except the Qt front end,
which runs on the POSIX ports. Outside src/platform only the C++ standard
library is included: no <windows.h>, no Qt, no POSIX headers.
Usage: tools/check_layers.py [source folder, default: src beside this script]
"""
import pathlib
import re
import sys

RANK = {
    "base": 0,
    "port": 1,
    "encode": 2, "settings": 2, "widgets": 2, "media": 2,
    "ui": 3,
    "app": 4,
    "platform/posix": 5, "platform/qt": 5, "platform/win32": 5,
}
SIDEWAYS = {("platform/qt", "platform/posix")}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The layer folder of a path inside src ("platform/qt", "ui", ...), or None."""
    parts = pathlib.PurePosixPath(path).parts
    if not parts:
        return None
    key = "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 1 else parts[0]
    return key if key in RANK else None


def check(src):
    problems = []
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        rel = f.relative_to(src).as_posix()
        mine = folder_of(rel)
        if mine is None:
            problems.append(f"{rel}: lies in no layer ({', '.join(RANK)})")
            continue
        for n, line in enumerate(f.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{rel}:{n}: #include {kind}{name}{'>' if kind == '<' else kind}"
            if kind == "<":
                # The core holds standard C++ headers only (<cstdint>, not <stdint.h>).
                if not mine.startswith("platform/") and not re.fullmatch(r"[a-z_]+", name):
                    problems.append(f"{where}: only the C++ standard library outside src/platform")
                continue
            theirs = folder_of(name)
            if theirs is None:
                if "/" in name:
                    problems.append(f"{where}: names no layer")
                continue
            if theirs == mine or (mine, theirs) in SIDEWAYS:
                continue
            if RANK[theirs] > RANK[mine]:
                problems.append(f"{where}: points up from {mine} to {theirs}")
            elif RANK[theirs] == RANK[mine]:
                problems.append(f"{where}: points sideways from {mine} to {theirs}")
    return problems


def main():
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    problems = check(src)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    print("check_layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
