#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
#
# The recording library as a host team uses it, one case per CTest test:
#   record_test.py CASE --host H --recorder R --lib L --fixture F
#                  --compare C --trace-tool T --work W [--other L2]
# H is the threaded test host, linked against the library; R the recording
# library, which the host then loads from its folder in the library's place.
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import vxtest  # noqa: E402  (tests/harness: the one way the tests run a program)

THREADS = "4"
CALLS = "30000"


fail = vxtest.fail


def run(cmd, env=None, expect=None, timeout=300):
    return vxtest.run(cmd, env=env, expect=expect, timeout=timeout)


def host_env(a, **extra):
    env = {"LD_LIBRARY_PATH": a.recorder, "VARDIMOX_RECORD_TARGET": a.lib}
    env.update(extra)
    return env


def digest(p):
    m = re.search(r"digest (0x[0-9a-f]+)", p.stdout)
    if not m:
        fail("no digest from the host:\n" + p.stdout + p.stderr)
    return m.group(1)


def plain_digest(a, threads=THREADS, calls=CALLS):
    return digest(run([a.host, threads, calls], expect=0))


def differing(out):
    """The entry points the summary table shows with differences."""
    names = []
    for line in out.splitlines():
        m = re.match(r"^(.*\S) +\d+ +\d+ +\d+ +\d+ +(\d+)$", line)
        if m and m.group(2) != "0" and m.group(1) != "all":
            names.append(m.group(1))
    return names


def replay(a, trace, lib, expect):
    return run([a.compare, "--trace", trace, lib], expect=expect)


def case_record(a):
    # Transparency: the host gets the same bits through the recorder, and
    # the trace replays with no difference on the build it recorded and with
    # exactly the fixture's differences on the fixture.
    trace = os.path.join(a.work, "host.trace")
    want = plain_digest(a)
    p = run([a.host, THREADS, CALLS], env=host_env(a, VARDIMOX_RECORD_FILE=trace), expect=0)
    if digest(p) != want or p.stderr:
        fail("the recorded host got other results or a message:\n" + p.stdout + p.stderr)
    info = run([a.trace_tool, trace], expect=0).stdout
    if run([a.compare, "--trace-info", trace], expect=0).stdout != info:
        fail("vardimox-compare --trace-info and vardimox-trace disagree")
    if not re.search(r"records in \d+ blocks from 4 threads", info) or "end: complete" not in info:
        fail("vardimox-trace:\n" + info)
    out = replay(a, trace, a.lib, 0).stdout
    if "result: the same bits" not in out:
        fail(out)
    if a.other:
        replay(a, trace, a.other, 0)
    out = replay(a, trace, a.fixture, 1).stdout
    if differing(out) != ["IntersectCircleLine"]:
        fail("the fixture's differences are in %s:\n%s" % (differing(out), out))
    m = re.search(r"replay: (.*--record (\d+))", out)
    if not m:
        fail("no replay line:\n" + out)
    one = run([a.compare, "--trace", trace, a.fixture, "--record", m.group(2)], expect=1).stdout
    if not re.search(r"IntersectCircleLine, DIFFERENT", one) or "<- differs" not in one:
        fail("--record:\n" + one)
    js = json.loads(run([a.compare, "--trace", trace, a.lib, a.fixture, "--json", "--show", "2"],
                        expect=1).stdout)
    if js["result"] != "different" or len(js["differences"]) != 2 or \
       js["differences"][0]["entry_point"] != "IntersectCircleLine":
        fail("--json: %s" % js)
    dump = run([a.trace_tool, trace, "--dump"], expect=0).stdout.splitlines()
    first = json.loads(dump[0])
    if len(dump) != int(re.search(r"(\d+) records", info).group(1)) or "inputs" not in first:
        fail("--dump: %d lines, first %s" % (len(dump), dump[0]))


def case_compare(a):
    # vardimox-compare with the recorder (target: the library) as its second
    # library: the same bits on every case, while the recorder writes.
    trace = os.path.join(a.work, "compare.trace")
    rec = a.recorder_file
    env = {"VARDIMOX_RECORD_TARGET": a.lib, "VARDIMOX_RECORD_FILE": trace}
    out = run([a.compare, a.lib, rec, "--cases", "100000"], env=env, expect=0).stdout
    if "result: the same bits" not in out:
        fail(out)
    out = replay(a, trace, a.lib, 0).stdout
    # The tool ends its worker processes when it is done, so the calls still
    # in the recorder's last buffer go with them; every block written reads
    # back and replays.
    calls = int(re.search(r"(\d+) recorded calls", out).group(1))
    if calls < 90000:
        fail("only %d calls recorded:\n%s" % (calls, out))


