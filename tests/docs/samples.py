#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""The sample outputs of the documentation, made by the built tools.

A sample in a Markdown page is everything between a pair of marker lines:

  <!-- sample: NAME -->
  ...
  <!-- /sample -->

and NAME is one of the generators below, which runs the built tools and
writes what they print. Without --update the script checks every page: a
sample that differs from what its generator makes now (a unified diff names
the page and the sample), a sample whose NAME has no generator, a marker
left open, and an output block (```text) outside any sample, which could
only have been pasted by hand, each fail with status 1; so does a link to a
page, a file or a heading of the tree that is not there. A generator no page
uses fails as well, so none is left behind. With --update the samples are
rewritten in place (scripts/update-docs.sh). Figures that move from run to
run (timings, throughput) are masked in what the generators write.

The tools are given by path, so the build tree may be anywhere; the samples
show them as a user runs them from a checkout built with the release
preset (build/release/...).

  samples.py --source DIR --build DIR --work DIR --cli PATH --first-host PATH
             --c-host PATH --loader PATH --compare PATH --lib PATH
             --fixture PATH --overflow-fixture PATH --cmake PATH --generator NAME --cxx PATH --cc PATH
             --batch-host PATH --batch-lib PATH [--update]
"""

import argparse
import difflib
import os
import re
import shlex
import subprocess
import sys

OPEN = re.compile(r"^<!-- sample: ([A-Za-z0-9_.-]+) -->\s*$")
CLOSE = re.compile(r"^<!-- /sample -->\s*$")
FENCE = re.compile(r"^(`{3,})(.*)$")

# What a reader sees on the command line, against what the script runs: the
# files of the build tree as under the release preset's folder, wherever the
# tree is.
SHOWN_TREE = "build/release"
SHOWN_DEBUG = "build/debug/src/libVardimoxD.so"

# Figures of the run, not of the library: masked wherever a generator
# writes them.
MASKS = [
    (re.compile(r"\b\d+(\.\d+)? s, \d+(\.\d+)? million cases/s"), "… s, … million cases/s"),
]

GENERATORS = {}


def generator(name):
    def register(fn):
        GENERATORS[name] = fn
        return fn

    return register


class Fault(Exception):
    """A sample that cannot be made: said in one line, status 1."""


class Tools:
    def __init__(self, args):
        self.args = args
        self.programs = {
            "vardimox-cli": args.cli,
            "vardimox-first-host": args.first_host,
            "vardimox-c-host": args.c_host,
            "vardimox-loader": args.loader,
            "vardimox-compare": args.compare,
            "vardimox-batch-host": args.batch_host,
        }
        self.files = {self.shown(args.lib): args.lib, self.shown(args.fixture): args.fixture,
                      self.shown(args.overflow_fixture): args.overflow_fixture,
                      self.shown(args.batch_lib): args.batch_lib}
        self._debug = None

    def shown(self, path):
        if not path:
            return None
        return os.path.join(SHOWN_TREE, os.path.relpath(path, self.args.build))

    def debug_library(self):
        """The debug build of the library, built once into the work folder
        with the same compiler: the comparison the README's reader makes."""
        if self._debug:
            return self._debug
        a = self.args
        for needed in ("cmake", "generator", "cxx", "cc"):
            if not getattr(a, needed):
                raise Fault(f"the debug library needs --{needed}")
        tree = os.path.join(a.work, "debug")
        configure = [a.cmake, "-S", a.source, "-B", tree, "-G", a.generator,
                     "-DCMAKE_BUILD_TYPE=Debug", f"-DCMAKE_CXX_COMPILER={a.cxx}",
                     f"-DCMAKE_C_COMPILER={a.cc}", "-DVARDIMOX_BUILD_TESTS=OFF",
                     "-DVARDIMOX_BUILD_EXAMPLES=OFF", "-DVARDIMOX_BUILD_TOOLS=OFF",
                     "-DVARDIMOX_INSTALL=OFF"]
        for step in (configure, [a.cmake, "--build", tree, "--target", "Vardimox"]):
            done = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if done.returncode != 0:
                raise Fault("building the debug library failed:\n" + done.stdout)
        for root, _, files in os.walk(tree):
            if "libVardimoxD.so" in files:
                self._debug = os.path.join(root, "libVardimoxD.so")
                return self._debug
        raise Fault(f"no libVardimoxD.so in {tree}")

    def run(self, shown, status=0):
        """Runs a command line as shown in the docs; returns it with its
        output, the real paths written back as shown."""
        words = shlex.split(shown)
        # Leading NAME=VALUE words set the environment, as a shell does.
        env = dict(os.environ)
        while words and re.match(r"^[A-Z_][A-Z0-9_]*=", words[0]):
            name, _, value = words.pop(0).partition("=")
            env[name] = value
        program = self.programs.get(words[0])
        if not program:
            raise Fault(f"no path given for {words[0]}")
        files = dict(self.files)
        if SHOWN_DEBUG in words:
            files[SHOWN_DEBUG] = self.debug_library()
        argv = [program] + [files.get(w, w) for w in words[1:]]
        for name in env:
            env[name] = files.get(env[name], env[name])
        if any(w in files and not files[w] for w in words[1:]):
            raise Fault(f"no path given for a file of '{shown}'")
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=300, env=env, cwd=self.args.work)
        if done.returncode != status:
            raise Fault(f"'{shown}' exited with {done.returncode}, expected {status}:\n{done.stdout}")
        out = done.stdout
        for name, path in sorted(files.items(), key=lambda item: -len(item[1] or "")):
            if path:
                out = out.replace(path, name)
        for pattern, mask in MASKS:
            out = pattern.sub(mask, out)
        return f"$ {shown}\n{out}"


