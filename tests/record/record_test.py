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


def fresh(trace):
    """Removes a trace and the numbered names beside it: the recorder never
    writes over an existing file."""
    stem = trace[:-len(".trace")] if trace.endswith(".trace") else trace
    names = [trace, stem + "-shadow.trace"]
    names += ["%s-%d.trace" % (stem, n) for n in range(1, 100)]
    names += ["%s-shadow-%d.trace" % (stem, n) for n in range(1, 100)]
    for path in names:
        if os.path.lexists(path):
            os.remove(path)


def host_env(a, **extra):
    env = {"LD_LIBRARY_PATH": a.recorder, "VARDIMOX_RECORD_TARGET": a.lib}
    env.update(extra)
    trace = env.get("VARDIMOX_RECORD_FILE", "")
    if trace.startswith(a.work):
        fresh(trace)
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


def replay(a, trace, lib, expect, opts=()):
    return run([a.compare, "--trace", trace, lib] + list(opts), expect=expect)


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
        # Another configuration of the build: the bits alone, since an
        # optimised build may raise other flags in its comparisons than a
        # debug one (clang's ValidPoints does).
        replay(a, trace, a.other, 0, ["--ignore-flags"])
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
                     r"\(IntersectCircleLine (\d+)\)(?:; (\d+) calls not compared)?; trace (\S+), "
                     r"differences in (\S+)\n", p.stderr)
    if not m or m.group(2) != m.group(3) or m.group(2) == "0" or m.group(5) != trace:
        fail("the summary line:\n" + p.stderr)
    # Every call of the host's trace compared, or counted as not compared
    # (a full queue: the host never waits for the candidate); the
    # candidate's differences, with both outputs, in the helper's trace.
    info = trace_info(a, trace)
    if int(m.group(1)) + int(m.group(4) or 0) != records_of(info):
        fail("%s compared and %s not, of %d calls" % (m.group(1), m.group(4), records_of(info)))
    diff_trace = m.group(6)
    shadow = [json.loads(l) for l in run([a.trace_tool, diff_trace, "--dump"],
                                         expect=0).stdout.splitlines() if '"shadow"' in l]
    if len(shadow) != int(m.group(2)) or {r["entry_point"] for r in shadow} != {"IntersectCircleLine"}:
        fail("%d shadow records for %s differences" % (len(shadow), m.group(2)))
    if shadow[0]["outputs"] == shadow[0]["shadow"]:
        fail("a shadow record with equal outputs: %s" % shadow[0])
    # The candidate beside itself: no difference at all.
    p = run([a.host, THREADS, "3000"], env=host_env(a, VARDIMOX_SHADOW=a.lib,
            VARDIMOX_RECORD_FILE=trace), expect=0)
    if not re.search(r": \d+ calls, 0 differences; (\d+ calls not compared; )?trace", p.stderr):
        fail(p.stderr)
    # Candidates that crash, hang or exit, and one whose start-up turns on
    # flush-to-zero: the host gets its results and its exit status, the
    # summary says what became of the candidate, and the host's trace ends
    # with it.
    want = plain_digest(a, calls="100000")
    for fixture, pattern, in_trace in (
            (a.crash, r"the candidate crashed \(signal 11\)", r"candidate crashed \(signal 11\)"),
            (a.hang, r"the candidate hung and was ended", r"candidate hung and was ended"),
            (a.ftz, r": \d+ calls, 0 differences; (\d+ calls not compared; )?trace",
             r"end: complete")):
        # Enough calls that the candidate's 5000th IntersectCircles (crash)
        # and 3000th IntersectCircleLine (hang) are among those compared.
        p = run([a.host, THREADS, "100000"], env=host_env(a, VARDIMOX_SHADOW=fixture,
                VARDIMOX_RECORD_FILE=trace), expect=0, timeout=60)
        if digest(p) != want or not re.search(pattern, p.stderr):
            fail("%s: %s%s" % (os.path.basename(fixture), p.stdout, p.stderr))
        info = trace_info(a, trace)
        if "end: complete" not in info or not re.search(in_trace, info):
            fail("%s: the host's trace does not say it:\n%s" % (os.path.basename(fixture), info))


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
        ("torn", data[:header + block + 100], 0,
         r"end: incomplete \(no end record\): 1 block read; the last block is torn"),
        ("crc", data[:header + 40] + bytes([data[header + 40] ^ 1]) + data[header + 41:], 2,
         r"does not match its CRC \(damaged trace\)"),
        ("newer", data[:8] + (4).to_bytes(4, "little") + data[12:], 2,
         r"format version 4, newer than this reader's \(3\)"),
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
    # Its records' lengths are u16: the byte of exception flags is zero.
    out = bytes(h) + crc32c(bytes(h)).to_bytes(4, "little")
    at = header
    # Its first blocks are enough to read.
    for _ in range(4):
        if at + 24 > len(data) or data[at:at + 4] != b"VXBK":
            break
        length = int.from_bytes(data[at + 4:at + 8], "little")
        payload = bytearray(data[at + 24:at + 24 + length])
        if len(payload) < length:
            break
        r = 0
        while r < length:
            payload[r + 3] = 0
            r += payload[r + 2]
        out += block(0x4b425856, int.from_bytes(data[at + 12:at + 16], "little"), bytes(payload),
                     thread=int.from_bytes(data[at + 8:at + 12], "little"),
                     env=data[at + 16:at + 20])
        at += 24 + length
    return out


