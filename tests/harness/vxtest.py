# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Vardimox authors
"""The one way the Python tests run a program.

run() starts the command in a clean environment (the caller's, less every
VARDIMOX_ setting and GLIBC_TUNABLES, plus what `env` adds), in a process
group of its own, and waits at most `timeout` seconds: a program that does not
end is ended with every process it started (a forked child that hangs or holds
a pipe open), and the failure names the command. fail() prints the one
failure line and ends the test with status 1.
"""

import os
import shlex
import signal
import subprocess
import sys


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def clean_env(env=None):
    full = {k: v for k, v in os.environ.items()
            if not k.startswith("VARDIMOX_") and k != "GLIBC_TUNABLES"}
    full.update(env or {})
    return full


def command_text(cmd):
    return " ".join(shlex.quote(str(c)) for c in cmd)


def run(cmd, env=None, expect=None, timeout=280):
    """Runs cmd; `expect` an exit status or a tuple of them (None: any).
    Returns the CompletedProcess, its output as text."""
    proc = subprocess.Popen(cmd, env=clean_env(env), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.communicate()
        fail("%s: no end within %d s" % (command_text(cmd), timeout))
    p = subprocess.CompletedProcess(cmd, proc.returncode, out, err)
    wanted = expect if isinstance(expect, tuple) or expect is None else (expect,)
    if wanted is not None and p.returncode not in wanted:
        fail("%s: exit %d, expected %s\n%s\n%s" % (
            command_text(cmd), p.returncode,
            wanted[0] if len(wanted) == 1 else " or ".join(str(w) for w in wanted),
            p.stdout, p.stderr))
    return p
