#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""How far the library's crossings are from the true geometry, and where.

Calls the built shared library through ctypes on families of inputs and
compares each crossing with the exact crossing of the same double inputs,
computed with mpmath at 320 bits (its own error is far below one ulp of a
double). Writes docs/accuracy.md and its figures (docs/img/*.png):

    python3 tools/accuracy/accuracy.py build/release/src/libVardimox.so

With --smoke it runs a few hundred well-conditioned cases, writes nothing,
and fails if any is off by more than the bounds the report states.

Debian packages: python3-mpmath; for the figures python3-matplotlib.
"""

import argparse
import ctypes
import math
import os
import random
import subprocess
import sys

import mpmath
from mpmath import mpf

mpmath.mp.prec = 320

# The bounds the report states for well-conditioned inputs, as the distance
# from the true crossing relative to the radius; about ten times the largest
# error seen on 20,000 random cases of each kind. The smoke mode holds the
# library to them.
BOUNDS = {
    "IntersectCircles, same y": 1e-13,
    "IntersectCircles, same x": 2e-13,
    "IntersectCircles, general position": 2e-10,
    "IntersectCircleLine, sloped": 5e-12,
    "IntersectCircleLine, vertical": 2e-13,
}


class Pt(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double)]


def load(path):
    lib = ctypes.CDLL(path)
    lib.IntersectCircles.argtypes = [Pt, ctypes.c_double, Pt, ctypes.c_double,
                                     ctypes.POINTER(Pt), ctypes.POINTER(Pt)]
    lib.IntersectCircles.restype = ctypes.c_int
    lib.IntersectCircleLine.argtypes = [ctypes.c_double] * 7 + [ctypes.POINTER(Pt),
                                                                ctypes.POINTER(Pt)]
    lib.IntersectCircleLine.restype = ctypes.c_int
    lib.TypeIntersectCircles.argtypes = [Pt, ctypes.c_double, Pt, ctypes.c_double]
    lib.TypeIntersectCircles.restype = ctypes.c_int
    return lib


def ulp(x):
    x = abs(float(x))
    if x == 0.0:
        return math.ulp(0.0)
    return math.ulp(x)


def circles_exact(x1, y1, r1, x2, y2, r2):
    """The true crossings of two circles given by doubles, or []."""
    X1, Y1, R1, X2, Y2, R2 = (mpf(v) for v in (x1, y1, r1, x2, y2, r2))
    dx, dy = X2 - X1, Y2 - Y1
    d2 = dx * dx + dy * dy
    if d2 == 0:
        return []
    d = mpmath.sqrt(d2)
    a = (R1 * R1 - R2 * R2 + d2) / (2 * d)
    h2 = R1 * R1 - a * a
    if h2 < 0:
        return []
    h = mpmath.sqrt(h2)
    px, py = X1 + a * dx / d, Y1 + a * dy / d
    return [(px + h * (-dy) / d, py + h * dx / d), (px - h * (-dy) / d, py - h * dx / d)]


def line_exact(cx, cy, r, x1, y1, x2, y2):
    """The true crossings of a circle and the line through two points, or []."""
    CX, CY, R, X1, Y1, X2, Y2 = (mpf(v) for v in (cx, cy, r, x1, y1, x2, y2))
    ux, uy = X2 - X1, Y2 - Y1
    fx, fy = X1 - CX, Y1 - CY
    a = ux * ux + uy * uy
    b = 2 * (fx * ux + fy * uy)
    c = fx * fx + fy * fy - R * R
    disc = b * b - 4 * a * c
    if a == 0 or disc < 0:
        return []
    s = mpmath.sqrt(disc)
    return [(X1 + t * ux, Y1 + t * uy) for t in ((-b + s) / (2 * a), (-b - s) / (2 * a))]


def error(got, truth):
    """(ulps of the larger true coordinate, distance) from got to the nearest true point."""
    best = None
    for tx, ty in truth:
        dist = mpmath.sqrt((mpf(got[0]) - tx) ** 2 + (mpf(got[1]) - ty) ** 2)
        scale = max(ulp(tx), ulp(ty))
        e = (float(dist / scale), float(dist))
        if best is None or e[0] < best[0]:
            best = e
    return best


def run_circles(lib, x1, y1, r1, x2, y2, r2):
    out = Pt(0.0, 0.0)
    n = lib.IntersectCircles(Pt(x1, y1), r1, Pt(x2, y2), r2, ctypes.byref(out), None)
    return n, (out.x, out.y)


def run_line(lib, cx, cy, r, x1, y1, x2, y2):
    slots = (Pt * 2)()
    n = lib.IntersectCircleLine(cx, cy, r, x1, y1, x2, y2, slots, None)
    return n, [(slots[i].x, slots[i].y) for i in range(n)]


# --- families ---------------------------------------------------------------

FOOT_CASES = {
    "same y": (1.0, 0.0),
    "same x": (0.0, 1.0),
    "general position": (0.6, 0.8),
}


def circles_case(direction, d, r1=1.0, r2=1.0, scale=1.0, cx=0.0, cy=0.0):
    ux, uy = direction
    x1, y1 = cx * scale, cy * scale
    return (x1, y1, r1 * scale, x1 + d * ux * scale, y1 + d * uy * scale, r2 * scale)


def circles_error(lib, args):
    n, got = run_circles(lib, *args)
    if n == 0:
        return None
    if not all(math.isfinite(v) for v in got):
        return float("nan"), float("nan")
    truth = circles_exact(*args)
    if not truth:
        return None
    e_ulps, dist = error(got, truth)
    return e_ulps, dist / args[2]


def line_error(lib, args):
    n, got = run_line(lib, *args)
    if n == 0:
        return None
    truth = line_exact(*args)
    worst = (0.0, 0.0)
    for p in got:
        if not all(math.isfinite(v) for v in p):
            return float("nan"), float("nan")
        e_ulps, dist = error(p, truth)
        worst = max(worst, (e_ulps, float(dist) / abs(args[2])))
    return worst


def tangency_family(lib):
    """Error against how close the circles are to touching from outside."""
    series = {}
    for name, direction in FOOT_CASES.items():
        points = []
        for k in range(0, 161):
            eps = 10.0 ** (-k / 20.0)
            e = circles_error(lib, circles_case(direction, 2.0 - eps, cx=0.3, cy=-0.2))
            points.append((eps, e))
        series[name] = points
    return series


def scale_family(lib):
    """Error against the scale of all coordinates, a well-conditioned pair."""
    series = {}
    for name, direction in FOOT_CASES.items():
        points = []
        for k in range(-150, 151, 3):
            s = 10.0 ** k
            e = circles_error(lib, circles_case(direction, 1.5, 1.0, 1.2, s, 0.3, -0.2))
            points.append((s, e))
        series[name] = points
    return series


def slope_family(lib):
    """IntersectCircleLine through the unit circle against the line's slope."""
    # Lines through (x1, -3) and (x1 + 6/m, 3). With x1 = 0.2 the slope form
    # loses digits as m grows, until x1 + 6/m rounds to x1 and the line is
    # taken as vertical; with x1 = 0 the terms that lose them vanish, and the
    # line reaches the slopes where m*m overflows.
    sloped = {}
    for x1 in (0.2, 0.0):
        points = []
        for k in range(0, 1297, 4):
            m = 10.0 ** (k / 8.0)
            points.append((m, line_error(lib, (0.0, 0.0, 1.0, x1, -3.0, x1 + 6.0 / m, 3.0))))
        sloped[x1] = points
    e_vertical = line_error(lib, (0.0, 0.0, 1.0, 0.2, -3.0, 0.2, 3.0))
    return sloped, e_vertical


def gate_family(lib):
    """Where TypeIntersectCircles calls crossing circles apart: the largest
    crossing margin (r1 + r2 - d) / (r1 + r2) it still turns away."""
    points = []
    for k in range(-60, 61):
        s = 10.0 ** (k / 10.0)
        r1 = r2 = s / 2.0
        lo, hi = 0.0, s  # d = hi is apart (touching); find the least d called apart
        for _ in range(80):
            mid = (lo + hi) / 2.0
            if lib.TypeIntersectCircles(Pt(0.0, 0.0), r1, Pt(mid, 0.0), r2) == 2:
                hi = mid
            else:
                lo = mid
        points.append((s, (s - hi) / s))
    return points


def ranking_family(lib):
    """Where a reference's nearer crossing loses the ranking: circles (0, 0), 5
    and (6, 0), 4 scaled by s; a reference at (0, t) off the line of centres.
    The least t at which the nearer (upper) crossing wins, relative to s."""
    points = []
    for k in range(-30, 31):
        s = 10.0 ** (k / 5.0)
        lo, hi = 0.0, s
        for _ in range(80):
            mid = (lo + hi) / 2.0
            out = Pt(0.0, 0.0)
            ref = Pt(0.0, mid)
            lib.IntersectCircles(Pt(0.0, 0.0), 5.0 * s, Pt(6.0 * s, 0.0), 4.0 * s,
                                 ctypes.byref(out), ctypes.byref(ref))
            if out.y > 0:
                hi = mid
            else:
                lo = mid
        points.append((s, hi / s))
    return points


def well_conditioned(lib, count, seed):
    """Random well-conditioned inputs: circles crossing at a wide angle, lines
    cutting with moderate slope, coordinates of unit scale."""
    rng = random.Random(seed)
    worst = {}  # name: [largest ulps, largest error / radius, inputs of the latter]

    def note(name, e, args):
        if e is None:
            return
        w = worst.setdefault(name, [0.0, 0.0, None])
        if e[0] > w[0] or math.isnan(e[0]):
            w[0] = e[0]
        if e[1] > w[1] or math.isnan(e[1]):
            w[1], w[2] = e[1], args

    for _ in range(count):
        r1, r2 = rng.uniform(0.5, 2.0), rng.uniform(0.5, 2.0)
        d = rng.uniform(abs(r1 - r2) + 0.25 * min(r1, r2), r1 + r2 - 0.25 * min(r1, r2))
        cx, cy = rng.uniform(-4, 4), rng.uniform(-4, 4)
        angle = rng.uniform(0, 2 * math.pi)
        for name, direction in (("IntersectCircles, same y", (1.0, 0.0)),
                                ("IntersectCircles, same x", (0.0, 1.0)),
                                ("IntersectCircles, general position",
                                 (math.cos(angle), math.sin(angle)))):
            args = (cx, cy, r1, cx + d * direction[0], cy + d * direction[1], r2)
            note(name, circles_error(lib, args), args)
        r = rng.uniform(0.5, 2.0)
        m = math.tan(rng.uniform(-1.4, 1.4))  # |slope| below about 6
        off = rng.uniform(-0.7, 0.7) * r
        x1, y1 = cx + rng.uniform(-1, 1), cy + off + m * 0.0
        args = (cx, cy, r, x1, cy + off + m * (x1 - cx), x1 + 1.0, cy + off + m * (x1 + 1.0 - cx))
        note("IntersectCircleLine, sloped", line_error(lib, args), args)
        xv = cx + off
        args = (cx, cy, r, xv, cy - 3.0, xv, cy + 3.0)
        note("IntersectCircleLine, vertical", line_error(lib, args), args)
    return worst


# --- the report ---------------------------------------------------------------


def fmt(v):
    if v is None:
        return "-"
    if math.isnan(v):
        return "NaN"
    return "%.3g" % v


def figures(outdir, tang, scale, slope, vertical, gate, ranking):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    os.makedirs(outdir, exist_ok=True)
    paths = {}

    def finish(fig, name):
        path = os.path.join(outdir, name)
        fig.tight_layout()
        fig.savefig(path, dpi=110)
        plt.close(fig)
        paths[name] = path

    fig, ax = plt.subplots(1, 2, figsize=(11, 4))
    for name, pts in tang.items():
        xs = [p for p, e in pts if e is not None and not math.isnan(e[0])]
        ys = [max(e[0], 1e-3) for p, e in pts if e is not None and not math.isnan(e[0])]
        ax[0].loglog(xs, ys, ".-", label=name)
        ys2 = [max(e[1], 1e-19) for p, e in pts if e is not None and not math.isnan(e[0])]
        ax[1].loglog(xs, ys2, ".-", label=name)
    ax[0].set_xlabel("2 - d  (radii 1 and 1, centres d apart)")
    ax[0].set_ylabel("error, ulps of the crossing's coordinates")
    ax[1].set_xlabel("2 - d")
    ax[1].set_ylabel("error / radius")
    for a in ax:
        a.invert_xaxis()
        a.grid(True, which="major", alpha=0.3)
        a.legend()
    fig.suptitle("IntersectCircles near tangency (no point where the pair test says apart)")
    finish(fig, "circles-tangency.png")

    fig, ax = plt.subplots(figsize=(6.5, 4))
    for name, pts in scale.items():
        xs = [p for p, e in pts if e is not None]
        ys = [max(e[0], 1e-3) for p, e in pts if e is not None]
        ax.semilogx(xs, ys, ".-", label=name)
    ax.set_xlabel("scale of every coordinate and radius")
    ax.set_ylabel("error, ulps of the crossing's coordinates")
    ax.grid(True, alpha=0.3)
    ax.legend()
    ax.set_title("IntersectCircles against scale (radii 1 and 1.2, centres 1.5 apart)")
    finish(fig, "circles-scale.png")

    fig, ax = plt.subplots(figsize=(7.5, 4.5))
    for x1, pts in slope.items():
        xs = [m for m, e in pts if e is not None and not math.isnan(e[0])]
        ys = [max(e[1], 1e-19) for m, e in pts if e is not None and not math.isnan(e[0])]
        ax.loglog(xs, ys, ".-", label="through (%g, -3), slope form" % x1)
    nan_m = [m for m, e in slope[0.0] if e is not None and math.isnan(e[0])]
    if nan_m:
        ax.axvspan(min(nan_m), max(nan_m), color="red", alpha=0.15,
                   label="the discriminant overflows: NaN coordinates")
    ax.axhline(max(vertical[1], 1e-19), color="green", label="the same line passed exactly vertical")
    ax.set_xlabel("slope m of the line (unit circle)")
    ax.set_ylabel("error / radius")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper left")
    ax.set_title("IntersectCircleLine against the slope")
    finish(fig, "line-slope.png")

    fig, ax = plt.subplots(1, 2, figsize=(11, 4))
    ax[0].semilogx([s for s, m in gate], [m for s, m in gate], ".")
    ax[0].axhline(2.0 ** -24, color="grey", ls="--", label="2^-24")
    ax[0].set_xlabel("radius sum r1 + r2")
    ax[0].set_ylabel("largest margin (r1 + r2 - d) / (r1 + r2) called apart")
    ax[0].legend()
    ax[0].set_title("TypeIntersectCircles: crossing circles called apart")
    ax[1].semilogx([s for s, t in ranking], [t for s, t in ranking], ".")
    ax[1].set_xlabel("scale s of the circles (0, 0), 5s and (6, 0), 4s")
    ax[1].set_ylabel("offset t / s the nearer crossing needs to win")
    ax[1].set_title("IntersectCircles: the ranking in single precision")
    for a in ax:
        a.grid(True, alpha=0.3)
    finish(fig, "single-precision.png")
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("library", help="the built shared library (libVardimox.so)")
    parser.add_argument("--smoke", action="store_true",
                        help="a few hundred well-conditioned cases against the stated bounds")
    parser.add_argument("--cases", type=int, default=20000,
                        help="well-conditioned random cases for the table")
    parser.add_argument("--out", default="docs", help="where accuracy.md and img/ go")
    args = parser.parse_args()
    lib = load(args.library)

    if args.smoke:
        worst = well_conditioned(lib, 300, 1)
        failed = False
        for name, (ulps, rel, inputs) in sorted(worst.items()):
            bound = BOUNDS[name]
            ok = not math.isnan(rel) and rel <= bound
            failed |= not ok
            print("%-36s largest error %.3g of the radius, %.1f ulps (bound %.0e)%s" %
                  (name, rel, ulps, bound, "" if ok else "   FAILED, inputs %r" % (inputs,)))
        return 1 if failed else 0

    tang = tangency_family(lib)
    scale = scale_family(lib)
    slope, vertical = slope_family(lib)
    gate = gate_family(lib)
    ranking = ranking_family(lib)
    worst = well_conditioned(lib, args.cases, 1)
    figures(os.path.join(args.out, "img"), tang, scale, slope, vertical, gate, ranking)

    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip() or "unknown"
    command = "python3 tools/accuracy/accuracy.py %s" % args.library
    counts = {
        "tangency": sum(len(v) for v in tang.values()),
        "scale": sum(len(v) for v in scale.values()),
        "slope": sum(len(v) for v in slope.values()) + 1,
        "gate": len(gate),
        "ranking": len(ranking),
    }
    write_report(os.path.join(args.out, "accuracy.md"), commit, command, counts, args.cases,
                 tang, scale, slope, vertical, gate, ranking, worst)
    return 0


def write_report(path, commit, command, counts, cases, tang, scale, slope, vertical, gate,
                 ranking, worst):
    def series_max(pts, cond):
        vals = [e[0] for p, e in pts if e is not None and not math.isnan(e[0]) and cond(p)]
        return max(vals) if vals else float("nan")

    first_nan = min((m for m, e in slope[0.0] if e is not None and math.isnan(e[0])),
                    default=None)
    slope_1e4 = [e[1] for m, e in slope[0.2] if e is not None and not math.isnan(e[0]) and
                 9e3 < m < 1.1e4]
    worst_0 = max(e[1] for m, e in slope[0.0] if e is not None and not math.isnan(e[0]))
    gate_max = max(m for s, m in gate)
    made = "Made at commit %s with `%s`" % (commit, command)
    lines = []
    add = lines.append
    add("# How accurate the crossings are")
    add("")
    add("The library's results are fixed bit for bit; this report says how far those bits")
    add("are from the true geometry of the same double inputs, and where. Each crossing the")
    add("built library returns is compared with the exact crossing, computed with mpmath at")
    add("320 bits. Errors are given in units in the last place (ulps) of the larger")
    add("coordinate of the true crossing, or relative to the radius.")
    add("")
    add("Regenerate the report and its figures from a release build with:")
    add("")
    add("```sh")
    add("cmake --workflow --preset release")
    add("python3 tools/accuracy/accuracy.py build/release/src/libVardimox.so")
    add("```")
    add("")
    add("(Debian packages `python3-mpmath` and `python3-matplotlib`.) The suite runs")
    add("`accuracy.py --smoke`: 300 well-conditioned cases of each kind below, failing if")
    add("one is off by more than the bound in the table, so that the table stays true.")
    add("")
    add("## Largest errors on well-conditioned inputs")
    add("")
    add("Circles of radius 0.5 to 2 crossing at least a quarter of the smaller radius away")
    add("from tangency, lines cutting a circle of radius 0.5 to 2 away from its edge with a")
    add("slope below about 6, coordinates of unit scale; %d random cases of each." % cases)
    add("")
    add("| routine / inputs | largest error (ulps) | largest error / radius | bound / radius |")
    add("|---|---:|---:|---:|")
    for name, (ulps, rel, inputs) in sorted(worst.items()):
        add("| %s | %s | %s | %.0e |" % (name, fmt(ulps), fmt(rel), BOUNDS[name]))
    add("")
    add("With the centres on a common x or y the crossing is within about 1e-14 of the")
    add("radius (tens to a few hundred ulps of coordinates near zero).")
    add("General position is the least accurate: its foot point goes through the slopes")
    add("of the line of centres and of the radical line, which lose digits as the")
    add("direction between the centres nears an axis, and through the C library's")
    add("`atan` and `cos`. The sloped line loses digits in its coefficients as the")
    add("circle's centre moves away from the origin (the general form's F = cx^2 + cy^2 -")
    add("r^2 cancels).")
    add("")
    add("## IntersectCircles near tangency")
    add("")
    add("![IntersectCircles near tangency](img/circles-tangency.png)")
    add("")
    add("Two circles of radius 1 whose centres are d apart, touching from outside at d = 2:")
    add("the error grows as the circles near tangency, since the half-chord is the square")
    add("root of a difference that cancels (an error in it of one ulp of r1^2 moves the")
    add("crossing by about sqrt(ulp)); close enough, the pair test's single precision calls")
    add("the circles apart and no point is written (the curves stop). Largest errors seen:")
    for name, pts in tang.items():
        add("- %s: %s ulps." % (name, fmt(series_max(pts, lambda p: True))))
    add("")
    add("%s; %d cases." % (made, counts["tangency"]))
    add("")
    add("## IntersectCircles against scale")
    add("")
    add("![IntersectCircles against scale](img/circles-scale.png)")
    add("")
    add("The same well-conditioned pair scaled from 1e-150 to 1e150: the error in ulps")
    add("does not depend on the scale while no square overflows or underflows (no routine")
    add("rescales; beyond about 1e154 the squares overflow). Largest: %s ulps." %
        fmt(max(series_max(pts, lambda p: True) for pts in scale.values())))
    add("")
    add("%s; %d cases." % (made, counts["scale"]))
    add("")
    add("## IntersectCircleLine against the slope")
    add("")
    add("![IntersectCircleLine against the slope](img/line-slope.png)")
    add("")
    add("Lines through the unit circle, from (x1, -3) to (x1 + 6/m, 3), from gentle to")
    add("nearly vertical. A line that is not exactly vertical is solved in the slope form")
    add("y = m (x - x1) + y1, whose coefficients lose accuracy as m grows when x1 is not")
    add("zero: through (0.2, -3) the error is about %s of the radius near m = 1e4, and" %
        fmt(max(slope_1e4) if slope_1e4 else float("nan")))
    add("beyond about m = 1e8 the crossings are wrong by more than the radius itself,")
    add("though the count is still 2; past about 1e17, x1 + 6/m rounds to x1 and the line")
    add("is taken as exactly vertical, accurate again. Through (0, -3) the terms that lose")
    add("digits vanish (at most %s of the radius), until from m = %s on the" %
        (fmt(worst_0), fmt(first_nan)))
    add("discriminant overflows ((4 a2) a0 with a2 = m*m + 1; m*m itself overflows at")
    add("1.34e154) and every coordinate is NaN. The line through (0.2, -3) passed exactly")
    add("vertical is")
    add("off by %s of the radius: a host that needs accuracy for steep lines passes them" %
        fmt(vertical[1]))
    add("vertical or in the other direction.")
    add("")
    add("%s; %d cases." % (made, counts["slope"]))
    add("")
    add("## The single-precision gate and ranking")
    add("")
    add("![The single-precision gate and ranking](img/single-precision.png)")
    add("")
    add("Left: `TypeIntersectCircles` compares the centre distance with the radius sum after")
    add("rounding both to float, so circles that cross by a relative margin below single")
    add("precision are called apart, at every scale: the largest margin called apart is")
    add("%s (about 2^-24 = 6e-8). Right: `IntersectCircles` ranks its two candidates by" %
        fmt(gate_max))
    add("their squared distances to the reference rounded to float: with the circles")
    add("(0, 0), 5 and (6, 0), 4 and a reference (0, t), the nearer upper crossing wins only")
    add("once t is about %s of the scale; below that the second crossing is written." %
        fmt(max(t for s, t in ranking)))
    add("")
    add("%s; %d and %d cases." % (made, counts["gate"], counts["ranking"]))
    add("")
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
