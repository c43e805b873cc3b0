#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""Runs the vardimox-cli sessions of a documentation page on another build of
the command-line host and checks that it prints the page's text.

The pages' samples are the Linux build's output (the suite makes them with it
and fails when they change), so a build that prints them word for word prints
what the Linux build prints. Line ends may be CR LF (a Windows console
program's); every other byte must match.

  cli_samples.py --doc docs/tools.md --sample cli-tour [--sample ...] -- CMD...

CMD is the command line that runs the program (under Wine: wine PATH.exe,
with any options to put before the sample's own). Exit status 0 when every
session matched, 1 with a diff of each one that did not.
"""

import argparse
import difflib
import re
import shlex
import subprocess
import sys
import tempfile


def sessions(doc, names):
    """The (arguments, expected output) of each `$ vardimox-cli` line in the
    named samples, in page order."""
    found = {}
    current = None
    runs = []
    with open(doc, encoding="utf-8") as f:
        for line in f.read().splitlines():
            m = re.match(r"^<!-- sample: ([A-Za-z0-9_.-]+) -->\s*$", line)
            if m:
                current = m.group(1) if m.group(1) in names else None
                if current:
                    found[current] = 0
                continue
            if re.match(r"^<!-- /sample -->\s*$", line):
                current = None
                continue
            if current is None:
                continue
            if line.startswith("```"):
                continue
            if line.startswith("$ "):
                words = shlex.split(line[2:])
                if not words or words[0] != "vardimox-cli":
                    raise SystemExit(f"{doc}: sample {current} runs {line[2:]!r}, not vardimox-cli")
                runs.append((current, words[1:], []))
                found[current] += 1
            elif runs and runs[-1][0] == current:
                runs[-1][2].append(line)
    for name in names:
        if not found.get(name):
            raise SystemExit(f"{doc}: no vardimox-cli session in a sample named {name}")
    return runs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doc", required=True)
    parser.add_argument("--sample", action="append", required=True)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    failed = 0
    runs = sessions(args.doc, args.sample)
    for sample, words, expected in runs:
        shown = "vardimox-cli " + " ".join(words)
        # Files, not pipes: Wine's helper processes inherit the program's
        # handles and would hold a pipe open for seconds after it ends.
        with tempfile.TemporaryFile() as o, tempfile.TemporaryFile() as e:
            p = subprocess.run(args.command + words, stdin=subprocess.DEVNULL, stdout=o, stderr=e,
                               timeout=120)
            o.seek(0)
            e.seek(0)
            stdout, stderr = o.read(), e.read()
        out = stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        got = out.split("\n")
        if got and got[-1] == "":
            got.pop()
        if p.returncode != 0 or got != expected:
            failed += 1
            print(f"{sample}: {shown}: exit {p.returncode}, output differs from {args.doc}:")
            sys.stdout.writelines(
                difflib.unified_diff([e + "\n" for e in expected], [g + "\n" for g in got],
                                     "page", "printed"))
            err = stderr.decode("utf-8", "replace")
            if err:
                print("stderr: " + err)
    if failed:
        print(f"{failed} of {len(runs)} sessions differ")
        return 1
    print(f"{len(runs)} sessions of {', '.join(args.sample)} print the page's text")
    return 0


if __name__ == "__main__":
    sys.exit(main())