def block(language, text):
    return f"```{language}\n{text.rstrip()}\n```"


def session(tools, *commands):
    """One ```text block of command lines and what each prints."""
    return block("text", "".join(tools.run(c) if isinstance(c, str) else tools.run(*c)
                                 for c in commands))


@generator("first-host")
def _first_host(tools):
    path = os.path.join(tools.args.source, "examples", "first_host.cpp")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    # The licence and the note to maintainers stay in the file.
    while lines and (lines[0].startswith("//") or not lines[0].strip()):
        lines.pop(0)
    out = tools.run("vardimox-first-host").split("\n", 1)[1]
    return "\n".join([block("cpp", "\n".join(lines)), "", "It prints:", "", block("text", out)])


@generator("batch-host")
def _batch_host(tools):
    path = os.path.join(tools.args.source, "examples", "batch_host.c")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    # The licence stays in the file.
    while lines and (lines[0].startswith(("/*", " *")) or not lines[0].strip()):
        lines.pop(0)
    return "\n".join([block("c", "\n".join(lines)), "", "Run with the SSE2 kernels and with the "
                      "scalar routines one element after the other, it prints the same bits:", "",
                      session(tools, "VARDIMOX_BATCH_ISA=sse2 vardimox-batch-host",
                              "VARDIMOX_BATCH_ISA=scalar vardimox-batch-host")])


@generator("cli-usage")
def _cli_usage(tools):
    return session(tools, "vardimox-cli --help")


@generator("cli-tour")
def _cli_tour(tools):
    return session(tools,
                   "vardimox-cli pair 0 0 5 6 0 4",
                   "vardimox-cli --hex circles 0 0 5 6 0 4 0 -10",
                   "vardimox-cli line 0 0 1 -2 -2 2 2",
                   "vardimox-cli --why circles 0 0 5 6 0 4 0 1e-9",
                   "vardimox-cli --json line 0 0 1 -2 0 2 0")


@generator("cli-apart")
def _cli_apart(tools):
    return session(tools, "vardimox-cli --why circles 0 0 1e39 1.5e39 0 1.2e39")


@generator("hosts")
def _hosts(tools):
    return session(tools, "vardimox-c-host", "vardimox-loader")


@generator("compare-agree")
def _compare_agree(tools):
    lib = tools.shown(tools.args.lib)
    return session(tools, f"vardimox-compare {lib} {SHOWN_DEBUG} --cases 1000000")


@generator("compare-differ")
def _compare_differ(tools):
    lib, fixture = tools.shown(tools.args.lib), tools.shown(tools.args.fixture)
    return session(tools, (f"vardimox-compare {lib} {fixture} --cases 1000000 --show 1", 1))


@generator("compare-batch")
def _compare_batch(tools):
    lib, batch = tools.shown(tools.args.lib), tools.shown(tools.args.batch_lib)
    return session(tools, f"VARDIMOX_BATCH_ISA=sse2 vardimox-compare --batch-a {batch} {lib} "
                   "--cases 1000000")


@generator("compare-environments")
def _compare_environments(tools):
    lib = tools.shown(tools.args.lib)
    return session(tools, f"vardimox-compare {lib} {SHOWN_DEBUG} --cases 100000 --environment all")


@generator("compare-trap")
def _compare_trap(tools):
    lib, fixture = tools.shown(tools.args.lib), tools.shown(tools.args.overflow_fixture)
    return session(tools, (f"vardimox-compare {lib} {fixture} --cases 1000 --show 1", 1),
                   (f"vardimox-compare {lib} {fixture} --cases 1000 --show 1 "
                    "--environment trap-overflow", 1))


@generator("cli-subnormal")
def _cli_subnormal(tools):
    return session(tools, "vardimox-cli --why --hex line 0 0 1e-160 5e-161 0 5e-161 1")


def scan(source):
    """Every Markdown page of the tree, build trees and hidden folders aside."""
    pages = []
    for root, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        pages += [os.path.join(root, f) for f in sorted(files) if f.endswith(".md")]
    return pages