def case_shadow(a):
    # The fixture as the shadow candidate: its differences are logged and
    # counted, nothing else, and the host still gets the target's results.
    trace = os.path.join(a.work, "shadow.trace")
    want = plain_digest(a)
    p = run([a.host, THREADS, CALLS],
            env=host_env(a, VARDIMOX_SHADOW=a.fixture, VARDIMOX_RECORD_FILE=trace), expect=0)
    if digest(p) != want:
        fail("the host got the candidate's results")
    m = re.fullmatch(r"vardimox-record: shadow \S+ beside \S+: (\d+) calls, (\d+) differences "
                     r"\(IntersectCircleLine (\d+)\); trace (\S+)\n", p.stderr)
    if not m or m.group(2) != m.group(3) or m.group(2) == "0" or m.group(4) != trace:
        fail("the summary line:\n" + p.stderr)
    shadow = [json.loads(l) for l in run([a.trace_tool, trace, "--dump"], expect=0).stdout.splitlines()
              if '"shadow"' in l]
    if len(shadow) != int(m.group(2)) or {r["entry_point"] for r in shadow} != {"IntersectCircleLine"}:
        fail("%d shadow records for %s differences" % (len(shadow), m.group(2)))
    if shadow[0]["outputs"] == shadow[0]["shadow"]:
        fail("a shadow record with equal outputs: %s" % shadow[0])
    # The candidate beside itself: no difference at all.
    p = run([a.host, THREADS, "3000"], env=host_env(a, VARDIMOX_SHADOW=a.lib,
            VARDIMOX_RECORD_FILE=trace), expect=0)
    if not re.search(r": \d+ calls, 0 differences; trace", p.stderr):
        fail(p.stderr)


def recorded_run(a, mode, trace, want, timeout=300):
    """Records the host's run in MODE: the host gets the results WANT names,
    with no message; the trace reads back whole and replays with the same
    bits on the library. Gives back vardimox-trace's report."""
    p = run([a.host, THREADS, CALLS, "1", mode], env=host_env(a, VARDIMOX_RECORD_FILE=trace),
            expect=0, timeout=timeout)
    if digest(p) != want or p.stderr:
        fail("%s: the recorded host got other results or a message:\n%s%s" %
             (mode, p.stdout, p.stderr))
    info = run([a.trace_tool, trace], expect=0).stdout
    if "end: complete" not in info:
        fail("%s: vardimox-trace:\n%s" % (mode, info))
    out = replay(a, trace, a.lib, 0).stdout
    if "result: the same bits" not in out:
        fail("%s: %s" % (mode, out))
    return info


def case_rounding(a):
    # A host that changes the rounding mode between short runs of calls: each
    # call is recorded with the environment it ran in (a change starts a new
    # block), so the trace replays with the same bits; under one mode for all
    # the replay would differ, since the modes change the results.
    want = digest(run([a.host, THREADS, CALLS, "1", "rounding"], expect=0))
    if want == digest(run([a.host, THREADS, CALLS, "1", "runs"], expect=0)):
        fail("the rounding modes changed no result: the case proves nothing")
    info = recorded_run(a, "rounding", os.path.join(a.work, "rounding.trace"), want)
    m = re.search(r"(\d+) records in (\d+) blocks from 4 threads", info)
    if not m or int(m.group(1)) < 4 * int(CALLS) or int(m.group(2)) < 1000:
        fail("vardimox-trace: a block per run of one mode expected:\n" + info)


def case_fork(a):
    # A host that forks while its threads record (the recorder's writer in
    # the middle of a block, most likely): every child makes calls and exits,
    # none hangs on a lock the writer held in the parent, the host gets its
    # results, and the trace reads back and replays.
    recorded_run(a, "fork", os.path.join(a.work, "fork.trace"), plain_digest(a), timeout=120)


