#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
#
# The Windows recording library under Wine, as a host team uses it:
#   windows_test.py --wine W --host H --recorder R --helper S --dll D --compare C
#                   --readobj O --work DIR [--linux-lib L --linux-compare LC]
#                   [--crash F --hang F --ftz F] [--batch B --batch-fixture BF]
# The host H (linked against the DLL) is copied into a folder of its own with
# the recording library R and its shadow helper S beside it, which it then
# loads in the DLL's place; R forwards to the real DLL D. The fault fixtures
# F are shadow candidates that crash, hang or turn on flush-to-zero. The trace replays on D under Wine, and on the
# Linux library L with the Linux tool LC; through the batch DLL B (the same
# bits) and through its fixture BF (slot 0's y of two-crossing lines moved:
# IntersectCircleLine differs).
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
import vxtest  # noqa: E402  (tests/harness: the one way the tests run a program)


fail = vxtest.fail


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(cmd, env=None, expect=0):
    return vxtest.run(cmd, env=env, expect=expect, timeout=600)


def digest(p):
    m = re.search(r"digest (0x[0-9a-f]{16})", p.stdout)
    if not m:
        fail("no digest:\n" + p.stdout + p.stderr)
    return m.group(1)


def main():
    ap = argparse.ArgumentParser()
    for opt in ("wine", "host", "unload-host", "recorder", "helper", "dll", "compare", "readobj",
                "work"):
        ap.add_argument("--" + opt, required=True)
    ap.add_argument("--linux-lib")
    ap.add_argument("--linux-compare")
    ap.add_argument("--linux-recorder")
    ap.add_argument("--linux-host")
    for opt in ("crash", "hang", "ftz", "batch", "batch-fixture"):
        ap.add_argument("--" + opt)
    a = ap.parse_args()

    # Built like the library: the same fourteen exports, kernel32 alone.
    exports = run([a.readobj, "--coff-exports", a.recorder]).stdout
    names = sorted(re.findall(r"Name: (\S+)", exports))
    dll_names = sorted(re.findall(r"Name: (\S+)", run([a.readobj, "--coff-exports", a.dll]).stdout))
    if names != dll_names or len(names) != 14:
        fail("the recorder exports %s, the DLL %s" % (names, dll_names))
    imports = re.findall(r"Name: (\S+\.dll)", run([a.readobj, "--coff-imports", a.recorder]).stdout,
                         re.IGNORECASE)
    if [i.lower() for i in imports] != ["kernel32.dll"]:
        fail("the recorder imports %s" % imports)

    app = os.path.join(a.work, "app")
    shutil.rmtree(app, ignore_errors=True)
    os.makedirs(app)
    shutil.copy(a.host, app)
    shutil.copy(a.recorder, app)
    if [i.lower() for i in re.findall(r"Name: (\S+\.dll)", run([a.readobj, "--coff-imports",
                                                                a.helper]).stdout)] != ["kernel32.dll"]:
        fail("the shadow's helper imports more than kernel32")
    shutil.copy(a.helper, app)
    host = os.path.join(app, os.path.basename(a.host))
    trace = os.path.join(a.work, "windows.trace")

    for path in os.listdir(a.work):
        if path.endswith(".trace") or ".trace." in path:
            os.remove(os.path.join(a.work, path))
    want = digest(run([a.wine, a.host]))
    p = run([a.wine, host], env={"VARDIMOX_RECORD_TARGET": win(a.dll),
                                 "VARDIMOX_RECORD_FILE": win(trace)})
    if digest(p) != want:
        fail("the host got other results through the recorder:\n" + p.stdout + p.stderr)
    # Shadow: the DLL beside itself differs nowhere.
    p = run([a.wine, host], env={"VARDIMOX_RECORD_TARGET": win(a.dll),
                                 "VARDIMOX_SHADOW": win(a.dll),
                                 "VARDIMOX_RECORD_FILE": win(trace + ".shadow")})
    if digest(p) != want or not re.search(r": \d+ calls, 0 differences; (\d+ calls not "
                                          r"compared; )?trace", p.stderr):
        fail("shadow of the DLL beside itself:\n" + p.stdout + p.stderr)
    long_runs(a, host)
    fp_state(a, host)
    if a.crash:
        shadow_faults(a, host, os.path.join(app, os.path.basename(a.helper)))
    # A missing target ends the host with status 70 and a message.
    p = run([a.wine, host], env={"VARDIMOX_RECORD_TARGET": win(os.path.join(a.work, "none.dll"))},
            expect=70)
    if "cannot load the target" not in p.stderr or "digest" in p.stdout:
        fail("a missing target:\n" + p.stdout + p.stderr)
    # A target that is no DLL: the system's text names it ("%1" filled in).
    p = run([a.wine, host], env={"VARDIMOX_RECORD_TARGET": win(os.path.abspath(__file__))},
            expect=70)
    if not re.search(r"cannot load the target [^\n]*windows_test\.py: [^\n%]*windows_test\.py",
                     p.stderr):
        fail("a target that is not a DLL:\n" + p.stdout + p.stderr)

    hostile(a, host, want)
    unloading(a, app)

    out = run([a.wine, a.compare, "--trace", win(trace), win(a.dll)]).stdout
    if "result: the same bits" not in out or not re.search(r"from 4 threads|recorded calls", out):
        fail(out)
    print(out)
    if a.batch:
        batch_replays(a, trace)

    # The same trace on Linux: byte order and layout are the format's, so
    # every call replays. Only the crossings of IntersectCircles whose
    # centres differ in both coordinates go through the C library's atan
    # and cos, whose last bits may differ between C libraries: the header
    # says the recording ran on Windows, so those are the C runtime's share,
    # not differences (exit 0), and by no more than 1e-12 relative; every
    # other call has the same bits, as a Linux trace of this workload has on
    # Linux (tests/replay). --strict-runtime makes the share a failure. The
    # bits alone (--ignore-flags): the Linux library is g++'s, whose
    # comparisons with a NaN raise invalid, the DLL clang++'s, whose do not.
    if a.linux_lib:
        p = run([a.linux_compare, "--trace", trace, a.linux_lib, "--json", "--ignore-flags"],
                expect=0)
        js = json.loads(p.stdout)
        share = {e["name"]: e["c_runtime"] for e in js["entry_points"] if e["c_runtime"]}
        bad = [e["name"] for e in js["entry_points"] if e["different"]]
        if bad or js["records"] < 100000 or set(share) - {"IntersectCircles"} or \
           "windows" not in (js["c_runtime"] or ""):
            fail("replayed on Linux: %d records, differences in %s, C runtime %s (%s)" %
                 (js["records"], bad, share, js["c_runtime"]))
        for e in js["entry_points"]:
            if e["c_runtime"] and not 0 < e["c_runtime_largest_relative"] <= 1e-12:
                fail("the C runtime's share beyond 1e-12: %s" % e)
        n = share.get("IntersectCircles", 0)
        strict = run([a.linux_compare, "--trace", trace, a.linux_lib, "--json",
                      "--strict-runtime", "--ignore-flags", "--show", "1000"],
                     expect=1 if n else 0)
        for d in json.loads(strict.stdout)["differences"]:
            ra, rb = d["a"], d["b"]
            if d["verdict"] != "c-runtime" or ra.get("result") != rb.get("result"):
                fail("another result on Linux: %s" % d)
            for k, va in ra["records"].items():
                x = struct_double(va)
                y = struct_double(rb["records"][k])
                if x != y and abs(x - y) > 1e-12 * max(abs(x), abs(y)):
                    fail("%s differs by more than 1e-12: %s" % (k, d))
        print("replayed on Linux: %d records; the C runtime's share %d IntersectCircles calls, "
              "no other difference" % (js["records"], n))

        # One workload recorded on both platforms (the Linux host runs the
        # Windows host's threads, seeds and calls): the Linux trace replayed
        # on the DLL under Wine is classified as the Wine trace is on Linux,
        # the same crossings in the C runtime's share and nothing else, when
        # it runs in the Windows host's x87 control word (--ignore-fp-state:
        # the worker's default, 0x027f). In the Linux host's own, 0x037f,
        # the DLL's C runtime computes some crossings otherwise: still that
        # share, never a difference.
        if a.linux_recorder and a.linux_host:
            ltrace = os.path.join(a.work, "linux.trace")
            run([a.linux_host, "4", "20000", "1"],
                env={"LD_LIBRARY_PATH": os.path.dirname(a.linux_recorder),
                     "VARDIMOX_RECORD_TARGET": a.linux_lib, "VARDIMOX_RECORD_FILE": ltrace})
            def inputs(out):
                return sorted(json.dumps(d["inputs"], sort_keys=True)
                              for d in json.loads(out)["differences"])
            wine_side = {}
            for opts in ([], ["--ignore-fp-state"]):
                p = run([a.wine, a.compare, "--trace", win(ltrace), win(a.dll), "--json",
                         "--strict-runtime", "--ignore-flags", "--show", "1000"] + opts,
                        expect=None)
                js = json.loads(p.stdout)
                # --strict-runtime counts the share in "different" and says
                # how many of them it was.
                bad = [e["name"] for e in js["entry_points"]
                       if e["different"] != e["c_runtime_counted_different"] or
                       (e["c_runtime_counted_different"] and e["name"] != "IntersectCircles")]
                if p.returncode not in (0, 1) or bad or "linux" not in (js["c_runtime"] or ""):
                    fail("the Linux trace under Wine %s: exit %d, differences in %s\n%s" %
                         (opts, p.returncode, bad, p.stdout[:2000]))
                wine_side[bool(opts)] = p.stdout
            if inputs(wine_side[True]) != inputs(strict.stdout):
                fail("the Linux trace under Wine (x87 0x027f) and the Wine trace on Linux set "
                     "other crossings apart:\n%s\n%s" % (inputs(wine_side[True]),
                                                         inputs(strict.stdout)))
            print("the Linux trace under Wine: the C runtime's share %d IntersectCircles calls in "
                  "its recorded x87 control word 0x037f, %d in 0x027f (the same crossings as the "
                  "Wine trace on Linux)" % (len(inputs(wine_side[False])),
                                            len(inputs(wine_side[True]))))


