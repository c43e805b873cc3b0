#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""The table of the fourteen entry points and their MSVC x86 and x64 export
names in docs/windows.md (between `<!-- export-names -->` and
`<!-- /export-names -->`), made from the one list the tools and the
recording library bind by. --check fails on a table that differs from the
list; --write rewrites it (scripts/update-docs.sh).

    names_table.py --source TREE (--check | --write)"""
import argparse
import difflib
import os
import re
import sys

BEGIN = "<!-- export-names -->"
END = "<!-- /export-names -->"
PAGE = "docs/windows.md"


def from_entries(tree):
    """(entry point, x86 name, x64 name) from tools/entry/vardimox_entries.h,
    the one table of the fourteen entry points: X(id, shown, demangled,
    itanium, msvc_x86, msvc_x64, ...) for each."""
    with open(os.path.join(tree, "tools", "entry", "vardimox_entries.h"), encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("#define VARDIMOX_ENTRIES(X)"):]
    body = body[:body.index("\n\n")]
    rows = []
    for call in re.split(r"\bX\(", body)[1:]:
        strings = re.findall(r'"([^"]*)"', call)
        rows.append((strings[1], strings[3], strings[4]))
    return rows


# The list the table is made from.
ENTRIES = from_entries


def table(rows):
    lines = ["| Entry point | x86 export (members `__thiscall`) | x64 export |", "|---|---|---|"]
    lines += [f"| `{entry}` | `{x86}` | `{x64}` |" for entry, x86, x64 in rows]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    args = parser.parse_args()
    rows = ENTRIES(args.source)
    if len(rows) != 14:
        print(f"names_table.py: {len(rows)} entry points in the list, not 14")
        return 1
    path = os.path.join(args.source, PAGE)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines.count(BEGIN) != 1 or lines.count(END) != 1:
        print(f"{PAGE}: wants one {BEGIN} ... {END} block")
        return 1
    start, end = lines.index(BEGIN) + 1, lines.index(END)
    wanted = table(rows)
    if lines[start:end] == wanted:
        print(f"{PAGE}: the table of export names matches the list")
        return 0
    if args.write:
        lines[start:end] = wanted
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        print(f"{PAGE}: table of export names rewritten")
        return 0
    sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in lines[start:end]],
                                               [l + "\n" for l in wanted], PAGE, "the list"))
    print(f"{PAGE}: the table of export names differs from the list "
          "(scripts/update-docs.sh rewrites it)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
