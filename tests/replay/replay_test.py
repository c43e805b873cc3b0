#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
#
# Traces replayed in vardimox-compare's workers, one case per CTest test:
#   replay_test.py CASE --host H --mixed-host M --recorder R --lib L
#                  --compare C --trace-tool T --crash F --hang F --past F
#                  --ftz F --rounding F --work W
# H is the one-thread host of this folder (ftz, circles), M the threaded
# host of tests/record (every entry point); R the recording library, which a
# host loads from its folder in the library's place.
import argparse
import json
import os
import re
import subprocess
import sys

SKIP = 77


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def run(cmd, env=None, expect=None, timeout=280):
    full = {k: v for k, v in os.environ.items()
            if not k.startswith("VARDIMOX_") and k != "GLIBC_TUNABLES"}
    full.update(env or {})
    p = subprocess.run(cmd, env=full, capture_output=True, text=True, timeout=timeout)
    if expect is not None and p.returncode != expect:
        fail("%s: exit %d, expected %d\n%s\n%s" % (" ".join(cmd), p.returncode, expect, p.stdout,
                                                   p.stderr))
    return p


def record(a, host_args, trace, env=None, host=None):
    """Runs a host through the recording library; its digest must be the
    library's own."""
    host = host or a.host
    want = run([host] + host_args, env=env, expect=0).stdout
    full = {"LD_LIBRARY_PATH": a.recorder_dir, "VARDIMOX_RECORD_TARGET": a.lib,
            "VARDIMOX_RECORD_FILE": trace}
    full.update(env or {})
    got = run([host] + host_args, env=full, expect=0).stdout
    if got != want:
        fail("the recorded host got other results: %s against %s" % (got, want))


def replay(a, trace, lib, expect, *options, env=None):
    return run([a.compare, "--trace", trace, lib, "--json"] + list(options), env=env,
               expect=expect)


def entries(out):
    return {e["name"]: e for e in json.loads(out)["entry_points"]}


def case_fp_state(a):
    # A host that turns flush-to-zero and denormals-are-zero on half-way:
    # its trace records both states, each from the call it changed at, and
    # each call replays in its own with the same bits. Run in the worker's
    # default state instead, the subnormal results of the second half come
    # out other (and only those: the first half ran in the default state).
    trace = os.path.join(a.work, "ftz.trace")
    record(a, ["ftz", "3000"], trace)
    info = run([a.trace_tool, trace], expect=0).stdout
    states = dict(re.findall(r"^MXCSR (0x[0-9a-f]+).* +(\d+)$", info, re.M))
    if set(states) != {"0x1f80", "0x9fc0"} or states["0x1f80"] != states["0x9fc0"]:
        fail("the trace should hold the default state and flush-to-zero, half each:\n" + info)
    js = json.loads(replay(a, trace, a.lib, 0).stdout)
    if js["result"] != "same" or js["fp_state"] != "recorded":
        fail("replayed in the recorded state: %s" % js["result"])
    p = replay(a, trace, a.lib, 1, "--ignore-fp-state")
    js = json.loads(p.stdout)
    diff = {n for n, e in entries(p.stdout).items() if e["different"]}
    if not {"CFloatPoint::GetModuloSquare", "CFloatPoint::Distance"} <= diff:
        fail("without the recorded state the subnormal results should differ: %s" % diff)
    d = js["differences"][0]
    if d["verdict"] != "different":
        fail("a difference: %s" % d)
    print("--ignore-fp-state: %d differing records in %s" % (
        sum(e["different"] for e in js["entry_points"]), sorted(diff)))
    # A library that turns flush-to-zero on as it loads is a failure before
    # any call, replayed as with generated cases.
    p = run([a.compare, "--trace", trace, a.ftz], expect=1)
    if "turns on flush-to-zero" not in p.stdout or "when it is loaded" not in p.stdout:
        fail(p.stdout)


def has_fma():
    with open("/proc/cpuinfo") as f:
        flags = re.search(r"^flags\s*:(.*)$", f.read(), re.M)
    return flags is not None and {"fma", "avx2"} <= set(flags.group(1).split())