def batch_replays(a, trace):
    """The trace through a batch DLL: its circle routines' records as array
    calls. The fixture loads the batch DLL by name, from the search path."""
    arrays = r"B: a batch library, kernels \w+: [1-9]\d* records as elements of array calls"
    out = run([a.wine, a.compare, "--trace", win(trace), "--batch-b", win(a.batch)]).stdout
    if "result: the same bits" not in out or not re.search(arrays, out):
        fail("the trace through the batch DLL:\n" + out)
    out = run([a.wine, a.compare, "--trace", win(trace), "--batch-b", win(a.batch_fixture),
               "--show", "1"], env={"WINEPATH": win(os.path.dirname(a.batch))}, expect=1).stdout
    out = out.replace("\r", "")
    differing = re.findall(r"^(\S.*?) +\d+ +\d+ +\d+ +\d+ +([1-9]\d*)$", out, re.M)
    if [row[0] for row in differing] != ["IntersectCircleLine", "all"] or not re.search(arrays, out):
        fail("the trace through the batch fixture:\n" + out)
    print("batch replays: the same bits through %s, IntersectCircleLine differs through %s" % (
        os.path.basename(a.batch), os.path.basename(a.batch_fixture)))


def long_runs(a, host):
    """Long runs, recorded and plain, give the host the same bits: past
    hundreds of block boundaries on one thread and on four, and past the
    first signalling NaNs among the work's random doubles (on one thread the
    first reaches a CFloatPoint(double, double) at 74,398 calls), which a
    copy through the x87 unit would make quiet."""
    trace = os.path.join(a.work, "long.trace")
    for threads in ("1", "4"):
        args = ["200000", "0", threads]
        want = digest(run([a.wine, a.host] + args))
        if os.path.exists(trace):
            os.remove(trace)
        p = run([a.wine, host] + args, env={"VARDIMOX_RECORD_TARGET": win(a.dll),
                           "VARDIMOX_RECORD_FILE": win(trace)})
        os.remove(trace)
        if digest(p) != want:
            fail("200000 calls on %s threads: other results through the recorder:\n%s" %
                 (threads, p.stdout + p.stderr))


