#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
#
# The two modes of vardimox-compare give one verdict on the same calls: the
# calls of a generated run (case_host makes them, one per case, with the
# worker's records), recorded from LIB through the recording library and
# replayed on each fixture, give the table and the result that comparing
# LIB with that fixture on the generated cases gives. A fixture that stops
# the worker (--fault=FIXTURE|OPTIONS: a crash, a hang, with the options
# both runs take) must also stop it on the same call, with the same words.
# With --batch each fixture is a batch library: both modes run it as B, every
# call counted on one of its two paths (array calls, or one by one), and the
# arrays not empty.
#   modes_test.py --host H --recorder R --lib L --compare C --work W [--batch]
#                 [--fault=FIXTURE|OPTIONS]... FIXTURE...
import argparse
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import vxtest  # noqa: E402  (tests/harness: the one way the tests run a program)

SEED, CASES = "3", "60000"
COLUMNS = ("cases", "same", "nan_only", "c_runtime", "different")


def table(out):
    js = json.loads(out)
    return {e["name"]: tuple(e[k] for k in COLUMNS) for e in js["entry_points"]}, js["result"]


def stops(out):
    # The calls that stopped a worker: which side, which call, and what it
    # did, in words that name a case or a record alike.
    return [(f["library"], f.get("index", f.get("record")),
             re.sub(r" on (case|record) [0-9]+", " on call", f["what"]))
            for f in json.loads(out)["failures"]]


def main():
    ap = argparse.ArgumentParser()
    for opt in ("host", "recorder", "lib", "compare", "work"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--fault", action="append", default=[], metavar="FIXTURE|OPTIONS")
    ap.add_argument("--batch", action="store_true")
    ap.add_argument("fixtures", nargs="+")
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    trace = os.path.join(a.work, "cases.trace")
    if os.path.exists(trace):
        os.remove(trace)
    want = vxtest.run([a.host, SEED, CASES], expect=0).stdout
    got = vxtest.run([a.host, SEED, CASES], expect=0,
                     env={"LD_LIBRARY_PATH": os.path.dirname(a.recorder),
                          "VARDIMOX_RECORD_TARGET": a.lib,
                          "VARDIMOX_RECORD_FILE": trace}).stdout
    if got != want:
        vxtest.fail("the recorded host got other results: %s against %s" % (got, want))
    runs = [(f, []) for f in a.fixtures] + [(f, o.split()) for f, _, o in
                                            (x.rpartition("|") for x in a.fault)]
    batch = ["--batch-b"] if a.batch else []
    for fixture, options in runs:
        cases = vxtest.run([a.compare] + batch + [a.lib, fixture, "--seed", SEED, "--cases",
                                                  CASES, "--json"] + options, expect=(0, 1))
        replay = vxtest.run([a.compare, "--trace", trace] + batch + [fixture, "--json"] + options,
                            expect=(0, 1))
        tc, rc = table(cases.stdout)
        tt, rt = table(replay.stdout)
        name = os.path.basename(fixture)
        keys = [sorted(json.loads(r.stdout)) for r in (cases, replay)]
        if keys[0] != keys[1]:
            vxtest.fail("%s: --json has keys %s for generated cases, %s for their trace" % (
                name, keys[0], keys[1]))
        if tc != tt or rc != rt or cases.returncode != replay.returncode:
            rows = ["%-42s %s | %s" % (n, tc.get(n), tt.get(n)) for n in sorted(set(tc) | set(tt))
                    if tc.get(n) != tt.get(n)]
            vxtest.fail("%s: generated cases give %s (exit %d), their trace %s (exit %d):\n%s" % (
                name, rc, cases.returncode, rt, replay.returncode, "\n".join(rows)))
        sc, st = stops(cases.stdout), stops(replay.stdout)
        if sc != st:
            vxtest.fail("%s: the generated cases stop a worker at %s, their trace at %s" % (
                name, sc, st))
        if options and not sc:
            vxtest.fail("%s %s: no call stopped a worker" % (name, " ".join(options)))
        for mode, r in (("generated cases", cases), ("trace", replay)):
            side = json.loads(r.stdout)["batch"]
            calls = sum(t[0] for t in (tc if r is cases else tt).values())
            if not a.batch:
                ok = side == {"a": None, "b": None}
            else:
                b = side["b"] or {}
                ok = (side["a"] is None and b.get("path") == fixture and b.get("kernels") and
                      b.get("as_arrays", 0) > 0 and b["as_arrays"] + b["one_by_one"] == calls)
            if not ok:
                vxtest.fail("%s, %s: \"batch\" is %s for %d calls" % (name, mode, side, calls))
        print("%s: one table and one verdict (%s) in both modes, %d calls, %d stopped" % (
            name, rc, sum(t[0] for t in tc.values()), len(sc)))
    print("ok")


if __name__ == "__main__":
    main()
