#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""Checks the pages of an unpacked package: each of the pages a host team
reads first is there, and every link of every page (to a page and its
heading, a picture, the header, an example) reaches its target inside the
unpacked tree, with the docs' own link check (tests/docs/samples.py). No
page speaks of the machine it was written on ("here", "this machine"): a
reader takes it for their own.

    links.py ROOT"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import samples  # noqa: E402

PAGES = ["README.md", "CHANGELOG.md", "RELEASES", "LICENSE", "docs/windows.md", "docs/tools.md",
         "docs/behaviour.md", "docs/compatibility.md"]
PICTURE = re.compile(r"""src="([^"]+)\"""")
MACHINE = re.compile(r"\b(here|this machine|these machines)\b", re.I)


def main():
    root = sys.argv[1]
    faults = [f"{page}: missing" for page in PAGES if not os.path.exists(os.path.join(root, page))]
    pages = []
    for folder, _, files in os.walk(root):
        pages += [os.path.relpath(os.path.join(folder, f), root) for f in files if f.endswith(".md")]
    for page in sorted(pages):
        with open(os.path.join(root, page), encoding="utf-8") as f:
            lines = f.read().split("\n")
        samples.check_links(root, page, lines, faults)
        fence = None
        for i, line in enumerate(lines):
            m = samples.FENCE.match(line)
            if m and (fence is None or m.group(1) == fence):
                fence = None if fence else m.group(1)
            if not fence and MACHINE.search(line):
                faults.append(f"{page}:{i + 1}: '{MACHINE.search(line).group(1)}': say what was run "
                              "on what instead")
            for target in PICTURE.findall(line):
                if not os.path.exists(os.path.join(root, os.path.dirname(page), target)):
                    faults.append(f"{page}:{i + 1}: picture '{target}': no such file")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(pages)} pages, every link inside the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
