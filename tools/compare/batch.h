// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The one batch runner of vardimox-compare. A source of calls (the generated
// cases of compare.cpp, or the records of a trace in trace_run.cpp) puts each
// batch into the workers' shared memory; the runner asks every side for it,
// waits for the answers with the one limit, hands each call both sides
// answered back to the source to compare and count, names the call that
// stopped a side and what stopped it, and, with --keep-going, starts the
// stopped workers again and goes on with the call after it.
#ifndef VARDIMOX_TOOLS_COMPARE_BATCH_H
#define VARDIMOX_TOOLS_COMPARE_BATCH_H

#include "driver.h"
#include "worker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxcompare {

// A batch as a source has put it into half `slot` of the shared memory: the
// index of its first call (the one the worker is asked for, and the one the
// report names) and how many calls follow it, 0 when the source has no more.
struct Batch {
    uint64_t seed = 0;
    uint64_t first = 0;
    uint32_t count = 0;
};

// What stopped a side on a call: the sentence for it (StopText), and whether
// the side's own outcome of that call stands (a changed floating-point
// environment, a process started) or the other side's does.
struct Stopped {
    size_t side;
    std::string text;
    bool has_own;
    // The side whose outcome of the call stands beside it; -1 for none (with
    // one library, the source's own other side: the recording).
    int other;
};

class CallSource {
  public:
    virtual ~CallSource() = default;
    // Puts the next calls (at most kBatch) into half `slot` of every side's
    // shared memory.
    virtual Batch Fill(uint32_t slot) = 0;
    // A call of the last batch stopped a side: Fill goes on with its call
    // `next` (which may be its end).
    virtual void Resume(uint32_t next) = 0;
    // The entry point of call i of the batch in `slot`, as the report names it.
    virtual const char* Entry(uint32_t slot, uint32_t i) const = 0;
    // Call i of the batch in `slot`, answered by every side: compared and
    // counted.
    virtual void Count(uint32_t slot, uint32_t i) = 0;
    // Call i stopped the sides in `stopped`: a difference, counted and
    // reported in full.
    virtual void Failed(uint32_t slot, uint32_t i, const std::vector<Stopped>& stopped) = 0;
    // After each batch.
    virtual void Progress() {}
};

// The run's outcome: every call ran (or --keep-going ran past each failure),
// a failure stopped the run, or a worker could not be started again (status
// 1: *load_failure says how; 2: said on stderr).
enum class RunEnd { kDone, kStopped, kRestartFailed, kUnusable };

// Runs the calls of `source` on `sides` (one or two) until the source has no
// more. Batches alternate between the two halves of the shared memory: once
// every side has answered one, the next is asked for and runs while the
// source compares the first.
RunEnd RunBatches(CallSource& source, const std::vector<Side*>& sides, const VerdictOptions& o,
                  const char* unit, std::string* load_failure);

} // namespace vxcompare

#endif