def case_runtime(a):
    # The C library picks FMA variants of atan and cos where the CPU has
    # FMA; masked by GLIBC_TUNABLES it takes others, whose last bits differ
    # in some crossings. A replay with the mask against a recording made
    # without it puts those crossings in the C runtime's share, apart from
    # the differences: exit 0, and 1 with --strict-runtime. On one runtime
    # and CPU nothing is set apart.
    if not has_fma():
        print("SKIP: this CPU has no FMA (or no AVX2): glibc picks one variant of atan and cos "
              "either way, so no replay here can show the C runtime's share")
        sys.exit(SKIP)
    masked = {"GLIBC_TUNABLES": "glibc.cpu.hwcaps=-AVX2,-FMA,-AVX"}
    trace = os.path.join(a.work, "circles.trace")
    record(a, ["circles", "300000"], trace)
    js = json.loads(replay(a, trace, a.lib, 0).stdout)
    if js["c_runtime"] is not None or js["result"] != "same":
        fail("on the recording's own runtime: %s, %s" % (js["c_runtime"], js["result"]))
    p = replay(a, trace, a.lib, 0, env=masked)
    js = json.loads(p.stdout)
    e = entries(p.stdout)
    share = e["IntersectCircles"]["c_runtime"]
    others = [n for n, t in e.items() if t["different"] or (t["c_runtime"] and n != "IntersectCircles")]
    if not js["c_runtime"] or "GLIBC_TUNABLES" not in js["c_runtime"] or share == 0 or others:
        fail("under the mask: %s, C runtime %d, differences in %s" % (js["c_runtime"], share,
                                                                      others))
    rel = e["IntersectCircles"]["c_runtime_largest_relative"]
    if not 0 < rel < 1e-12:
        fail("largest relative difference %g" % rel)
    print("masked FMA: %d of %d IntersectCircles calls in the C runtime's share, largest "
          "relative difference %g" % (share, e["IntersectCircles"]["cases"], rel))
    text = run([a.compare, "--trace", trace, a.lib], env=masked, expect=0).stdout
    if not re.search(r"C runtime: .*GLIBC_TUNABLES.*\n  IntersectCircles +%d calls" % share, text):
        fail("the summary:\n" + text)
    js = json.loads(replay(a, trace, a.lib, 1, "--strict-runtime", env=masked).stdout)
    if js["result"] != "different" or js["differences"][0]["verdict"] != "c-runtime":
        fail("--strict-runtime: %s" % js["result"])
    # A difference outside atan and cos stays a difference under the mask.
    mixed = os.path.join(a.work, "mixed.trace")
    record(a, ["1", "20000"], mixed, host=a.mixed_host)
    e = entries(replay(a, mixed, a.rounding, 1, env=masked).stdout)
    if e["IntersectCircleLine"]["different"] == 0 or e["IntersectCircleLine"]["c_runtime"]:
        fail("the rounding fixture under the mask: %s" % e["IntersectCircleLine"])


def case_faults(a):
    # The fault fixtures met through a trace: each gets its verdict, the
    # record named and a replay line for it, in bounded time.
    trace = os.path.join(a.work, "mixed.trace")
    record(a, ["1", "80000"], trace, host=a.mixed_host)
    cases = [
        (a.crash, [], r"B crashed \(SIGSEGV\) in IntersectCircles on record (\d+), at address 0x0+\n"),
        (a.hang, ["--timeout", "2"],
         r"B did not return from IntersectCircleLine on record (\d+) within 2 s\n"),
        (a.past, ["--show", "1"], r"record (\d+) \(thread \d+\): IntersectCircleLine, DIFFERENT\n"
         r"(?:.*\n)*    wrote past slot 1   <- outside its records\n"),
    ]
    for lib, options, pattern in cases:
        out = run([a.compare, "--trace", trace, lib] + options, expect=1).stdout
        m = re.search(pattern, out)
        if not m or "result: DIFFERENT" not in out:
            fail("%s:\n%s" % (os.path.basename(lib), out))
        line = "replay: vardimox-compare --trace %s %s --record %s" % (trace, lib, m.group(1))
        if line not in out:
            fail("no replay line '%s':\n%s" % (line, out))
    # Exception flags: the overflow fixture raises overflow where the library
    # does not, with the same bits. Between two libraries that is a
    # difference; against the recording only where the trace holds flags.
    out = run([a.compare, "--trace", trace, a.lib, a.overflow, "--show", "1"], expect=1).stdout
    if not re.search(r"IntersectCircleLine, the same bits, OTHER EXCEPTION FLAGS\n(?:.*\n)*"
                     r"    flags +overflow[a-z, ]*   <- differs\n", out):
        fail("the overflow fixture against the library:\n" + out)
    holds = json.loads(run([a.compare, "--trace", trace, a.lib, "--json"],
                           expect=0).stdout)["flags"] != "not recorded"
    out = run([a.compare, "--trace", trace, a.overflow], expect=1 if holds else 0).stdout
    if holds != ("OTHER EXCEPTION FLAGS" in out) or \
            holds == ("the trace holds no exception flags" in out):
        fail("the overflow fixture against the recording:\n" + out)
    # --keep-going: the crash fixture's worker starts again after its crash
    # and every record of the trace gets its verdict.
    records = int(re.search(r"(\d+) records", run([a.trace_tool, trace], expect=0).stdout).group(1))
    out = run([a.compare, "--trace", trace, a.crash, "--keep-going"], expect=1).stdout
    m = re.search(r"^all +(\d+) +(\d+) +0 +1$", out, re.M)
    if len(re.findall(r"B crashed \(SIGSEGV\)", out)) != 1 or not m or int(m.group(1)) != records:
        fail("--keep-going over %d records:\n%s" % (records, out))


