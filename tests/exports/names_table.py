#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""The table of the fourteen entry points and their MSVC x86 and x64 export
names in docs/windows.md (between `<!-- export-names -->` and
`<!-- /export-names -->`), made from the one list the tools and the
recording library bind by. --check fails on a table that differs from the
list; --write rewrites it (scripts/update-docs.sh).

    names_table.py --source TREE (--check | --write)"""
import difflib
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import marked_block  # noqa: E402  (tests/harness: a page's generated block)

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
    args = marked_block.arguments()
    rows = ENTRIES(args.source)
    if len(rows) != 14:
        print(f"names_table.py: {len(rows)} entry points in the list, not 14")
        return 1
    block = marked_block.Block(args.source, PAGE, BEGIN, END)
    if block.fault:
        print(block.fault)
        return 1
    wanted = table(rows)
    if block.body() == wanted:
        print(f"{PAGE}: the table of export names matches the list")
        return 0
    if args.write:
        block.rewrite(wanted)
        print(f"{PAGE}: table of export names rewritten")
        return 0
    sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in block.body()],
                                               [l + "\n" for l in wanted], PAGE, "the list"))
    print(f"{PAGE}: the table of export names differs from the list "
          "(scripts/update-docs.sh rewrites it)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
