# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""A block of a Markdown page that a script makes from one list of the tree:
the lines between a BEGIN and an END marker line, each there once. The
scripts that keep such a block (tests/exports/names_table.py,
tests/release/packages_list.py) take the same arguments, --source TREE and
--check or --write."""
import argparse
import os


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    return parser.parse_args()


class Block:
    """The page's lines, and the block's: lines[start:end]. `fault` says what
    is wrong with the markers, else None."""

    def __init__(self, tree, page, begin, end):
        self.page = page
        self.path = os.path.join(tree, page)
        with open(self.path, encoding="utf-8") as f:
            self.lines = f.read().split("\n")
        self.fault = None
        self.start = self.end = 0
        if self.lines.count(begin) != 1 or self.lines.count(end) != 1:
            self.fault = f"{page}: wants one {begin} ... {end} block"
        else:
            self.start, self.end = self.lines.index(begin) + 1, self.lines.index(end)

    def body(self):
        return self.lines[self.start:self.end]

    def rewrite(self, wanted):
        """The block becomes `wanted`, on the page too."""
        self.lines[self.start:self.end] = wanted
        self.end = self.start + len(wanted)
        with open(self.path, "w", encoding="utf-8") as f:
            f.write("\n".join(self.lines))