def fp_state(a, host):
    """The host's whole floating-point state after each kind of call, in
    states of its own (MXCSR with its own sticky flags, the x87 control word
    and flags): what the DLL alone leaves it, recorded, and with a shadow
    candidate beside it (the DLL itself, and one that turns on
    flush-to-zero at load)."""
    want = run([a.wine, a.host, "fpstate"]).stdout
    if want.count("host MXCSR") != 3:
        fail("the host printed no states:\n" + want)
    trace = os.path.join(a.work, "fpstate.trace")
    for shadow in [None, a.dll] + ([a.ftz] if a.ftz else []):
        if os.path.exists(trace):
            os.remove(trace)
        env = {"VARDIMOX_RECORD_TARGET": win(a.dll), "VARDIMOX_RECORD_FILE": win(trace)}
        if shadow:
            env["VARDIMOX_SHADOW"] = win(shadow)
        p = run([a.wine, host, "fpstate"], env=env)
        if p.stdout != want:
            fail("shadow %s: the host's floating-point state changed under the recorder:\n%s\n%s"
                 % (shadow, want, p.stdout))


def hostile(a, host, want):
    """The Windows forms of the hostile settings: the trace is created new
    (CREATE_NEW), never over the DLL, never blocking on a named pipe; the
    settings file may start with a byte-order mark. The host always gets its
    results."""
    env = {"VARDIMOX_RECORD_TARGET": win(a.dll)}
    taken = os.path.join(a.work, "taken.trace")
    open(taken, "w").write("the host's own data\n")
    size = os.path.getsize(a.dll)
    cases = [
        (win(taken), r"^vardimox-record: the trace \S+ exists and is left as it is; recording "
         r"to \S+taken-1\.trace\r?\n$"),
        (win(a.dll), r"names a module this process has loaded: it is never written"),
        ("\\\\.\\pipe\\vardimox-no-reader", r"is not a regular file: it is never written"),
        ("NUL", r"cannot create the trace NUL: not a regular file"),
    ]
    for path, pattern in cases:
        env["VARDIMOX_RECORD_FILE"] = path
        p = run([a.wine, host], env=env)
        if digest(p) != want or not re.search(pattern, p.stderr):
            fail("trace %s: %s" % (path, p.stdout + p.stderr))
    if open(taken).read() != "the host's own data\n" or os.path.getsize(a.dll) != size:
        fail("an existing file was written")
    info = run([a.wine, a.compare, "--trace-info", win(os.path.join(a.work, "taken-1.trace"))]).stdout
    if "end: complete" not in info or "not recorded: 0 calls" not in info:
        fail("the numbered trace:\n" + info)
    # The settings file beside the recorder, with a byte-order mark and an
    # unknown key.
    app = os.path.dirname(host)
    ini = os.path.join(app, "Vardimox.record.ini")
    with open(ini, "wb") as f:
        f.write(b"\xef\xbb\xbftarget=" + win(a.dll).encode() + b"\r\ntrace=ini.trace\r\n"
                b"colour=blue\r\n")
    p = run([a.wine, host])
    os.remove(ini)
    if digest(p) != want or "unknown setting colour ignored" not in p.stderr or \
       not os.path.exists(os.path.join(app, "ini.trace")):
        fail("the settings file: " + p.stdout + p.stderr)


