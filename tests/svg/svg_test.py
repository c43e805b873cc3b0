#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""vardimox-cli --svg and vardimox-compare --svg-dir, rendered.

Each call of the table is drawn by the tool, parsed as XML, rendered to PNG
with rsvg-convert and looked at: the picture is not blank, and at the pixel
where the view transform the picture carries puts each result the library
returned (read from the tool's --json output, not from the picture) there is
that result's colour; a dropped candidate is hollow. The committed pictures
under docs/img/ must be what the tool draws today (--update, or
VARDIMOX_UPDATE_DOCS=1, rewrites them). Each picture's layout is measured
from its own geometry: every text whole on the picture, none over another or
over a mark, each label near the point it names, every segment inside its
panel; and pictures broken on purpose must fail that measure.
With --compare, vardimox-compare runs the library against a build that
differs and must draw each case it shows, both builds' results where the
bits it reports put them.

  svg_test.py --cli PATH --work DIR --docs DIR [--rsvg PATH] [--update]
  svg_test.py --compare TOOL --lib A --fixture B --work DIR [--rsvg PATH]
"""

import argparse
import json
import math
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
    # Ordinary calls whose labels once overlapped or left the picture.
    ("crossing-reference-above", ["circles", "1", "2", "3", "4", "6", "2.5", "10", "10"],
     {"chosen", "dropped"}, ["d\u00b2 83.03847370471456"], None),
    ("line-sloped", ["line", "0", "0", "2", "-3", "1", "3", "1.5"],
     {"chosen", "second"}, ["slot 0: first root", "slot 1: second root"], None),
    ("tiny-next-to-huge", ["circles", "0", "0", "1e6", "1e6", "0", "1e-3", "1e6", "5"],
     set(), [], None),
]

failures = []
# The pictures the layout check must find fault with once broken.
BROKEN_ON_PURPOSE = {"reference-far", "line-sloped"}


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

# The measure of a picture's layout, the rule the tool places its texts by:
# monospace, a character at most EM of the font size wide, a line from
# ASCENT above its baseline to DESCENT below.
EM, ASCENT, DESCENT = 0.62, 0.8, 0.25
POINT = re.compile(r"\(([^,() ]+), ([^,() ]+)\)")


def floats(text):
    return [float(t) for t in text.split()]


def layout_faults(root):
    """What is wrong with the picture's layout, as a list of sentences."""
    faults = []
    width, height = float(root.get("width")), float(root.get("height"))
    elements = []  # (element, inherited attributes, panel group or None)

    def walk(el, inherited, panel):
        attrs = dict(inherited)
        for k in ("font-size", "font-family", "text-anchor"):
            if el.get(k) is not None:
                attrs[k] = el.get(k)
        if el.tag == SVG + "g" and el.get(VX + "view") is not None:
            panel = el
        elements.append((el, attrs, panel))
        for child in el:
            walk(child, attrs, panel)

    walk(root, {}, None)
    panels = {}
    for el, _, panel in elements:
        if panel is not None and panel not in panels and el.tag == SVG + "rect":
            x, y = float(el.get("x")), float(el.get("y"))
            panels[panel] = (x, y, x + float(el.get("width")), y + float(el.get("height")))

    texts, seen = [], set()
    for el, attrs, panel in elements:
        if el.tag != SVG + "text":
            continue
        size = float(attrs.get("font-size", "16"))
        anchor = attrs.get("text-anchor", "start")
        x, y = float(el.get("x")), float(el.get("y"))
        lines = [(x, y, el.text or "")]
        for t in el:
            x = float(t.get("x", x))
            y += float(t.get("dy", "0"))
            lines.append((x, y, t.text or ""))
        key = (tuple(lines), anchor, size)
        if key in seen:  # the white outline under a label
            continue
        seen.add(key)
        whole = " / ".join(l[2] for l in lines)
        if "monospace" not in attrs.get("font-family", ""):
            faults.append(f"'{whole}' is not monospace, so its extent is not known")
        boxes = []
        for lx, ly, text in lines:
            w = EM * size * len(text)
            x0 = lx - (w if anchor == "end" else w / 2 if anchor == "middle" else 0)
            boxes.append((x0, ly - ASCENT * size, x0 + w, ly + DESCENT * size))
        box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
               max(b[3] for b in boxes))
        texts.append((whole, boxes, box, el, panel))
        if box[0] < -0.01 or box[1] < -0.01 or box[2] > width + 0.01 or box[3] > height + 0.01:
            faults.append(f"'{whole}' leaves the picture: {fmt(box)} in {width} x {height}")

    def overlap(a, b, slack=0.5):
        return a[0] + slack < b[2] and b[0] + slack < a[2] and a[1] + slack < b[3] and \
            b[1] + slack < a[3]

    for i in range(len(texts)):
        for j in range(i + 1, len(texts)):
            if any(overlap(a, b) for a in texts[i][1] for b in texts[j][1]):
                faults.append(f"'{texts[i][0]}' overlaps '{texts[j][0]}'")

    # Segments: inside their panel, and no coordinate a renderer cannot hold.
    leaders, marks = [], []
    for el, _, panel in elements:
        pts = []
        if el.tag == SVG + "line":
            pts = [(float(el.get("x1")), float(el.get("y1"))),
                   (float(el.get("x2")), float(el.get("y2")))]
        elif el.tag == SVG + "polyline":
            pts = [tuple(float(c) for c in p.split(",")) for p in el.get("points").split()]
        if el.get("class") == "leader":
            leaders.append(pts)
            continue
        if pts and panel is not None:
            x0, y0, x1, y1 = panels[panel]
            for px, py in pts:
                if not (x0 - 4 <= px <= x1 + 4 and y0 - 4 <= py <= y1 + 4):
                    faults.append(f"a {el.tag[len(SVG):]} of panel {panel.get('id')} reaches "
                                  f"({px}, {py}), outside it")
                    break
        if el.tag == SVG + "circle" and panel is not None and float(el.get("r")) <= 10 and \
                el.get("stroke-width") != "2":
            marks.append((float(el.get("cx")), float(el.get("cy")), panel))
        elif el.tag == SVG + "path" and panel is not None:
            c = [float(v) for v in re.findall(r"-?[0-9.]+", el.get("d"))]
            marks.append((c[0], c[1] + 7, panel))

    # Labels: each near the point it names, that point in its panel, and
    # the coordinates it gives those of that point; none over a mark.
    for whole, boxes, box, el, panel in texts:
        if el.get(VX + "for") is None or panel is None:
            continue
        at = floats(el.get(VX + "for"))
        xc, yc, scale, pxc, pyc = floats(panel.get(VX + "view"))
        px, py = pxc + scale * (at[0] - xc), pyc - scale * (at[1] - yc)
        x0, y0, x1, y1 = panels[panel]
        if not (x0 - 1 <= px <= x1 + 1 and y0 - 1 <= py <= y1 + 1):
            faults.append(f"'{whole}' names ({px:.6g}, {py:.6g}), outside its panel")
        gap = math.hypot(max(box[0] - px, 0, px - box[2]), max(box[1] - py, 0, py - box[3]))
        led = any(math.hypot(a[0] - px, a[1] - py) <= 8 and
                  box[0] - 1 <= b[0] <= box[2] + 1 and box[1] - 1 <= b[1] <= box[3] + 1
                  for a, b in leaders)
        if gap > 24 and not led:
            faults.append(f"'{whole}' is {gap:.6g} px from the point it names, with no line to it")
        m = POINT.search(whole)
        if m:
            try:
                named = [float(m.group(1)), float(m.group(2))]
            except ValueError:
                named = None
            if named is not None and named != at and not any(map(math.isnan, named)):
                faults.append(f"'{whole}' is drawn for the point {at}")
        for mx, my, mp in marks:
            if mp is panel and any(b[0] <= mx <= b[2] and b[1] <= my <= b[3] for b in boxes):
                faults.append(f"'{whole}' hides the mark at ({mx}, {my})")
    return faults


