#!/usr/bin/env python3
"""Checks that the README's table of Debian packages names exactly the
packages of the Makefile's sets (RUN_PKGS, DIST_PKGS, TEST_PKGS, CHECK_PKGS)."""
import re
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent


def makefile_sets(text):
    # Joins continued lines, then reads NAME_PKGS := ... with $(OTHER_PKGS) left out.
    text = text.replace("\\\n", " ")
    sets = {}
    for m in re.finditer(r"^([A-Z]+)_PKGS\s*:=\s*(.*)$", text, re.M):
        words = [w for w in m.group(2).split() if not w.startswith("$(")]
        sets[m.group(1)] = set(words)
    return sets


def readme_sets(text):
    # Rows "| SET | what for | packages, each maybe with (a note) |"; a set named
    # among the packages ("DIST, and ...") stands for the set itself, not a package.
    sets = {}
    for m in re.finditer(r"^\| ([A-Z]+) \| [^|]* \| ([^|]*) \|$", text, re.M):
        cell = re.sub(r"\([^)]*\)", "", m.group(2)).replace(" and ", " ")
        words = {w.strip() for w in cell.split(",")} - {""}
        sets[m.group(1)] = {w for w in words if not re.fullmatch(r"[A-Z]+", w)}
    return sets


def main():
    make = makefile_sets((root / "Makefile").read_text(encoding="utf-8"))
    readme = readme_sets((root / "README.md").read_text(encoding="utf-8"))
    bad = False
    for name in sorted(set(make) | set(readme)):
        m, r = make.get(name), readme.get(name)
        if m is None or r is None:
            print(f"check_packages: the set {name} is only in the {'README' if m is None else 'Makefile'}")
            bad = True
            continue
        for p in sorted(m - r):
            print(f"check_packages: {p} of {name}_PKGS is missing from the README's {name} row")
            bad = True
        for p in sorted(r - m):
            print(f"check_packages: {p} in the README's {name} row is not in the Makefile's {name}_PKGS")
            bad = True
    if bad:
        return 1
    print(f"check_packages: the README names the Makefile's {sum(len(s) for s in make.values())} packages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
