#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
#
# A trace carried between processors, both ways, as a host team does when
# its host runs on one machine and the build it moves to is proven on
# another:
#   trace_test.py --emulator "qemu-ARCH -L ROOT" --processor ARCH
#                 --host H --recorder R --lib L --debug D --compare C --trace-tool T
#                 --native N --work W [--calls N]
# H, R, L, D, C and T are built for the target processor (the host, the
# recording library, the release and debug libraries, vardimox-compare and
# vardimox-trace) and run under the emulator; N is a native x86-64 build tree
# of the same sources with the same programs.
#
# The same host with the same seed makes the same calls on both machines, so
# the trace of each side replayed on the other compares the same calls of the
# same two builds: the verdicts must agree entry point by entry point. Only
# IntersectCircles goes through the C library's atan and cos, which may round
# differently on another processor. NaN only counts what the processors' NaN
# rules make differ: the default NaN (x86-64 0xfff8..., the others 0x7ff8...)
# and which of two NaN operands an operation passes on.
import argparse
import datetime
import hashlib
import json
import os
import re
import shlex
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import vxtest  # noqa: E402  (tests/harness: the one way the tests run a program)

THREADS = "4"
# Each thread's calls: a short run in the suite, --calls for a long one.
CALLS = "2000"
# The entry point whose results go through atan and cos.
THROUGH_LIBM = "IntersectCircles"


fail = vxtest.fail


def run(cmd, env=None, expect=(0,), timeout=240):
    """Runs a command with none of the recorder's settings but env's; fails
    unless it exits with one of the statuses expected."""
    return vxtest.run(cmd, env=env, expect=expect, timeout=timeout)


def digest(p):
    m = re.search(r"digest (0x[0-9a-f]+)", p.stdout)
    if not m:
        fail("no digest from the host:\n" + p.stdout + p.stderr)
    return m.group(1)


def record(host, recorder, lib, trace, prefix):
    """Runs the host plainly and through the recorder: the same digest, no
    message, and the trace written."""
    want = digest(run(prefix + [host, THREADS, CALLS], expect=(0,)))
    env = {"LD_LIBRARY_PATH": os.path.dirname(recorder), "VARDIMOX_RECORD_TARGET": lib,
           "VARDIMOX_RECORD_FILE": trace}
    if os.path.exists(trace):
        os.remove(trace)
    p = run(prefix + [host, THREADS, CALLS], env=env, expect=(0,))
    if digest(p) != want or p.stderr:
        fail("the recorded host got other results or a message (%s):\n%s%s" %
             (" ".join(prefix + [host]), p.stdout, p.stderr))


def read_back(trace, lib, arch, readers):
    """Every reader gives the same summary and the same records, bit for bit;
    the header holds the recording machine, the target's size and hash and
    a start time of today. Returns the summary's calls per entry point."""
    texts = [run(r + [trace], expect=(0,)).stdout for r in readers]
    dumps = [run(r + [trace, "--dump"], expect=(0,)).stdout for r in readers]
    for t, d in zip(texts[1:], dumps[1:]):
        if t != texts[0]:
            fail("the readers disagree on %s:\n%s\n---\n%s" % (trace, texts[0], t))
        if d != dumps[0]:
            fail("the readers' --dump of %s differ" % trace)
    info = texts[0]
    if "end: complete, every block read back" not in info or \
       not re.search(r"records in \d+ blocks from %s threads" % THREADS, info):
        fail("%s does not read back whole:\n%s" % (trace, info))
    m = re.search(r"^format version \d+, recorder \S+, linux (\S+) \(64-bit\)$", info, re.M)
    if not m or m.group(1) != arch:
        fail("%s: the header does not name linux %s:\n%s" % (trace, arch, info))
    data = open(lib, "rb").read()
    want = "target: %s, %d bytes, sha256 %s" % (os.path.basename(lib), len(data),
                                                hashlib.sha256(data).hexdigest())
    if want not in info:
        fail("%s: the header's target is not %s (%s):\n%s" % (trace, lib, want, info))
    m = re.search(r"^started (\S+ \S+) UTC$", info, re.M)
    started = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S") if m else None
    now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
    if not started or abs((now - started).total_seconds()) > 86400:
        fail("%s: the start time is not today's:\n%s" % (trace, info))
    # The calls per entry point: the table from its heading to "all".
    calls = {}
    table = info.split("\nentry point ", 1)[-1].splitlines()[1:]
    for line in table:
        m = re.match(r"^(\S.*\S) +(\d+)$", line)
        if not m:
            fail("%s: no calls table:\n%s" % (trace, info))
        calls[m.group(1)] = int(m.group(2))
        if m.group(1) == "all":
            break
    lines = dumps[0].splitlines()
    if len(lines) != calls.get("all") or not lines or \
       json.loads(lines[-1])["record"] != len(lines) - 1:
        fail("%s: %d records dumped, the summary counts %s" % (trace, len(lines), calls))
    return calls


