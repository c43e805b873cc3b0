#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""vardimox-cli --svg and vardimox-compare --svg-dir, rendered.

Each call of the table is drawn by the tool, parsed as XML, rendered to PNG
with rsvg-convert and looked at: the picture is not blank, and at the pixel
where the view transform the picture carries puts each result the library
returned (read from the tool's --json output, not from the picture) there is
that result's colour; a dropped candidate is hollow. The committed pictures
under docs/img/ must be what the tool draws today (--update rewrites them).
With --compare, vardimox-compare runs the library against a build that
differs and must draw each case it shows, both builds' results where the
bits it reports put them.

  svg_test.py --cli PATH --work DIR --docs DIR [--rsvg PATH] [--update]
  svg_test.py --compare TOOL --lib A --fixture B --work DIR [--rsvg PATH]
"""

import argparse
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

from PIL import Image

SVG = "{http://www.w3.org/2000/svg}"
VX = "{urn:vardimox:picture}"
RED = (0xD6, 0x27, 0x28)
ORANGE = (0xFF, 0x7F, 0x0E)
WHITE = (0xFF, 0xFF, 0xFF)
BUILD_A = (0x1F, 0x6F, 0xD6)
BUILD_B = (0xFF, 0x7F, 0x0E)
RSVG = "rsvg-convert"

# name, arguments, what each result must look like, text the picture must
# hold, and the docs/img file it is committed as (or None).
#   chosen/second: the written results, from --json crossings[0] and [1]
#   dropped: the candidate the reference turned away (IntersectCircles)
#   inset: the results are checked in the enlarged panel
CALLS = [
    ("near-tie", ["circles", "0", "0", "5", "6", "0", "4", "0", "1e-9"],
     {"chosen", "dropped"}, ["equal in single precision, so the second candidate wins"],
     "cli-near-tie.svg"),
    ("crossing-no-reference", ["circles", "0", "0", "5", "7", "1", "5"],
     {"chosen", "dropped"}, ["no reference point: the first candidate is written"], None),
    ("crossing-reference", ["circles", "0", "0", "5", "7", "1", "5", "0", "9"],
     {"chosen", "dropped"}, ["so the second candidate wins", "d\u00b2"], None),
    ("reference-far", ["circles", "0", "0", "5", "6", "0", "4", "1e6", "1e6"],
     {"chosen", "dropped", "inset"}, ["enlarges", "the first candidate wins"],
     "cli-reference-far.svg"),
    ("line-two", ["line", "0", "0", "1", "-2", "-2", "2", "2", "0.5", "1.5"],
     {"chosen", "second"}, ["P1 ", "P2 ", "the slots keep root order"], None),
    ("line-tangent", ["line", "0", "0", "1", "-2", "1", "2", "1", "0", "3"],
     {"chosen"}, ["the line touches the circle"], "cli-line-tangent.svg"),
    ("line-missing", ["line", "0", "0", "1", "0", "1.4142135623730951", "1.4142135623730951",
                      "0"],
     set(), ["the line misses the circle"], None),
    ("nan-radius", ["circles", "0", "0", "nan", "6", "0", "4", "1", "1"],
     set(), ["not drawn: circle 1, centre (0, 0), radius nan", "writes NaN"], None),
    ("nothing-finite", ["line", "nan", "0", "1", "inf", "0", "inf", "1"],
     set(), ["nothing could be drawn"], None),
    ("pair", ["pair", "0", "0", "10", "1", "0", "2"],
     set(), ["circle 2 lies strictly inside"], None),
    ("float-gate", ["circles", "0", "0", "1e39", "1.5e39", "0", "1.2e39"],
     set(), ["in single precision, inf, is >= the radius sum in single precision, inf"],
     "cli-float-gate.svg"),
]

failures = []


def fail(name, message):
    failures.append(f"{name}: {message}")


# The command that runs a program built for another processor (qemu-user),
# empty for the machine's own.
EMULATOR = []


def run(cli, args):
    return subprocess.run(EMULATOR + [cli] + args, capture_output=True, text=True, timeout=60)


def views(root):
    """The panels' transforms: name -> (xc, yc, scale, pxc, pyc)."""
    out = {}
    for g in root.iter(SVG + "g"):
        if VX + "view" in g.attrib:
            out[g.get("id")] = tuple(float(t) for t in g.get(VX + "view").split())
    return out


def pixel(view, x, y):
    xc, yc, scale, pxc, pyc = view
    return pxc + scale * (x - xc), pyc - scale * (y - yc)


def near(colour, want, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(colour[:3], want))


def check_call(cli, work, docs, update, name, args, expect, texts, doc):
    svg = os.path.join(work, name + ".svg")
    drawn = run(cli, ["--why", "--svg", svg] + args)
    if drawn.returncode != 0:
        return fail(name, f"exit {drawn.returncode}: {drawn.stderr}")
    plain = run(cli, ["--why"] + args)
    if drawn.stdout != plain.stdout:
        fail(name, "--svg changed the usual output")
    answer = json.loads(run(cli, ["--json"] + args).stdout)
    with open(svg, encoding="utf-8") as f:
        text = f.read()
    drawn = render(name, svg)
    if drawn is None:
        return
    root, image, colours = drawn
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        fail(name, "not an SVG 1.1 document")
    words = " ".join(" ".join(root.itertext()).split())
    for t in texts:
        if t not in words:
            fail(name, f"the picture does not say '{t}'")

    panel = views(root).get("inset" if "inset" in expect else "main")
    if panel is None:
        if expect:
            fail(name, "no view transform in the picture")
        return
    crossings = answer.get("crossings", [])

    def at(point, want, what):
        px, py = pixel(panel, point[0], point[1])
        colour = image.getpixel((round(px), round(py)))
        if not near(colour, want):
            fail(name, f"{what} {point}: colour {colour} at pixel ({px:.1f}, {py:.1f}), "
                 f"expected {want}")

    if "chosen" in expect:
        at((crossings[0]["x"], crossings[0]["y"]), RED, "the result written")
    if "second" in expect:
        at((crossings[1]["x"], crossings[1]["y"]), ORANGE, "the second result written")
    if "dropped" in expect:
        # The other candidate, from the library: without a reference it
        # writes the first, and with a NaN reference the second.
        first = json.loads(run(cli, ["--json"] + args[:7]).stdout)["crossings"][0]
        second = json.loads(run(cli, ["--json"] + args[:7] + ["nan", "nan"]).stdout)
        second = second["crossings"][0]
        dropped = second if first == crossings[0] else first
        at((dropped["x"], dropped["y"]), WHITE, "the dropped candidate (hollow)")
    if not expect & {"chosen", "second"}:
        reds = sum(n for n, c in colours if near(c, RED, 12))
        if reds > 60:  # the legend's sample mark has fewer
            fail(name, f"{reds} pixels of the result colour, and no result was written")

    if doc:
        committed = os.path.join(docs, doc)
        if update:
            with open(committed, "w", encoding="utf-8") as f:
                f.write(text)
        elif not os.path.exists(committed):
            fail(name, f"{committed} is missing (run with --update)")
        else:
            with open(committed, encoding="utf-8") as f:
                if f.read() != text:
                    fail(name, f"{committed} is not what the tool draws today "
                         "(run tests/svg/svg_test.py --update)")


def render(name, svg):
    """The picture parsed and rendered: (root, image, colours), or None."""
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as e:
        fail(name, f"not XML: {e}")
        return None
    png = svg[:-4] + ".png"
    subprocess.run([RSVG, "-o", png, svg], check=True, timeout=60)
    image = Image.open(png).convert("RGB")
    colours = image.getcolors(1 << 24)
    if len(colours) < 16 or max(n for n, _ in colours) > 0.97 * image.width * image.height:
        fail(name, "the picture is blank")
    return root, image, colours


def bits_to_double(text):
    return struct.unpack("<d", struct.pack("<Q", int(text, 16)))[0]


def check_compare(tool, lib, fixture, work):
    out = os.path.join(work, "compare")
    shutil.rmtree(out, ignore_errors=True)
    base = EMULATOR + [tool, lib, fixture, "--cases", "20000", "--show", "3"]
    r = subprocess.run(base + ["--svg-dir", out, "--json"], capture_output=True, text=True,
                       timeout=300)
    if r.returncode != 1:
        return fail("compare", f"exit {r.returncode} against the fixture: {r.stderr}")
    differences = json.loads(r.stdout)["differences"]
    wanted = sorted(f"case-{d['index']}.svg" for d in differences)
    if len(wanted) != 3 or sorted(os.listdir(out)) != wanted:
        return fail("compare", f"pictures {sorted(os.listdir(out))}, expected {wanted}")
    for d in differences:
        name = f"compare case {d['index']}"
        drawn = render(name, os.path.join(out, f"case-{d['index']}.svg"))
        if drawn is None:
            continue
        root, image, _ = drawn
        words = " ".join(" ".join(root.itertext()).split())
        a, b = d["a"]["records"], d["b"]["records"]
        for label in a:
            line = re.escape(f"{label}: A {a[label]} (") + r"[^)]*\), " + \
                re.escape(f"B {b[label]} (") + r"[^)]*\)" + \
                (" <- differs" if a[label] != b[label] else "")
            if not re.search(line, words):
                fail(name, f"the picture does not give {label}'s bits: A {a[label]}, "
                     f"B {b[label]}")
        panels = views(root)
        panel = panels.get("inset", panels.get("main"))
        # Each differing point of A, and of B, where the view puts its bits:
        # A's disc at its centre, B's ring around its own.
        for label in a:
            if not label.endswith(".x") or a[label] == b[label] and \
                    a[label[:-1] + "y"] == b[label[:-1] + "y"]:
                continue
            for side, records, colour, dx in (("A", a, BUILD_A, 0), ("B", b, BUILD_B, 10)):
                x = bits_to_double(records[label])
                y = bits_to_double(records[label[:-1] + "y"])
                px, py = pixel(panel, x, y)
                got = image.getpixel((round(px + dx), round(py)))
                if not near(got, colour):
                    fail(name, f"{side} {label[:-2]} ({x!r}, {y!r}): colour {got} at "
                         f"({px + dx:.1f}, {py:.1f}), expected {colour}")
    # Builds that agree draw nothing; a folder that is a file is refused.
    same = os.path.join(work, "compare-same")
    shutil.rmtree(same, ignore_errors=True)
    r = subprocess.run(EMULATOR + [tool, lib, lib, "--cases", "1000", "--svg-dir", same],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0 or os.listdir(same):
        fail("compare, the same build", f"exit {r.returncode}, pictures {os.listdir(same)}")
    plain_file = os.path.join(work, "plain-file")
    with open(plain_file, "w") as f:
        f.write("x")
    r = subprocess.run(EMULATOR + [tool, lib, lib, "--cases", "10", "--svg-dir", plain_file],
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 2 or "it is not a folder" not in r.stderr:
        fail("compare --svg-dir onto a file", f"exit {r.returncode}, stderr {r.stderr!r}")


def check_paths(cli, work):
    args = ["circles", "0", "0", "5", "6", "0", "4"]
    plain_file = os.path.join(work, "plain-file")
    with open(plain_file, "w") as f:
        f.write("x")
    cases = [
        ("a folder", [work], "it is a folder"),
        ("a missing folder", [os.path.join(work, "no-such-dir", "p.svg")],
         "No such file or directory"),
        ("below a file", [os.path.join(plain_file, "p.svg")], "Not a directory"),
        ("no name", [""], "needs a file name"),
        ("no value", [], "--svg takes a file name"),
    ]
    for what, path, message in cases:
        r = run(cli, args + ["--svg"] + path)
        if r.returncode != 2 or message not in r.stderr or r.stdout:
            fail("--svg " + what, f"exit {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}")


def main():
    global RSVG, EMULATOR
    p = argparse.ArgumentParser()
    p.add_argument("--cli")
    p.add_argument("--compare")
    p.add_argument("--lib")
    p.add_argument("--fixture")
    p.add_argument("--work", required=True)
    p.add_argument("--docs")
    p.add_argument("--rsvg", default="rsvg-convert")
    p.add_argument("--update", action="store_true")
    p.add_argument("--emulator", default="", help="the command line that runs the tools")
    a = p.parse_args()
    RSVG = a.rsvg
    EMULATOR = shlex.split(a.emulator)
    os.makedirs(a.work, exist_ok=True)
    if a.compare:
        check_compare(a.compare, a.lib, a.fixture, a.work)
    else:
        for name, args, expect, texts, doc in CALLS:
            check_call(a.cli, a.work, a.docs, a.update, name, args, expect, texts, doc)
        check_paths(a.cli, a.work)
    for f in failures:
        print("FAIL " + f)
    print(f"the pictures are in {a.work}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