def case_other_runtime(a):
    # Two builds whose atan comes from different runtimes (the fixture has
    # its own), compared on generated cases and on a trace: the crossings
    # through atan and cos that differ are the C runtime's share, exit 0;
    # --strict-runtime makes them a failure. Nothing else may differ, which
    # also holds the routine's test of which calls go through atan and cos to
    # every call that does (a missed one would be a difference).
    p = run([a.compare, a.lib, a.other_math, "--cases", "300000", "--json"], expect=0)
    js = json.loads(p.stdout)
    e = entries(p.stdout)
    share = e["IntersectCircles"]["c_runtime"]
    bad = [n for n, t in e.items() if t["different"] or (t["c_runtime"] and n != "IntersectCircles")]
    if not js["c_runtime"] or share == 0 or bad:
        fail("generated cases: %s, C runtime %d, differences in %s" % (js["c_runtime"], share, bad))
    print("generated: %d of %d IntersectCircles cases in the C runtime's share" % (
        share, e["IntersectCircles"]["cases"]))
    p = run([a.compare, a.lib, a.other_math, "--cases", "300000", "--strict-runtime"], expect=1)
    if not re.search(r"counted here, as a difference \(--strict-runtime\):\n  IntersectCircles +%d "
                     r"calls" % share, p.stdout) or "case " not in p.stdout or \
            not p.stdout.endswith("result: DIFFERENT\n"):
        fail("--strict-runtime:\n" + p.stdout)
    trace = os.path.join(a.work, "circles.trace")
    record(a, ["circles", "100000"], trace)
    e = entries(replay(a, trace, a.lib, 0, a.other_math).stdout)
    if e["IntersectCircles"]["c_runtime"] == 0 or any(t["different"] for t in e.values()):
        fail("the trace on both: %s" % e["IntersectCircles"])
    # Against the recorded outputs (libm's atan) the fixture's share is the
    # same; on the recording's runtime the library has none.
    e = entries(replay(a, trace, a.other_math, 0).stdout)
    if e["IntersectCircles"]["c_runtime"] == 0:
        fail("the fixture against the recording: %s" % e["IntersectCircles"])
    # The same crossings moved on one runtime (the nudged fixture calls the
    # library's atan and cos): differences, exit 1, on cases and on a trace.
    p = run([a.compare, a.lib, a.nudged, "--cases", "100000", "--json"], expect=1)
    js = json.loads(p.stdout)
    e = entries(p.stdout)
    if js["c_runtime"] is not None or e["IntersectCircles"]["different"] == 0:
        fail("the nudged fixture: %s, %s" % (js["c_runtime"], e["IntersectCircles"]))
    e = entries(replay(a, trace, a.nudged, 1).stdout)
    if e["IntersectCircles"]["different"] == 0 or e["IntersectCircles"]["c_runtime"]:
        fail("the nudged fixture on the trace: %s" % e["IntersectCircles"])


CASES = {"fp-state": case_fp_state, "runtime": case_runtime, "faults": case_faults,
         "other-runtime": case_other_runtime}

if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("case", choices=sorted(CASES))
    for opt in ("host", "mixed-host", "recorder", "lib", "compare", "trace-tool", "crash", "hang",
                "past", "ftz", "overflow", "rounding", "other-math", "nudged", "work"):
        ap.add_argument("--" + opt, required=True)
    args = ap.parse_args()
    args.recorder_dir = os.path.dirname(args.recorder)
    os.makedirs(args.work, exist_ok=True)
    CASES[args.case](args)
    print("ok: " + args.case)