def replay(compare, trace, libs, allow):
    """vardimox-compare --trace: its JSON report, checked for a sound verdict.
    allow "none": the recording build, every call gives the same bits;
    "nan": the other configuration, NaN of another sign or payload at most;
    "libm": another processor, where IntersectCircles may also differ in
    the C runtime's share (its crossings through atan and cos). Returns the
    counts per entry point."""
    where = "%s against %s" % (trace, " and ".join(libs))
    p = run(compare + ["--trace", trace] + libs + ["--json"], expect=(0, 1))
    rep = json.loads(p.stdout)
    tally = {}
    for e in rep["entry_points"]:
        tally[e["name"]] = {k: v for k, v in e.items() if isinstance(v, int)}
        other = e["cases"] - e["same"] - e["nan_only"]
        if other != 0 and (allow != "libm" or e["name"] != THROUGH_LIBM or e["different"] != 0):
            fail("%s: %d calls of %s differ\n%s" % (where, other, e["name"], p.stdout[:4000]))
        if allow == "none" and e["nan_only"] != 0:
            fail("%s: %s not all the same bits: %s" % (where, e["name"], e))
    if p.returncode != 0 or rep["result"] != "same" or rep.get("failures"):
        fail("%s: no difference counted, but exit %d, result %s, failures %s" %
             (where, p.returncode, rep["result"], rep.get("failures")))
    # Flags raised on one kind of processor are never held against another's:
    # the target's recorder records none, and x86-64's are by x86's rules.
    if allow == "libm" and rep["flags"] not in ("not recorded", "another processor's"):
        fail("%s: flags compared across processors (%s)" % (where, rep["flags"]))
    if rep["records"] != sum(e["cases"] for e in rep["entry_points"]):
        fail("%s: %d records, the entry points count %s" % (where, rep["records"], tally))
    # The tool's C runtime share, checked on its own terms: shown as
    # differences (--strict-runtime), each is a crossing with the same result
    # whose coordinates differ by no more than atan and cos can.
    share = sum(e["cases"] - e["same"] - e["nan_only"] for e in rep["entry_points"])
    if share != 0:
        strict = run(compare + ["--trace", trace] + libs +
                     ["--json", "--strict-runtime", "--show", "1000000"], expect=(1,))
        shown = json.loads(strict.stdout)["differences"]
        if len(shown) != share:
            fail("%s: %d calls in the C runtime's share, %d shown" % (where, share, len(shown)))
        for d in shown:
            a, b = d["a"], d["b"]
            if d["entry_point"] != THROUGH_LIBM or a.get("result") != 1 or \
               b.get("result") != 1 or a["records"].keys() != b["records"].keys():
                fail("%s: not a crossing through atan and cos: %s" % (where, d))
            for k, x in a["records"].items():
                x, y = (struct_double(v) for v in (x, b["records"][k]))
                if not (x == y or abs(x - y) <= 1e-12 * max(abs(x), abs(y), 1.0)):
                    fail("%s: %s differs by more than atan and cos can: %s" % (where, k, d))
    # The default NaN differs between the processors: a replay there that
    # shows no NaN of the other sign did not run on the other machine's bits.
    if allow == "libm" and sum(e["nan_only"] for e in rep["entry_points"]) == 0:
        fail("%s: no NaN of another sign; was it replayed at all?\n%s" % (where, p.stdout[:4000]))
    return tally


def struct_double(hexbits):
    return struct.unpack("<d", int(hexbits, 16).to_bytes(8, "little"))[0]


def summary(tally):
    t = {k: sum(e.get(k, 0) for e in tally.values())
         for k in ("cases", "same", "nan_only", "c_runtime", "different")}
    return ("%(cases)d calls, %(same)d same, %(nan_only)d NaN only, %(c_runtime)d in the C "
            "runtime's share (IntersectCircles through atan and cos), %(different)d different" % t)


def main():
    global CALLS
    ap = argparse.ArgumentParser()
    for opt in ("emulator", "processor", "host", "recorder", "lib", "debug", "compare",
                "trace-tool", "native", "work"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--calls", default=CALLS)
    a = ap.parse_args()
    CALLS = a.calls
    emu = shlex.split(a.emulator)
    n = a.native
    native = {"host": os.path.join(n, "tests/record/vardimox_record_host"),
              "recorder": os.path.join(n, "record/libVardimox.so.1"),
              "lib": os.path.join(n, "src/libVardimox.so.1"),
              "compare": [os.path.join(n, "tools/vardimox-compare")],
              "trace": [os.path.join(n, "tools/trace/vardimox-trace")]}
    target_compare = emu + [a.compare]
    readers = [emu + [a.trace_tool], native["trace"]]
    os.makedirs(a.work, exist_ok=True)

    # Recorded on the target under the emulator.
    there = os.path.join(a.work, a.processor + ".trace")
    record(a.host, a.recorder, a.lib, there, emu)
    calls_there = read_back(there, a.lib, a.processor, readers)
    replay(target_compare, there, [a.lib], "none")
    replay(target_compare, there, [a.debug], "nan")
    replay(target_compare, there, [a.lib, a.debug], "nan")
    back_here = replay(native["compare"], there, [native["lib"]], "libm")

    # Recorded on x86-64.
    here = os.path.join(a.work, "x86_64.trace")
    record(native["host"], native["recorder"], native["lib"], here, [])
    calls_here = read_back(here, native["lib"], "x86_64", readers)
    replay(native["compare"], here, [native["lib"]], "none")
    over_there = replay(target_compare, here, [a.lib], "libm")

    # The same calls both ways, the same verdicts both ways.
    if calls_here != calls_there:
        fail("the two machines' traces hold other calls:\n%s\n%s" % (calls_here, calls_there))
    if back_here != over_there:
        fail("the verdicts differ by direction:\n%s: %s\nx86_64 trace on %s: %s" %
             (a.processor + " trace on x86_64", back_here, a.processor, over_there))
    print("%s trace on x86_64: %s" % (a.processor, summary(back_here)))
    print("x86_64 trace on %s: %s" % (a.processor, summary(over_there)))


if __name__ == "__main__":
    main()