def helpers_running(helper):
    """The processes (under Wine: Linux processes) running HELPER."""
    name = win(helper).lower()
    found = []
    for pid in os.listdir("/proc") if os.path.isdir("/proc") else []:
        try:
            cmd = open("/proc/%s/cmdline" % pid, "rb").read().decode(errors="replace")
        except OSError:
            continue
        if pid.isdigit() and name in cmd.lower():
            found.append(pid)
    return found


def shadow_faults(a, host, helper):
    """Shadow candidates that crash, hang or turn on flush-to-zero at load
    run in the helper process: the host gets its results, its output and its
    exit status as without them, the summary names the candidate's fault,
    the host's trace ends with it, and no helper is left running."""
    # The host waits a second after its first call, so that the helper,
    # started then, compares enough calls to reach the fixtures' faults
    # (the 5000th IntersectCircles, the 3000th IntersectCircleLine). What it
    # gets is what it gets recorded without a shadow.
    trace = os.path.join(a.work, "fault.trace")
    args = [a.wine, host, "100000", "1000"]
    want = run(args, env={"VARDIMOX_RECORD_TARGET": win(a.dll),
                          "VARDIMOX_RECORD_FILE": win(trace)}).stdout
    os.remove(trace)
    for fixture, pattern, in_trace in (
            (a.crash, r"the candidate crashed \(exception 0xc0000005\)",
             r"candidate crashed \(exception 0xc0000005\)"),
            (a.hang, r"the candidate hung and was ended", r"candidate hung and was ended"),
            (a.ftz, r": [1-9]\d* calls, 0 differences; (\d+ calls not compared; )?trace",
             r"end: complete")):
        for path in (trace, os.path.join(a.work, "fault-shadow.trace")):
            if os.path.exists(path):
                os.remove(path)
        p = run(args, env={
            "VARDIMOX_RECORD_TARGET": win(a.dll), "VARDIMOX_SHADOW": win(fixture),
            "VARDIMOX_RECORD_FILE": win(trace)})
        name = os.path.basename(fixture)
        if p.stdout != want or not re.search(pattern, p.stderr):
            fail("%s: %s%s" % (name, p.stdout, p.stderr))
        info = run([a.wine, a.compare, "--trace-info", win(trace)]).stdout
        if "end: complete" not in info or not re.search(in_trace, info):
            fail("%s: the host's trace does not say it:\n%s" % (name, info))
        left = helpers_running(helper)
        if left:
            fail("%s: the helper outlived the host (processes %s)" % (name, left))
    # A host killed while its helper waits for calls (no exit work of the
    # recorder's runs): the helper ends with it.
    full = {k: v for k, v in os.environ.items() if not k.startswith("VARDIMOX_")}
    full.update({"VARDIMOX_RECORD_TARGET": win(a.dll), "VARDIMOX_SHADOW": win(a.dll),
                 "VARDIMOX_RECORD_FILE": win(trace)})
    proc = subprocess.Popen([a.wine, host, "1000", "60000"], env=full, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    started = time.time()
    while not helpers_running(helper) and time.time() - started < 30:
        time.sleep(0.1)
    if not helpers_running(helper):
        proc.kill()
        fail("no helper process was seen")
    # Killed once the helper has been put in its job and resumed, not in the
    # moment between its creation and that (a loaded machine widens it).
    time.sleep(2)
    proc.kill()
    proc.wait()
    ended = time.time()
    while helpers_running(helper) and time.time() - ended < 10:
        time.sleep(0.1)
    if helpers_running(helper):
        fail("the helper outlived its killed host by 10 s")


def unloading(a, app):
    """A host that loads the recording library, unloads it while a thread
    that called it runs, and loads it again: the second load records again,
    into a trace of its own, and the first trace has its end."""
    # The host loads "Vardimox.dll" by name, the debug recorder included:
    # the recorder goes beside it under that name.
    app = os.path.join(app, "unload")
    os.makedirs(app, exist_ok=True)
    shutil.copy(a.unload_host, app)
    shutil.copy(a.recorder, os.path.join(app, "Vardimox.dll"))
    host = os.path.join(app, os.path.basename(a.unload_host))
    trace = os.path.join(a.work, "unload.trace")
    p = run([a.wine, host], env={"VARDIMOX_RECORD_TARGET": win(a.dll),
                                 "VARDIMOX_RECORD_FILE": win(trace)})
    if "ok" not in p.stdout:
        fail("the unloading host: " + p.stdout + p.stderr)
    counts = []
    for path in (trace, os.path.join(a.work, "unload-1.trace")):
        info = run([a.wine, a.compare, "--trace-info", win(path)]).stdout
        m = re.search(r"(\d+) records in", info)
        if "end: complete" not in info or not m:
            fail("%s:\n%s" % (path, info))
        counts.append(int(m.group(1)))
    if counts != [3001, 3000]:
        fail("the unloading host's traces hold %s records" % counts)


def struct_double(hexbits):
    import struct
    return struct.unpack("<d", int(hexbits, 16).to_bytes(8, "little"))[0]


if __name__ == "__main__":
    main()
    print("ok")
