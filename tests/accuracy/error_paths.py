# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""accuracy.py's verdicts on runs that cannot be made or must fail.

    python3 error_paths.py ACCURACY_PY LIBRARY BROKEN_LIBRARY PARTIAL_LIBRARY WORK

Each row is an invocation, the exit status it must end with and a pattern
its output must hold. Status 2 (the run cannot be made) must come as one
line, before any work; status 1 is kept for a case off its bound.
"""

import os
import re
import subprocess
import sys
import time

script, lib, broken, partial, work = sys.argv[1:6]
os.makedirs(work, exist_ok=True)

# Modules that fail to import, ahead of the real ones on the path.
hide = {}
for module in ("mpmath", "matplotlib"):
    folder = os.path.join(work, "without-" + module)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, module + ".py"), "w") as f:
        f.write("raise ImportError('hidden by the test')\n")
    hide[module] = folder

a_file = os.path.join(work, "a-file")
open(a_file, "w").close()
read_only = os.path.join(work, "read-only")
os.makedirs(read_only, exist_ok=True)
os.chmod(read_only, 0o555)

ROWS = [
    # (what, arguments, module hidden, status, pattern)
    ("no such library", ["--no-figures", os.path.join(work, "none.so")], None, 2,
     r"^accuracy.py: no library at .*none\.so \(build it first"),
    ("not a shared library", ["--no-figures", script], None, 2,
     r"^accuracy.py: cannot load .*accuracy\.py: "),
    ("a library without the entry points", ["--no-figures", partial], None, 2,
     r"^accuracy.py: .* lacks the entry points IntersectCircles, IntersectCircleLine, "
     r"TypeIntersectCircles: not a Vardimox library$"),
    ("output under a file", ["--no-figures", "--out", os.path.join(a_file, "docs"), lib],
     None, 2, r"^accuracy.py: cannot write to .*a-file/docs: Not a directory$"),
    ("a read-only output folder", ["--out", read_only, lib], None, 2,
     r"^accuracy.py: cannot write to .*read-only: Permission denied$"),
    ("a negative count", ["--cases", "-5", lib], None, 2,
     r"^accuracy.py: argument --cases: a whole number of 1 or more, not '-5' \(see --help\)$"),
    ("a zero count", ["--smoke", "--cases", "0", lib], None, 2,
     r"^accuracy.py: argument --cases: a whole number of 1 or more, not '0'"),
    ("a count that is no number", ["--cases", "many", lib], None, 2,
     r"^accuracy.py: argument --cases: a whole number of 1 or more, not 'many'"),
    ("an unknown option", ["--fast", lib], None, 2,
     r"^accuracy.py: unrecognized arguments: --fast \(see --help\)$"),
    ("no mpmath", ["--smoke", lib], "mpmath", 2,
     r"^accuracy.py: needs the Python module mpmath \(Debian: python3-mpmath\): "),
    ("no matplotlib for the figures", [lib], "matplotlib", 2,
     r"^accuracy.py: needs the Python module matplotlib \(Debian: python3-matplotlib, or "
     r"pass --no-figures\): "),
    ("no matplotlib for the smoke run", ["--smoke", lib], "matplotlib", 0,
     r"all within the bounds"),
    ("a library off its bounds", ["--smoke", broken], None, 1,
     r"(?s)IntersectCircleLine, sloped .*FAILED, inputs.*"
     r"IntersectCircles, general position [^\n]*\)\n.*"
     r"IntersectCircles, same x [^\n]*\)\n"
     r"IntersectCircles, same y .*FAILED: 300 of 300 cases with the wrong count.*"
     r"accuracy.py: bound failed"),
]

# Root writes through any mode bits: there the read-only folder proves nothing.
if os.geteuid() == 0:
    ROWS = [row for row in ROWS if row[0] != "a read-only output folder"]

faults = []
for what, args, hidden, status, pattern in ROWS:
    # matplotlib's cache where it can be written, or it warns on stderr.
    env = dict(os.environ, MPLCONFIGDIR=os.path.join(work, "matplotlib"))
    if hidden:
        env["PYTHONPATH"] = hide[hidden]
    start = time.monotonic()
    run = subprocess.run([sys.executable, script] + args, env=env, capture_output=True,
                         text=True, timeout=120)
    took = time.monotonic() - start
    output = run.stderr if status == 2 else run.stdout
    problems = []
    if run.returncode != status:
        problems.append("exit status %d, not %d" % (run.returncode, status))
    if not re.search(pattern, output, re.M):
        problems.append("no match for %r" % pattern)
    if status == 2 and (output.count("\n") != 1 or run.stdout):
        problems.append("not one line on stderr alone")
    if status == 2 and took > 10:
        problems.append("took %.0f s: the error came after the work" % took)
    if problems:
        faults.append("%s: %s\n  stdout: %r\n  stderr: %r" %
                      (what, "; ".join(problems), run.stdout, run.stderr))
    print("%-40s %s" % (what, "FAILED" if problems else "ok"))

os.chmod(read_only, 0o755)
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
