#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""docs/building.md's list of the Debian packages the suite needs, made from
the one list scripts/install-deps.sh installs: the `apt-get install` block
between `<!-- packages -->` and `<!-- /packages -->` is that list, and the
table after it names every package of the list (`*` standing for any part
of a name) and no other. --check fails on a page that differs; --write
rewrites the block (scripts/update-docs.sh).

    packages_list.py --source TREE (--check | --write)"""
import fnmatch
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import marked_block  # noqa: E402  (tests/harness: a page's generated block)

BEGIN = "<!-- packages -->"
END = "<!-- /packages -->"
PAGE = "docs/building.md"


def script_packages(tree):
    with open(os.path.join(tree, "scripts", "install-deps.sh"), encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"^packages=\((.*?)\)$", text, re.S | re.M).group(1)
    words = []
    for line in body.split("\n"):
        words += line.split("#", 1)[0].split()
    return words


def block(packages):
    lines = ["```sh", "dpkg --add-architecture i386 && apt-get update"]
    line = "apt-get install -y"
    for p in packages:
        if len(line) + 1 + len(p) > 76:
            lines.append(line + " \\")
            line = " "
        line += " " + p
    lines += [line, "```"]
    return lines


def main():
    args = marked_block.arguments()
    packages = script_packages(args.source)
    page = marked_block.Block(args.source, PAGE, BEGIN, END)
    if page.fault:
        print(page.fault)
        return 1
    faults = []
    wanted = block(packages)
    if page.body() != wanted:
        if args.write:
            page.rewrite(wanted)
            print(f"{PAGE}: the package list rewritten from scripts/install-deps.sh")
        else:
            faults.append("the apt-get block is not scripts/install-deps.sh's list "
                          "(scripts/update-docs.sh rewrites it)")
    # The table after the block: its first column's names.
    named = []
    for line in page.lines[page.end:]:
        if line.startswith("| ") and not line.startswith("| Packages"):
            named += re.findall(r"`([^`]+)`", line.split("|")[1])
        elif named and not line.startswith("|"):
            break
    for p in packages:
        if not any(fnmatch.fnmatchcase(p, n) for n in named):
            faults.append(f"the table does not say what {p} serves")
    for n in named:
        if not any(fnmatch.fnmatchcase(p, n) for p in packages):
            faults.append(f"the table names {n}, which scripts/install-deps.sh does not install")
    for fault in faults:
        print(f"{PAGE}: {fault}")
    if not faults:
        print(f"{PAGE}: the {len(packages)} packages of scripts/install-deps.sh, each with its use")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
