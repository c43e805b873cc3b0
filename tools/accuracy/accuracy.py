#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""How far the library's crossings are from the true geometry, and where.

Calls the built shared library through ctypes on families of inputs and
compares each crossing with the exact crossing of the same double inputs,
computed with mpmath at 320 bits (its own error is far below one ulp of a
double). Writes docs/accuracy.md and its figures (docs/img/*.png):

    python3 tools/accuracy/accuracy.py build/release/src/libVardimox.so

With --no-figures it writes accuracy.md alone and leaves the figures as they
are. With --smoke it runs a few hundred well-conditioned cases, writes
nothing, and fails if any is off by more than the bounds the report states.

Exit status: 0 done (in --smoke: every case within its bound), 1 a case off
by more than its bound or with the wrong number of crossings (--smoke only),
2 the run could not be made (a missing module, a library that cannot be
loaded or lacks the entry points, an output folder that cannot be written,
invalid options).

Debian packages: python3-mpmath; for the figures python3-matplotlib.
"""

import argparse
import ctypes
import math
import os
import random
import subprocess
import sys
import tempfile
import traceback

# Imported by need_modules() once the options say which are needed, so that a
# missing one is reported before any work rather than as a traceback.
mpmath = None
mpf = None

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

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


class Failure(Exception):
    """A run that cannot be made: reported in one line, exit status 2."""


def need_modules(figures):
    global mpmath, mpf
    wanted = [("mpmath", "python3-mpmath", "")]
    if figures:
        wanted.append(("matplotlib", "python3-matplotlib", ", or pass --no-figures"))
    for module, package, alternative in wanted:
        try:
            __import__(module)
        except ImportError as e:
            raise Failure("needs the Python module %s (Debian: %s%s): %s" %
                          (module, package, alternative, e))
    import mpmath as mpmath_module

    mpmath = mpmath_module
    mpf = mpmath.mpf
    mpmath.mp.prec = 320


class Pt(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double)]


ENTRY_POINTS = ("IntersectCircles", "IntersectCircleLine", "TypeIntersectCircles")


def load(path):
    if not os.path.isfile(path):
        raise Failure("no library at %s (build it first: cmake --workflow --preset release)" %
                      path)
    try:
        lib = ctypes.CDLL(os.path.abspath(path))
    except OSError as e:
        raise Failure("cannot load %s: %s" % (path, e))
    missing = [name for name in ENTRY_POINTS if not hasattr(lib, name)]
    if missing:
        raise Failure("%s lacks the entry point%s %s: not a Vardimox library" %
                      (path, "s" if len(missing) > 1 else "", ", ".join(missing)))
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
    roots = ((-b + s) / (2 * a),) if s == 0 else ((-b + s) / (2 * a), (-b - s) / (2 * a))
    return [(X1 + t * ux, Y1 + t * uy) for t in roots]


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


# A case whose crossings exist but where the library returns another count:
# for IntersectCircles 0 (the pair test calls the circles apart), for
# IntersectCircleLine a count other than the true one.
WRONG_COUNT = "wrong count"


def measured(e):
    """Whether an error result holds a finite measurement."""
    return isinstance(e, tuple) and not math.isnan(e[0])


def circles_error(lib, args):
    """(ulps, error / radius) of the crossing written, None when the circles
    truly have no crossing and none is written, WRONG_COUNT when they have one
    and none is written (or the other way round)."""
    n, got = run_circles(lib, *args)
    truth = circles_exact(*args)
    if n == 0 or not truth:
        return None if n == 0 and not truth else WRONG_COUNT
    if not all(math.isfinite(v) for v in got):
        return float("nan"), float("nan")
    e_ulps, dist = error(got, truth)
    return e_ulps, dist / args[2]


def line_error(lib, args):
    """The larger (ulps, error / radius) of the crossings written, None when
    the line truly misses and nothing is written, WRONG_COUNT when the count
    is not the true one."""
    n, got = run_line(lib, *args)
    truth = line_exact(*args)
    if n != len(truth):
        return WRONG_COUNT
    if n == 0:
        return None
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
    """Error against the scale of all coordinates, a well-conditioned pair;
    and the scales beyond which the pair test calls the pair apart."""
    series = {}
    for name, direction in FOOT_CASES.items():
        points = []
        for k in range(-150, 151):
            s = 10.0 ** k
            e = circles_error(lib, circles_case(direction, 1.5, 1.0, 1.2, s, 0.3, -0.2))
            points.append((s, e))
        series[name] = points

    def apart(s):
        args = circles_case(FOOT_CASES["same y"], 1.5, 1.0, 1.2, s, 0.3, -0.2)
        return lib.TypeIntersectCircles(Pt(*args[0:2]), args[2], Pt(*args[3:5]), args[5]) == 2

    def edge(lo, hi):
        # lo and hi are exponents, apart at exactly one of them: the scale
        # between them where the answer changes, to about 1e-12 of a decade.
        first = apart(10.0 ** lo)
        for _ in range(60):
            mid = (lo + hi) / 2.0
            if apart(10.0 ** mid) == first:
                lo = mid
            else:
                hi = mid
        return 10.0 ** hi

    # The pair is apart where the centre distance, 1.5 s, rounds to float
    # infinity, and where the radius sum, 2.2 s, rounds to float zero.
    return series, (edge(-40.0, -50.0), edge(30.0, 40.0))


def random_line(rng, m):
    """A random unit-scale circle and a line of slope m through it: the
    circle's centre within 4 of the origin, its radius 0.5 to 2, the line
    passing the centre at up to 0.7 of the radius, given by two points 6
    apart in y."""
    cx, cy, r = rng.uniform(-4, 4), rng.uniform(-4, 4), rng.uniform(0.5, 2.0)
    m *= rng.choice((-1.0, 1.0))
    off = rng.uniform(-0.7, 0.7) * r
    # The point at offset off from the centre, across the line.
    norm = math.hypot(1.0, m)
    px, py = cx - off * m / norm, cy + off / norm
    return (cx, cy, r, px - 3.0 / m, py - 3.0, px + 3.0 / m, py + 3.0)


def slope_family(lib, per_slope=1000):
    """IntersectCircleLine against the line's slope: the worst over random
    unit-scale circles, and the unit circle at the origin."""
    slopes = [10.0 ** (k / 4.0) for k in range(0, 73)]  # 1 to 1e18
    rng = random.Random(2)
    worst = []
    # The largest error / (m^2 (x1 / r)^2) where that term dominates the
    # rounding of any line and the error is still small.
    growth = 0.0
    for m in slopes:
        cases = [random_line(rng, m) for _ in range(per_slope)]
        errors = [line_error(lib, args) for args in cases]
        wrong = sum(1 for e in errors if e is WRONG_COUNT)
        nan = sum(1 for e in errors if isinstance(e, tuple) and math.isnan(e[0]))
        rel = [e[1] for e in errors if measured(e)]
        worst.append((m, max(rel) if rel else None, wrong, nan))
        for args, e in zip(cases, errors):
            term = m * m * (args[3] / args[2]) ** 2
            if measured(e) and e[1] < 1e-3 and term > 1e6:
                growth = max(growth, e[1] / term)
    # Lines through (x1, -3) and (x1 + 6/m, 3). With x1 = 0.2 the slope form
    # loses digits as m grows, until x1 + 6/m rounds to x1 and the line is
    # taken as vertical; with x1 = 0 the terms that lose them vanish, and the
    # line reaches the slopes where m*m overflows.
    sloped = {}
    for x1 in (0.2, 0.0):
        points = []
        for k in list(range(0, 145)) + list(range(148, 1297, 4)):
            m = 10.0 ** (k / 8.0)  # finely to 1e18, where the figure ends
            points.append((m, line_error(lib, (0.0, 0.0, 1.0, x1, -3.0, x1 + 6.0 / m, 3.0))))
        sloped[x1] = points
    e_vertical = line_error(lib, (0.0, 0.0, 1.0, 0.2, -3.0, 0.2, 3.0))
    return worst, per_slope, growth, sloped, e_vertical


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
    # name: [largest ulps, largest error / radius, inputs of the latter,
    #        cases with the wrong count, inputs of the first]
    worst = {name: [0.0, 0.0, None, 0, None] for name in BOUNDS}

    def note(name, e, args):
        w = worst[name]
        if not isinstance(e, tuple):  # every case here has its crossings
            w[3] += 1
            w[4] = w[4] or args
            return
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
    return ("%.3g" % v).replace("e+", "e").replace("e0", "e").replace("e-0", "e-")


def figures(outdir, made, tang, scale, slope, gate, ranking):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    paths = {}

    def finish(fig, name):
        path = os.path.join(outdir, name)
        # Each figure carries the line it was made with.
        fig.text(0.005, 0.005, made, fontsize=6.5, color="0.45", ha="left", va="bottom")
        fig.tight_layout(rect=(0, 0.035, 1, 1))
        fig.savefig(path, dpi=110)
        plt.close(fig)
        paths[name] = path

    fig, ax = plt.subplots(1, 2, figsize=(11, 4.2))
    for name, pts in tang.items():
        xs = [p for p, e in pts if measured(e)]
        ax[0].loglog(xs, [max(e[0], 1e-3) for p, e in pts if measured(e)], ".-", label=name)
        ax[1].loglog(xs, [max(e[1], 1e-19) for p, e in pts if measured(e)], ".-", label=name)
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

    series, (low_edge, high_edge) = scale
    fig, ax = plt.subplots(figsize=(8, 4.6))
    for name, pts in series.items():
        ax.semilogx([p for p, e in pts if measured(e)],
                    [max(e[0], 1e-3) for p, e in pts if measured(e)], ".-", label=name)
    apart = sorted({p for pts in series.values() for p, e in pts if e is WRONG_COUNT})
    ax.semilogx(apart, [0.0] * len(apart), "x", color="red",
                label="counted apart: 0 returned, no crossing")
    ax.axvspan(1e-155, low_edge, color="red", alpha=0.1)
    ax.axvspan(high_edge, 1e155, color="red", alpha=0.1)
    ax.set_xlim(1e-155, 1e155)
    ax.set_xticks([10.0 ** k for k in range(-150, 151, 25)])
    ax.set_ylim(-0.4, None)
    ax.text(10 ** ((-155 + math.log10(low_edge)) / 2), 1.6,
            "below the float range:\ndistance and radius sum\nround to the same float,\n"
            "1.4e-45 or zero", ha="center", va="center", fontsize=8)
    ax.text(10 ** ((155 + math.log10(high_edge)) / 2), 1.6,
            "beyond the float range:\nthe centre distance\nrounds to float infinity",
            ha="center", va="center", fontsize=8)
    ax.set_xlabel("scale s of every coordinate and radius")
    ax.set_ylabel("error, ulps of the crossing's coordinates")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.14), ncol=4, fontsize=8,
              frameon=False)
    ax.set_title("IntersectCircles against scale (radii s and 1.2 s, centres 1.5 s apart)")
    finish(fig, "circles-scale.png")

    worst, per_slope, growth, sloped, vertical = slope
    fig, ax = plt.subplots(figsize=(8, 5.2))
    ax.loglog([m for m, rel, wrong, nan in worst if rel is not None],
              [max(rel, 1e-19) for m, rel, wrong, nan in worst if rel is not None], ".-",
              color="C3", label="worst of %d random unit-scale circles and lines per slope" %
              per_slope)
    wrong_m = [m for m, rel, wrong, nan in worst if wrong]
    if wrong_m:
        # Along the top edge, whatever the errors reach.
        ax.plot(wrong_m, [0.97] * len(wrong_m), "v", color="C3", markersize=4,
                transform=ax.get_xaxis_transform(),
                label="slopes at which some random line gets the wrong count (0 or 1)")
    names = {0.2: "unit circle at the origin, line through (0.2, -3)",
             0.0: "unit circle at the origin, line through (0, -3)"}
    for x1, pts in sloped.items():
        pts = [(m, e) for m, e in pts if m <= 1e18 and measured(e)]
        ax.loglog([m for m, e in pts], [max(e[1], 1e-19) for m, e in pts], ".-",
                  color="C0" if x1 else "C1", label=names[x1])
    ax.axhline(max(vertical[1], 1e-19), color="green", ls="--",
               label="the line through (0.2, -3) passed exactly vertical")
    ax.set_xlim(0.7, 1.5e18)
    ax.set_ylim(3e-20, 1e14)  # room above the peak for the wrong-count marks
    ax.set_xlabel("slope m of the line")
    ax.set_ylabel("error / radius (exactly right drawn at 1e-19)")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.13), ncol=1, fontsize=8,
              frameon=False)
    ax.set_title("IntersectCircleLine against the slope (the slope form)")
    finish(fig, "line-slope.png")

    fig, ax = plt.subplots(1, 2, figsize=(11, 4.4))
    # In units of 1e-7, so that no offset label sits above the panels.
    ax[0].semilogx([s for s, m in gate], [m * 1e7 for s, m in gate], ".")
    ax[0].axhline(2.0 ** -23 * 1e7, color="grey", ls="--",
                  label="2^-23 = 1.19e-7, one float ulp relative")
    ax[0].set_xlabel("radius sum r1 + r2")
    ax[0].set_ylabel("largest margin called apart, 1e-7\n(r1 + r2 - d) / (r1 + r2)")
    ax[0].set_ylim(0, 1.45)
    ax[0].legend(loc="upper right", fontsize=8)
    ax[0].set_title("TypeIntersectCircles: crossing circles called apart")
    ax[1].semilogx([s for s, t in ranking], [t * 1e7 for s, t in ranking], ".")
    ax[1].set_xlabel("scale s of the circles (0, 0), 5s and (6s, 0), 4s")
    ax[1].set_ylabel("least offset t / s at which\nthe nearer crossing wins, 1e-7")
    ax[1].set_title("IntersectCircles: the ranking in single precision")
    for a in ax:
        a.grid(True, alpha=0.3)
    finish(fig, "single-precision.png")
    return paths


def provenance(args):
    """The commit of this tree and the full command, as the report states them."""
    def git(*words):
        run = subprocess.run(["git", "-C", ROOT] + list(words), capture_output=True, text=True)
        return run.stdout.strip() if run.returncode == 0 else None

    commit = git("rev-parse", "--short=7", "HEAD") or "unknown"
    # Sources changed since the commit would make it the wrong name for what
    # was measured.
    if git("status", "--porcelain", "--", "src", "include", "tools/accuracy", "CMakeLists.txt",
           "cmake"):
        commit += " (with uncommitted changes)"

    def shown(path):
        path = os.path.abspath(path)
        rel = os.path.relpath(path, ROOT)
        return path if rel.startswith("..") else rel

    words = ["python3", "tools/accuracy/accuracy.py", "--cases", str(args.cases), "--out",
             shown(args.out)]
    if args.no_figures:
        words.append("--no-figures")
    return commit, " ".join(words + [shown(args.library)])


def ready_output(out, figures):
    """Creates the output folders and proves them writable, before any work."""
    for folder in [out] + ([os.path.join(out, "img")] if figures else []):
        try:
            os.makedirs(folder, exist_ok=True)
            with tempfile.TemporaryFile(dir=folder):
                pass
        except OSError as e:
            raise Failure("cannot write to %s: %s" % (folder, e.strerror or e))


def count(text):
    try:
        n = int(text)
    except ValueError:
        n = 0
    if n < 1:
        raise argparse.ArgumentTypeError("a whole number of 1 or more, not %r" % text)
    return n


class Parser(argparse.ArgumentParser):
    def error(self, message):
        # One line and status 2, as every other error here.
        self.exit(2, "%s: %s (see --help)\n" % (self.prog, message))


def main():
    parser = Parser(prog="accuracy.py", description=__doc__.splitlines()[0])
    parser.add_argument("library", help="the built shared library (libVardimox.so)")
    parser.add_argument("--smoke", action="store_true",
                        help="well-conditioned cases against the stated bounds, writing nothing")
    parser.add_argument("--cases", type=count,
                        help="well-conditioned random cases of each kind (default 20000; "
                        "300 with --smoke)")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"),
                        help="where accuracy.md and img/ go (default: this tree's docs)")
    parser.add_argument("--no-figures", action="store_true",
                        help="write accuracy.md alone, leaving the figures as they are")
    args = parser.parse_args()
    if args.cases is None:
        args.cases = 300 if args.smoke else 20000
    draw = not (args.smoke or args.no_figures)

    try:
        need_modules(draw)
        lib = load(args.library)
        if args.smoke:
            return smoke(lib, args.cases)
        ready_output(args.out, draw)
        report(lib, args, draw)
    except Failure as e:
        print("accuracy.py: %s" % e, file=sys.stderr)
        return 2
    except Exception:
        # A fault of this tool: never status 1, which a bound failed owns.
        traceback.print_exc()
        print("accuracy.py: stopped by the fault above", file=sys.stderr)
        return 2
    return 0


def smoke(lib, cases):
    worst = well_conditioned(lib, cases, 1)
    failed = False
    for name, (ulps, rel, inputs, wrong, wrong_inputs) in sorted(worst.items()):
        bound = BOUNDS[name]
        if wrong:
            verdict = "   FAILED: %d of %d cases with the wrong count, as %r" % (
                wrong, cases, wrong_inputs)
        elif math.isnan(rel) or rel > bound:
            verdict = "   FAILED, inputs %r" % (inputs,)
        else:
            verdict = ""
        failed |= bool(verdict)
        print("%-36s largest error %.3g of the radius, %.1f ulps (bound %.0e)%s" %
              (name, rel, ulps, bound, verdict))
    print("accuracy.py: %s" % ("bound failed" if failed else "all within the bounds"))
    return 1 if failed else 0


def report(lib, args, draw):
    tang = tangency_family(lib)
    scale = scale_family(lib)
    slope = slope_family(lib)
    gate = gate_family(lib)
    ranking = ranking_family(lib)
    worst = well_conditioned(lib, args.cases, 1)
    commit, command = provenance(args)
    made = "Made at commit %s with `%s`" % (commit, command)
    if draw:
        figures(os.path.join(args.out, "img"), made.replace("`", ""), tang, scale, slope, gate,
                ranking)
    try:
        with open(os.path.join(args.out, "accuracy.md"), "w") as f:
            f.write(write_report(made, args.cases, tang, scale, slope, gate, ranking, worst))
    except OSError as e:
        raise Failure("cannot write %s: %s" % (e.filename, e.strerror or e))


def write_report(made, cases, tang, scale, slope, gate, ranking, worst):
    def series_max(pts):
        vals = [e[0] for p, e in pts if measured(e)]
        return max(vals) if vals else float("nan")

    def cases_of(series):
        return sum(len(v) for v in series.values())

    worst_slope, per_slope, growth, sloped, vertical = slope
    first_nan = min((m for m, e in sloped[0.0] if isinstance(e, tuple) and math.isnan(e[0])),
                    default=None)

    def near(pts, lo, hi):
        vals = [rel for m, rel in pts if rel is not None and lo < m < hi]
        return max(vals) if vals else float("nan")

    worst_1e4 = near([(m, rel) for m, rel, wrong, nan in worst_slope], 9.9e3, 1.01e4)
    best_1e4 = near([(m, e[1]) for m, e in sloped[0.2] if measured(e)], 9.9e3, 1.01e4)
    worst_0 = max(e[1] for m, e in sloped[0.0] if measured(e))
    first_wrong = min((m for m, rel, wrong, nan in worst_slope if wrong), default=None)
    over_radius = min((m for m, rel, wrong, nan in worst_slope if rel is not None and rel > 1),
                      default=None)
    gate_max = max(m for s, m in gate)
    ts = sorted(t for s, t in ranking)
    t_one = [t for s, t in ranking if s == 1.0][0]
    series, (low_edge, high_edge) = scale
    apart = [p for pts in series.values() for p, e in pts if e is WRONG_COUNT]
    scale_cases = cases_of(series)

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
    add("(Debian packages `python3-mpmath` and `python3-matplotlib`; `--no-figures` writes")
    add("this page alone and needs no matplotlib.) The suite runs `accuracy.py --smoke`:")
    add("300 well-conditioned cases of each kind below, failing if one is off by more than")
    add("the bound in the table or returns the wrong number of crossings, so that the table")
    add("stays true.")
    add("")
    add("## Largest errors on well-conditioned inputs")
    add("")
    add("Circles of radius 0.5 to 2 crossing at least a quarter of the smaller radius away")
    add("from tangency, lines cutting a circle of radius 0.5 to 2 away from its edge with a")
    add("slope below about 6, coordinates of unit scale; %d random cases of each." % cases)
    add("")
    add("| routine / inputs | largest error (ulps) | largest error / radius | bound / radius |")
    add("|---|---:|---:|---:|")
    for name, (ulps, rel, inputs, wrong, wrong_inputs) in sorted(worst.items()):
        add("| %s | %s | %s | %.0e |" % (name, fmt(ulps), fmt(rel), BOUNDS[name]))
    add("")
    wrong = sum(w[3] for w in worst.values())
    if wrong:
        add("%d cases returned the wrong number of crossings." % wrong)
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
        add("- %s: %s ulps." % (name, fmt(series_max(pts))))
    add("")
    add("%s; %d cases." % (made, cases_of(tang)))
    add("")
    add("## IntersectCircles against scale")
    add("")
    add("![IntersectCircles against scale](img/circles-scale.png)")
    add("")
    add("The same well-conditioned pair, radii s and 1.2 s with centres 1.5 s apart, at")
    add("every power of ten s from 1e-150 to 1e150: where a crossing is found, its error")
    add("in ulps does not depend on the scale (largest: %s ulps); no routine rescales," %
        fmt(max(series_max(pts) for pts in series.values())))
    add("and this range keeps every square within the doubles. But the pair test that")
    add("gates `IntersectCircles` rounds the centre distance and the radius sum to float")
    add("before it compares them, and floats span far less: from s = %s up the" %
        fmt(high_edge))
    add("distance rounds to float infinity (the largest float is about 3.4e38), and no")
    add("sum is above infinity; from s = %s down the distance and the sum round to the" %
        fmt(low_edge))
    add("same float (the smallest is about 1.4e-45, and below about 1.2e-38 floats hold fewer")
    add("digits), and below about 3e-46 both round to zero. Either way the distance is")
    add("not below the sum: the circles count as apart and `IntersectCircles` returns 0.")
    add("Such are %d of the %d cases, the red crosses; they are the library's behaviour," %
        (len(apart), scale_cases))
    add("not a failure of the measurement. Any circles whose centres are farther apart")
    add("than about 3.4e38, or whose radius sum is below about 1e-45, count as apart.")
    add("")
    add("%s; %d cases." % (made, scale_cases))
    add("")
    add("## IntersectCircleLine against the slope")
    add("")
    add("![IntersectCircleLine against the slope](img/line-slope.png)")
    add("")
    add("A line that is not exactly vertical is solved in the slope form")
    add("y = m (x - x1) + y1, whose coefficients lose accuracy as the slope m grows. The red")
    add("curve is the worst of %d random unit-scale circles and lines per slope (centres" %
        per_slope)
    add("within 4 of the origin, radii 0.5 to 2, lines passing the centre at up to 0.7 of")
    add("the radius, given by two points 6 apart in y). The error grows as the square of")
    add("the slope and of the first point's x against the radius: below %s m^2 (x1 / r)^2" %
        fmt(growth))
    add("of the radius over these lines while it is small. At m = 1e4 the worst line is")
    add("off by %s of the radius, and from about m = %s on" % (fmt(worst_1e4), fmt(over_radius)))
    if first_wrong:
        add("the worst is off by more than the radius itself; from about m = %s some" %
            fmt(first_wrong))
        add("lines get the wrong count. Once x2 - x1 rounds to zero (about m = 1e16 to 1e18")
    else:
        add("the worst is off by more than the radius itself, though every count is")
        add("still right. Once x2 - x1 rounds to zero (about m = 1e16 to 1e18")
    add("for these) the line is taken as exactly vertical and is accurate again.")
    add("The unit circle at the origin is the best case: through (0.2, -3) the error is")
    add("%s of the radius at m = 1e4, and through (0, -3) the terms that lose digits" %
        fmt(best_1e4))
    add("vanish (at most %s of the radius), until from m = %s on, far beyond the" %
        (fmt(worst_0), fmt(first_nan)))
    add("axis, the discriminant overflows ((4 a2) a0 with a2 = m*m + 1; m*m itself")
    add("overflows at 1.34e154) and every coordinate is NaN. The line through (0.2, -3)")
    add("passed exactly vertical is off by %s of the radius: a host that needs accuracy" %
        fmt(vertical[1]))
    add("for steep lines passes them vertical or in the other direction.")
    add("")
    add("%s; %d cases." % (made, len(worst_slope) * per_slope + cases_of(sloped) + 1))
    add("")
    add("## The single-precision gate and ranking")
    add("")
    add("![The single-precision gate and ranking](img/single-precision.png)")
    add("")
    add("Left: `TypeIntersectCircles` compares the centre distance with the radius sum after")
    add("rounding both to float, so circles that cross by a relative margin below single")
    add("precision are called apart, at every scale: the largest margin called apart is")
    add("%s, at most one float ulp relative, 2^-23 = 1.19e-7 (the distance may round" %
        fmt(gate_max))
    add("up and the sum down by half an ulp each). Right: `IntersectCircles` ranks its two")
    add("candidates by their squared distances to the reference rounded to float: with the")
    add("circles (0, 0), 5s and (6s, 0), 4s and a reference (0, t), the nearer upper")
    add("crossing wins once t exceeds a threshold that depends on where the squared")
    add("distances fall between two powers of two, from %s to %s of the scale over" %
        (fmt(ts[0]), fmt(ts[-1])))
    add("these scales (%s at s = 1); below it the second crossing is written." % fmt(t_one))
    add("")
    add("%s; %d and %d cases." % (made, len(gate), len(ranking)))
    add("")
    return "\n".join(lines)


if __name__ == "__main__":
    sys.exit(main())