def case_kill(a):
    # A host killed mid-run: every complete block reads back and replays; a
    # torn last block is reported, a damaged one before the end is an error,
    # and a newer format is refused.
    trace = os.path.join(a.work, "kill.trace")
    env = dict(os.environ)
    env.update(host_env(a, VARDIMOX_RECORD_FILE=trace, VARDIMOX_RECORD_MAX_MB="100"))
    host = subprocess.Popen([a.host, "2", "0"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    # Killed once the trace holds its header and at least one whole block
    # (blocks are 64 KiB): on a loaded machine the host may take a while to
    # load the target and start calling.
    deadline = time.monotonic() + 60
    while not (os.path.exists(trace) and os.path.getsize(trace) > 2 * 65536):
        if host.poll() is not None or time.monotonic() > deadline:
            host.kill()
            fail("the host wrote no complete block within 60 s")
        time.sleep(0.05)
    host.send_signal(signal.SIGKILL)
    if host.wait() != -signal.SIGKILL:
        fail("the host was not killed")
    info = run([a.trace_tool, trace], expect=0).stdout
    if not re.search(r"[1-9]\d* records", info):
        fail("nothing read back:\n" + info)
    replay(a, trace, a.lib, 0)
    data = open(trace, "rb").read()
    header = int.from_bytes(data[12:16], "little")
    block = 24 + int.from_bytes(data[header + 4:header + 8], "little")
    cases = [
        ("torn", data[:header + block + 100], 0, r"torn tail: the last block is torn"),
        ("crc", data[:header + 40] + bytes([data[header + 40] ^ 1]) + data[header + 41:], 2,
         r"does not match its CRC \(damaged trace\)"),
        ("newer", data[:8] + (3).to_bytes(4, "little") + data[12:], 2,
         r"format version 3, newer than this reader's \(2\)"),
        # A trace of the first format (no machine in its header) still reads.
        ("version1", version1(data), 0, r"format version 1, .*\n(?:.*\n)*.*[1-9]\d* records"),
        ("foreign", b"not a trace at all", 2, r"is not a Vardimox trace"),
    ]
    for name, content, rc, pattern in cases:
        path = os.path.join(a.work, name + ".trace")
        open(path, "wb").write(content)
        p = run([a.trace_tool, path], expect=rc)
        if not re.search(pattern, p.stdout + p.stderr):
            fail("%s: %s" % (name, p.stdout + p.stderr))
        # What reads, replays: its records are complete.
        run([a.compare, "--trace", path, a.lib], expect=2 if rc == 2 else 0)


def crc32c(data):
    crc = 0xffffffff
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82f63b78 if crc & 1 else 0)
    return crc ^ 0xffffffff


def version1(data):
    """The trace as the first format wrote it: the header ends after the two
    file names (no machine, no C runtime), its CRC made again."""
    header = int.from_bytes(data[12:16], "little")
    at = 120
    for _ in range(2):
        at += 2 + int.from_bytes(data[at:at + 2], "little")
    h = bytearray(data[:at])
    h[8:12] = (1).to_bytes(4, "little")
    h[12:16] = (at + 4).to_bytes(4, "little")
    return bytes(h) + crc32c(bytes(h)).to_bytes(4, "little") + data[header:]


def case_limit(a):
    # The size limit, a trace that cannot be created and a full disk: one
    # message, and the host goes on with the target's results.
    want = plain_digest(a)
    trace = os.path.join(a.work, "limit.trace")
    cases = [
        (trace, "1", r"the trace \S+ reached its size limit of 1 MB"),
        (os.path.join(a.work, "no-such-folder", "x.trace"), "", r"cannot create the trace"),
        ("/dev/full", "", r"cannot write the trace /dev/full: No space left on device"),
    ]
    for path, mb, pattern in cases:
        env = host_env(a, VARDIMOX_RECORD_FILE=path)
        if mb:
            env["VARDIMOX_RECORD_MAX_MB"] = mb
        p = run([a.host, THREADS, CALLS], env=env, expect=0)
        lines = p.stderr.splitlines()
        if digest(p) != want or len(lines) != 1 or not re.search(pattern, lines[0]):
            fail("%s: digest %s (want %s), messages:\n%s" % (path, digest(p), want, p.stderr))
    if os.path.getsize(trace) > 1 << 20:
        fail("the trace is larger than its limit: %d bytes" % os.path.getsize(trace))
    run([a.trace_tool, trace], expect=0)


def case_refuse(a):
    # A target that cannot be used ends the host with status 70 and says why;
    # the settings file beside the recorder is read.
    rec = a.recorder_file
    cases = [
        ({"VARDIMOX_RECORD_TARGET": os.path.join(a.work, "missing.so")}, r"cannot load the target"),
        ({"VARDIMOX_RECORD_TARGET": rec}, r"is this recording library itself"),
        ({"VARDIMOX_RECORD_TARGET": ""}, r"no target: set VARDIMOX_RECORD_TARGET"),
        ({"VARDIMOX_RECORD_TARGET": a.host}, r"cannot load the target"),
        ({"VARDIMOX_RECORD_MAX_MB": "lots"}, r"is not a count of megabytes"),
    ]
    for env, pattern in cases:
        full = host_env(a, VARDIMOX_RECORD_FILE=os.path.join(a.work, "r.trace"))
        full.update(env)
        p = run([a.host, "1", "10"], env=full, expect=70)
        if not re.search(pattern, p.stderr) or "digest" in p.stdout:
            fail("%s: %s" % (env, p.stdout + p.stderr))
    # Vardimox.record.ini beside a copy of the recorder, with relative paths.
    folder = os.path.join(a.work, "ini")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    # Under the soname the host asks for.
    shutil.copy(rec, os.path.join(folder, re.sub(r"(\.so\.\d+)\..*$", r"\1", os.path.basename(rec))))
    shutil.copy(a.lib, os.path.join(folder, "target.so"))
    with open(os.path.join(folder, "Vardimox.record.ini"), "w") as f:
        f.write("# the build this host ships\ntarget = target.so\ntrace=from-ini.trace\nmax_mb=50\n")
    run([a.host, "1", "1000"], env={"LD_LIBRARY_PATH": folder}, expect=0)
    run([a.trace_tool, os.path.join(folder, "from-ini.trace")], expect=0)


CASES = {"record": case_record, "compare": case_compare, "shadow": case_shadow,
         "rounding": case_rounding, "fork": case_fork,
         "kill": case_kill, "limit": case_limit, "refuse": case_refuse}

if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("case", choices=sorted(CASES))
    for opt in ("host", "recorder", "lib", "fixture", "compare", "trace-tool", "work"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--other")
    args = ap.parse_args()
    # The recording library's file; the host finds it by its folder.
    args.recorder_file = args.recorder
    args.recorder = os.path.dirname(args.recorder)
    os.makedirs(args.work, exist_ok=True)
    CASES[args.case](args)
    print("ok: " + args.case)