def case_limit(a):
    # The size limit and a trace that cannot be created: one message, and
    # the host goes on with the target's results (a write error: "files").
    want = plain_digest(a)
    trace = os.path.join(a.work, "limit.trace")
    cases = [
        (trace, "1", r"the trace \S+ reached its size limit of 1 MB"),
        (os.path.join(a.work, "no-such-folder", "x.trace"), "", r"cannot create the trace"),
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


def trace_info(a, trace, expect=0):
    return run([a.trace_tool, trace], expect=expect).stdout


def records_of(info):
    return int(re.search(r"(\d+) records in", info).group(1))


def not_recorded(info):
    m = re.search(r"not recorded: (\d+) calls", info)
    return int(m.group(1)) if m else None


def hostile(a, args, trace, expect=0, env=None, host=None, timeout=120):
    """Runs a hostile host recording to TRACE; its exit status must be
    EXPECT. Gives back the process and the calls it says it made."""
    full = host_env(a, VARDIMOX_RECORD_FILE=trace)
    full.update(env or {})
    p = run([host or a.hostile] + args, env=full, expect=expect, timeout=timeout)
    m = re.search(r"calls (\d+)", p.stdout)
    return p, int(m.group(1)) if m else None


def accounted(a, trace, calls, what):
    """The trace is complete and holds or counts every call the host made."""
    info = trace_info(a, trace)
    if "end: complete" not in info or records_of(info) + not_recorded(info) != calls:
        fail("%s: %d calls made, the trace says:\n%s" % (what, calls, info))
    return info


def case_files(a):
    # The trace is a new regular file or nothing: an existing file, a planted
    # link, a FIFO and the target itself are never written; a second host
    # given the same name writes a trace of its own.
    victim = os.path.join(a.work, "victim")
    trace = os.path.join(a.work, "taken.trace")
    numbered = os.path.join(a.work, "taken-1.trace")
    setups = [
        ("file", lambda: open(trace, "w").write("the host's own data\n")),
        ("symlink", lambda: (open(victim, "w").write("the host's own data\n"),
                             os.symlink(victim, trace))),
    ]
    for name, setup in setups:
        fresh(trace)
        if os.path.exists(victim):
            os.remove(victim)
        setup()
        full = {"LD_LIBRARY_PATH": a.recorder, "VARDIMOX_RECORD_TARGET": a.lib,
                "VARDIMOX_RECORD_FILE": trace}
        p = run([a.hostile, "fork", "1000"], env=full, expect=0, timeout=60)
        if not re.fullmatch(r"vardimox-record: the trace \S+ exists and is left as it is; "
                            r"recording to \S+taken-1\.trace\n", p.stderr):
            fail("%s: %s" % (name, p.stderr))
        kept = victim if name == "symlink" else trace
        if open(kept).read() != "the host's own data\n":
            fail("%s: the existing file was written" % name)
        accounted(a, numbered, 2000, name)
    # A FIFO with no reader (the host would wait for one before main): not a
    # trace at all.
    fresh(trace)
    os.mkfifo(trace)
    p = run([a.hostile, "fork", "100"], env={"LD_LIBRARY_PATH": a.recorder,
            "VARDIMOX_RECORD_TARGET": a.lib, "VARDIMOX_RECORD_FILE": trace}, expect=0, timeout=30)
    os.remove(trace)
    if "is not a regular file: it is never written" not in p.stderr or os.path.exists(numbered):
        fail("fifo: %s" % p.stderr)
    # The target's own file, by environment and by the settings file: the
    # library the host runs on is never touched.
    size = os.path.getsize(a.lib)
    p, _ = hostile(a, ["fork", "100"], a.lib)
    if "names a module this process has loaded" not in p.stderr or os.path.getsize(a.lib) != size:
        fail("the target as the trace: %s" % p.stderr)
    # A daemon that closes every descriptor and opens its own file, and a
    # file size limit: the host's file keeps its own bytes, the host lives,
    # the recording stops with one message.
    # The descriptor is kept above 1023 where the limit allows (the trace is
    # then whole); under a limit of 1024 the host closes it.
    own = os.path.join(a.work, "own.txt")
    for limit in (None, 1024):
        trace = os.path.join(a.work, "daemon.trace")
        args = ["closefds", own, "20000"]
        if limit:
            args = ["-c", "ulimit -n %d && exec \"$0\" \"$@\"" % limit, a.hostile] + args
        p, calls = hostile(a, args, trace, host="/bin/sh" if limit else None)
        if open(own, "rb").read() != b"the host's own file\n":
            fail("closefds: the host's file holds %r" % open(own, "rb").read()[:80])
        if limit and not re.fullmatch(
                r"vardimox-record: cannot write the trace \S+: its descriptor no longer refers "
                r"to it \(the host closed or reused it\); recording stopped.*\n", p.stderr):
            fail("closefds under a limit of %d: %s" % (limit, p.stderr))
        if not limit and (p.stderr or accounted(a, trace, calls, "closefds") is None):
            fail("closefds: %s" % p.stderr)
    p, _ = hostile(a, ["fsize", "100000"], os.path.join(a.work, "fsize.trace"))
    if not re.fullmatch(r"vardimox-record: cannot write the trace \S+: File too large; "
                        r"recording stopped.*\n", p.stderr):
        fail("fsize: %s" % p.stderr)
    # Two hosts at once on one name: two complete traces.
    trace = os.path.join(a.work, "shared.trace")
    fresh(trace)
    env = dict(os.environ)
    env.update({"LD_LIBRARY_PATH": a.recorder, "VARDIMOX_RECORD_TARGET": a.lib,
                "VARDIMOX_RECORD_FILE": trace})
    hosts = [subprocess.Popen([a.hostile, "fork", "20000"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE) for _ in range(2)]
    for h in hosts:
        h.communicate(timeout=120)
        if h.returncode != 0:
            fail("a host of two ended with %d" % h.returncode)
    for path in (trace, os.path.join(a.work, "shared-1.trace")):
        accounted(a, path, 40000, "two hosts")


def case_life(a):
    # What a host does with its threads and its process: the host lives, and
    # every call it makes is in the trace or counted at its end.
    work = a.work
    # A thread with a 16 KiB stack loads the recorder.
    p, _ = hostile(a, ["smallstack", a.recorder_file, "0"], os.path.join(work, "stack.trace"),
                   host=a.loader)
    accounted(a, os.path.join(work, "stack.trace"), 100, "smallstack")
    # Unloaded while a thread that called it still runs, then loaded again
    # by its soname: the second load records again, into a trace of its own.
    trace = os.path.join(work, "unload.trace")
    env = {"LD_LIBRARY_PATH": a.recorder}
    p, calls = hostile(a, ["dlclose", a.recorder_file, "5000"], trace, env=env, host=a.loader)
    first = accounted(a, trace, 5001, "before the unload")
    second = trace_info(a, os.path.join(work, "unload-1.trace"))
    if records_of(second) != 5000:
        fail("after the unload and a second load:\n" + second)
    # A child forked without exec: the parent's buffered records are not
    # written twice, the child is counted.
    trace = os.path.join(work, "forked.trace")
    p, calls = hostile(a, ["fork", "3000"], trace)
    info = accounted(a, trace, calls, "fork")
    if "children forked without exec: 1" not in info or "child status 0" not in p.stdout:
        fail("fork: %s\n%s" % (p.stdout, info))
    # Calls from a signal handler during a recorded call, and from a key
    # destructor that runs after the recorder's: counted.
    trace = os.path.join(work, "signal.trace")
    p, calls = hostile(a, ["signal", "300000"], trace)
    info = accounted(a, trace, calls, "signal")
    if not re.search(r"[1-9]\d* made in a signal handler", info):
        fail("no call in a signal handler was counted:\n" + info)
    trace = os.path.join(work, "keydtor.trace")
    p, calls = hostile(a, ["keydtor", "0"], trace)
    info = accounted(a, trace, calls, "keydtor")
    if "100 made by a thread after the recorder's thread-exit work" not in info:
        fail("keydtor:\n" + info)
    out = replay(a, trace, a.lib, 0).stdout
    if "not recorded: 100 calls" not in out:
        fail("the replay does not say what was not recorded:\n" + out)


def case_settings(a):
    # Vardimox.record.ini read whole, with a BOM, unknown keys named; a NUL, a
    # file over 1 MiB and a value too long for a path refused with one message.
    folder = os.path.join(a.work, "ini")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    rec = os.path.join(folder, re.sub(r"(\.so\.\d+)\..*$", r"\1", os.path.basename(a.recorder_file)))
    shutil.copy(a.recorder_file, rec)
    shutil.copy(a.lib, os.path.join(folder, "target.so"))
    ini = os.path.join(folder, "Vardimox.record.ini")
    trace = os.path.join(folder, "t.trace")
    pad = "# " + "x" * 70 + "\n"
    cases = [
        ("bom", b"\xef\xbb\xbftarget=target.so\ntrace=t.trace\n", 0, r"^$"),
        ("far", (pad * 400 + "target = target.so\ntrace=t.trace\n").encode(), 0, r"^$"),
        ("unknown", b"target=target.so\ntrace=t.trace\ntrgt=x\nmax-mb=3\n", 0,
         r"^vardimox-record: \S+: unknown settings trgt, max-mb ignored \(known: target, trace, "
         r"shadow, max_mb\)\n$"),
        ("nul", b"target=target.so\n\0trace=t.trace\n", 70,
         r"holds a NUL byte at offset 17: it is not a text file of settings"),
        ("big", (pad * 15000).encode() + b"target=target.so\n", 70, r"is larger than 1 MiB"),
        ("long", ("target=" + "d/" * 3000 + "target.so\n").encode(), 70,
         r"the value of target= in Vardimox.record.ini is \d+ bytes long, more than the 4095"),
    ]
    for name, content, status, pattern in cases:
        open(ini, "wb").write(content)
        fresh(trace)
        p = run([a.host, "1", "1000"], env={"LD_LIBRARY_PATH": folder}, expect=status)
        if not re.search(pattern, p.stderr):
            fail("%s: %s" % (name, p.stderr))
        if status == 0:
            trace_info(a, trace)
    # An environment value longer than a path may be: refused, not cut.
    p = run([a.host, "1", "10"], env=host_env(a, VARDIMOX_RECORD_FILE="out-" + "x" * 100000),
            expect=70)
    if "VARDIMOX_RECORD_FILE is 100004 bytes long" not in p.stderr or \
       os.path.exists("out-"):
        fail("a long trace path: " + p.stderr)


def write_trace(path, blocks, flags=None, end=True):
    """A trace of the recorder's format made by hand from a real one's
    header: BLOCKS are (records, payload) pairs; FLAGS replaces the header's
    flags; the end record follows when END."""
    header = bytearray(REAL_HEADER)
    if flags is not None:
        header[16:20] = flags.to_bytes(4, "little")
        header[-4:] = crc32c(bytes(header[:-4])).to_bytes(4, "little")
    out = bytes(header)
    total = 0
    for count, payload in blocks:
        out += block(0x4b425856, count, payload)
        total += count
    if end:
        counts = [len(blocks), total, 0, 0, 0, 0, 0, 0, 0, 0]
        out += block(0x4e455856, 0, b"".join(c.to_bytes(8, "little") for c in counts), thread=0)
    open(path, "wb").write(out)


def block(magic, count, payload, thread=1, env=bytes(4)):
    head = (magic.to_bytes(4, "little") + len(payload).to_bytes(4, "little") +
            thread.to_bytes(4, "little") + count.to_bytes(4, "little") + env)
    return head + crc32c(head + payload).to_bytes(4, "little") + payload


REAL_HEADER = b""


def case_reader(a):
    # The reader trusts nothing: a FIFO, counts that do not fit, records
    # the header does not announce, a trace without its end, a damaged length.
    global REAL_HEADER
    trace = os.path.join(a.work, "real.trace")
    p = run([a.host, "2", "20000"], env=host_env(a, VARDIMOX_RECORD_FILE=trace), expect=0)
    data = open(trace, "rb").read()
    header = int.from_bytes(data[12:16], "little")
    REAL_HEADER = data[:header]
    blocks = []
    at = header
    while at < len(data):
        blocks.append(at)
        at += 24 + int.from_bytes(data[at + 4:at + 8], "little")
    if len(blocks) < 4:
        fail("too few blocks in the real trace")
    end = blocks[-1]
    fifo = os.path.join(a.work, "fifo.trace")
    if os.path.lexists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    # One ValidPoints record (length 56) with its exception flags byte.
    valid = bytes([10, 0, 56, 0]) + bytes(52)
    shadow = bytes([10, 8, 64, 0]) + bytes(60)
    cases = [
        ("fifo", None, 2, r"is not a regular file"),
        ("empty-block", [(1000000000, b"")], 2, r"claims 1000000000 records in 0 bytes"),
        ("count", [(5, valid)], 2, r"claims 5 records in 56 bytes"),
        ("shadow", [(1, shadow)], 2, r"a shadow difference in a trace whose header announces no"),
        ("boundary", data[:end], 0, r"end: incomplete \(no end record\): %d blocks read" %
         (len(blocks) - 1)),
        # One bit of a length field: the block now runs past the end of the
        # file, which a torn write cannot leave with whole blocks after it.
        ("length", data[:blocks[-3] + 6] + bytes([data[blocks[-3] + 6] ^ 0x08]) +
         data[blocks[-3] + 7:], 2, r"damaged length field"),
        ("end-count", None, 2, r"the end record counts"),
    ]
    for name, content, status, pattern in cases:
        path = fifo if name == "fifo" else os.path.join(a.work, name + ".trace")
        if isinstance(content, list):
            write_trace(path, content)
        elif isinstance(content, bytes):
            open(path, "wb").write(content)
        elif name == "end-count":
            # The end record of another trace: its counts are not this one's.
            open(path, "wb").write(data[:blocks[2]] + data[end:])
        p = run([a.trace_tool, path], expect=status, timeout=30)
        if not re.search(pattern, p.stdout + p.stderr):
            fail("%s: %s" % (name, p.stdout + p.stderr))
        p = run([a.compare, "--trace", path, a.lib], expect=status, timeout=60)
        if name == "boundary" and not re.search(r"result: the same bits .*; trace incomplete \(no "
                                                r"end record\): %d blocks read" % (len(blocks) - 1),
                                                p.stdout):
            fail("the replay's verdict does not say the trace is incomplete:\n" + p.stdout)


def case_fp(a):
    # The sticky flags: each record holds its call's own, the host sees its
    # own with the call's added. A flush-to-zero candidate in shadow changes
    # nothing the host computes.
    trace = os.path.join(a.work, "flags.trace")
    plain = run([a.hostile, "fpflags", "0"], env={}, expect=0).stdout
    p, _ = hostile(a, ["fpflags", "0"], trace)
    if p.stdout != plain or "underflow" not in plain:
        fail("the host's flags changed under the recorder: %s / %s" % (plain, p.stdout))
    dump = [json.loads(l) for l in run([a.trace_tool, trace, "--dump"], expect=0).stdout.splitlines()]
    flags = [r["fp_flags"] for r in dump]
    if flags[0] != "none" or flags[1] != "inexact":
        fail("the records' flags: %s" % flags)
    if "exception flags raised" not in trace_info(a, trace):
        fail("vardimox-trace shows no flags")
    # The host's whole state (MXCSR with its own sticky flags, the x87
    # control word and flags) after each kind of call, in three states of
    # its own: what the library alone leaves, recorded and with a
    # flush-to-zero candidate in shadow.
    want = run([a.hostile, "fpstate", "0"], env={}, expect=0).stdout
    for name, env in (("state", {}), ("state-shadow", {"VARDIMOX_SHADOW": a.ftz})):
        p, _ = hostile(a, ["fpstate", "0"], os.path.join(a.work, name + ".trace"), env=env)
        if p.stdout != want:
            fail("%s: the host's floating-point state changed under the recorder:\n%s\n%s" %
                 (name, want, p.stdout))
    want = run([a.hostile, "denormal", "1000"], env={}, expect=0).stdout
    p, _ = hostile(a, ["denormal", "1000"], os.path.join(a.work, "ftz.trace"),
                   env={"VARDIMOX_SHADOW": a.ftz})
    if p.stdout != want or want.endswith("0x0p+0\n"):
        fail("a flush-to-zero candidate reached the host: %s / %s" % (want, p.stdout))


CASES = {"record": case_record, "compare": case_compare, "shadow": case_shadow,
         "rounding": case_rounding, "fork": case_fork,
         "kill": case_kill, "limit": case_limit, "refuse": case_refuse,
         "files": case_files, "life": case_life, "settings": case_settings,
         "reader": case_reader, "fp": case_fp}

if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("case", choices=sorted(CASES))
    for opt in ("host", "recorder", "lib", "fixture", "compare", "trace-tool", "work", "hostile",
                "loader", "ftz", "crash", "hang"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--other")
    args = ap.parse_args()
    # The recording library's file; the host finds it by its folder.
    args.recorder_file = args.recorder
    args.recorder = os.path.dirname(args.recorder)
    os.makedirs(args.work, exist_ok=True)
    CASES[args.case](args)
    print("ok: " + args.case)