LINK = re.compile(r"\]\(([^)\s]+)\)")


def slug(heading):
    """The anchor a Markdown renderer gives a heading."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {slug(line.lstrip("#")) for line in f if re.match(r"^#{1,6} ", line)}


def check_links(source, page, lines, faults):
    """Every link into the tree reaches its file, and its heading."""
    fence = None
    for i, line in enumerate(lines):
        m = FENCE.match(line)
        if m and (fence is None or m.group(1) == fence):
            fence = None if fence else m.group(1)
            continue
        if fence:
            continue
        for target in LINK.findall(line):
            if re.match(r"^[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            full = os.path.normpath(os.path.join(source, os.path.dirname(page), path)) if path \
                else os.path.join(source, page)
            if not os.path.exists(full):
                faults.append(f"{page}:{i + 1}: link to '{target}': no such file")
            elif anchor and full.endswith(".md") and anchor not in anchors(full):
                faults.append(f"{page}:{i + 1}: link to '{target}': no such heading")


def parse(page, lines, faults):
    """The samples of a page as (name, first line, end line) and the faults of
    its markers and of output blocks outside them."""
    found = []
    current = None
    fence = None
    for i, line in enumerate(lines):
        where = f"{page}:{i + 1}"
        m = FENCE.match(line)
        if fence:
            if m and m.group(1) == fence and not m.group(2).strip():
                fence = None
            continue
        if m:
            fence = m.group(1)
            if m.group(2).strip() in ("text", "console") and current is None:
                faults.append(f"{where}: an output block outside a sample; make it with a "
                              "generator in tests/docs/samples.py")
            continue
        opened = OPEN.match(line)
        if opened:
            if current:
                faults.append(f"{where}: sample '{opened.group(1)}' opens inside "
                              f"sample '{current[0]}'")
            current = (opened.group(1), i + 1)
        elif CLOSE.match(line):
            if not current:
                faults.append(f"{where}: a sample closes that never opened")
            else:
                found.append((current[0], current[1], i))
                current = None
    if current:
        faults.append(f"{page}:{current[1]}: sample '{current[0]}' is never closed")
    return found


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--source", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--work", required=True)
    for tool in ("cli", "first-host", "c-host", "loader", "compare", "lib", "fixture",
                 "overflow-fixture", "cmake", "generator", "cxx", "cc", "batch-host",
                 "batch-lib"):
        p.add_argument(f"--{tool}")
    p.add_argument("--update", action="store_true")
    args = p.parse_args()
    # scripts/update-docs.sh runs the suite's own test with this set, so the
    # tools' paths are written in one place, tests/docs/CMakeLists.txt.
    args.update = args.update or os.environ.get("VARDIMOX_UPDATE_DOCS") == "1"
    args.source = os.path.abspath(args.source)
    args.build = os.path.abspath(args.build)
    os.makedirs(args.work, exist_ok=True)
    tools = Tools(args)

    faults = []
    made = {}
    used = set()
    for page in scan(args.source):
        shown = os.path.relpath(page, args.source)
        with open(page, encoding="utf-8") as f:
            text = f.read()
        lines = text.splitlines()
        samples = parse(shown, lines, faults)
        check_links(args.source, shown, lines, faults)
        changed = False
        for name, first, end in reversed(samples):
            used.add(name)
            if name not in GENERATORS:
                faults.append(f"{shown}:{first}: sample '{name}' has no generator in "
                              "tests/docs/samples.py; samples are made, never pasted")
                continue
            try:
                if name not in made:
                    made[name] = GENERATORS[name](tools).splitlines()
            except (Fault, OSError, subprocess.SubprocessError) as e:
                faults.append(f"{shown}:{first}: sample '{name}' could not be made: {e}")
                continue
            want = made[name]
            have = lines[first:end]
            if have == want:
                continue
            if args.update:
                lines[first:end] = want
                changed = True
            else:
                diff = "\n".join(difflib.unified_diff(
                    have, want, f"{shown} (sample '{name}', committed)",
                    f"{shown} (sample '{name}', as the tools print it now)", lineterm=""))
                faults.append(f"{shown}:{first}: sample '{name}' no longer matches what the tools "
                              f"print; run scripts/update-docs.sh\n{diff}")
        if changed:
            with open(page, "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + ("\n" if text.endswith("\n") else ""))
            print(f"updated {shown}")
    for name in sorted(set(GENERATORS) - used):
        faults.append(f"generator '{name}' makes a sample no page shows; remove it or show it")

    for fault in faults:
        print(f"FAIL: {fault}", file=sys.stderr)
    if faults:
        return 1
    print("every sample is what the tools print" if not args.update else "samples up to date")
    return 0


if __name__ == "__main__":
    sys.exit(main())
