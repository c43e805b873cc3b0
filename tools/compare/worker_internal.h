// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the platform files of the worker (worker_posix.cpp,
// worker_windows.cpp) share with its common part (worker.cpp): the worker's
// loop, and the state its fault handlers read.
#ifndef VARDIMOX_TOOLS_COMPARE_WORKER_INTERNAL_H
#define VARDIMOX_TOOLS_COMPARE_WORKER_INTERNAL_H

#include "worker.h"

#include <cstdint>

namespace vxcompare {

// The worker's shared memory, for its fault handlers.
extern Shared* g_worker_shared;

// A call run with an exception unmasked may trap. The trap ends the call,
// not the worker: the platform's handler finds the exception, sets g_trap
// and calls TrapJump, and the worker goes on where it armed the trap, with
// the exception as the call's outcome. Only a trap taken while armed goes
// there; any other fault still ends the worker as a crash.
extern volatile int g_trap_armed;
extern volatile uint8_t g_trap;
[[noreturn]] void TrapJump();

// Set in the worker when the library starts a process (fork) during a call:
// the case it happened in. The child, which returns into the worker's code,
// leaves at once (g_in_forked_child) without touching the shared memory.
extern volatile int g_library_forked;
extern volatile uint64_t g_fork_at;
extern volatile int g_in_forked_child;

// The worker's life: load, report, then run batches until the tool is gone
// or ends the process. `wait` blocks for a request (false: the tool is
// gone); `reply` hands the tool the reply written into the shared memory.
void WorkerLoop(Shared* sh, bool (*wait)(void*), void (*reply)(void*), void* context);

// Seconds on a steady clock.
double Now();

} // namespace vxcompare

#endif