def fmt(box):
    return "(" + ", ".join(f"{v:.1f}" for v in box) + ")"


def check_layout(name, root):
    for f in layout_faults(root):
        fail(name, f)


# Pictures broken on purpose, each in one way the measure must see.
def broken_pictures(root):
    import copy

    def labels(r):
        return [t for t in r.iter(SVG + "text") if t.get(VX + "for") is not None]

    def move(t, x, y):
        dx = x - float(t.get("x"))
        t.set("x", f"{x:.2f}")
        t.set("y", f"{y:.2f}")
        for s in t:
            s.set("x", f"{float(s.get('x')) + dx:.2f}")

    def onto_another(r):
        a, b = labels(r)[0], [t for t in labels(r) if t.get(VX + "for") !=
                              labels(r)[0].get(VX + "for")][0]
        for t in labels(r):
            if t.get(VX + "for") == b.get(VX + "for"):
                move(t, float(a.get("x")) + 4, float(a.get("y")) + 4)

    def past_the_edge(r):
        for t in labels(r)[:2]:
            move(t, float(r.get("width")) - 20, float(t.get("y")))

    def far_away(r):
        t = labels(r)[:2]
        for e in t:
            move(e, float(e.get("x")), float(r.get("height")) - 4)

    def unclipped(r):
        for line in r.iter(SVG + "line"):
            if line.get("stroke") is not None and line.get("class") != "leader":
                line.set("x2", "10000000.00")
                return
        for g in r.iter(SVG + "g"):
            if g.get("stroke-dasharray") is not None and len(g):
                g[0].set("x2", "10000000.00")
                return

    def other_point(r):
        for t in labels(r):
            if POINT.search(" ".join(t.itertext())):
                t.set(VX + "for", "1e300 1e300")

    out = []
    for what, change, phrase in (
            ("a label moved onto another", onto_another, "overlaps"),
            ("labels moved past the right edge", past_the_edge, "leaves the picture"),
            ("labels moved far from their points", far_away, "from the point it names"),
            ("a segment not clipped", unclipped, "outside it"),
            ("a label given another point", other_point, "is drawn for the point")):
        r = copy.deepcopy(root)
        change(r)
        out.append((what, phrase, r))
    return out


def check_broken(name, root):
    for what, phrase, r in broken_pictures(root):
        if not any(phrase in f for f in layout_faults(r)):
            fail(name, f"{what}: the layout check does not see it ('{phrase}')")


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
    check_layout(name, root)
    if name in BROKEN_ON_PURPOSE:
        check_broken(name, root)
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

    # Each result drawn is named by a label.
    named = [floats(t.get(VX + "for")) for t in root.iter(SVG + "text")
             if t.get(VX + "for") is not None]
    for c in crossings[:2] if expect & {"chosen", "second"} else []:
        if [c["x"], c["y"]] not in named:
            fail(name, f"no label names the result ({c['x']}, {c['y']})")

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
        check_layout(name, root)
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
    if os.path.exists("/dev/full"):
        # Opened, but it takes no data: the error still comes first.
        cases.append(("a file that takes no data", ["/dev/full"], "No space left on device"))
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
    a.update = a.update or os.environ.get("VARDIMOX_UPDATE_DOCS") == "1"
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
