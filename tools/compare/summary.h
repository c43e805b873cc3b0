// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The summary both kinds of comparison print (generated cases, and a
// replayed trace): one row per entry point and one for all, the note on NaN
// only, and the C runtime's share where the two sides call the atan and cos
// of different C runtimes or CPUs.
#ifndef VARDIMOX_TOOLS_COMPARE_SUMMARY_H
#define VARDIMOX_TOOLS_COMPARE_SUMMARY_H

#include "outcome.h"

#include <cstdint>
#include <string>

namespace vxcompare {

// What became of the calls of one entry point (or of one environment). A
// call is counted in exactly one of same, nan_only, runtime and different;
// with --strict-runtime the calls of the C runtime's share are counted in
// different, and in runtime_moved besides, so that the note can still say how
// many there were.
// Among them: flags, the differences that are the exception flags alone;
// quiet_flags, calls counted as the same (or NaN only) whose flags differ
// only where they are not compared (underflow, inexact, denormal without
// --strict-flags); traps, calls that trapped on both sides, counted as the
// same, and trap_other, those among them that trapped on another exception
// first (several unmasked).
struct Tally {
    uint64_t cases = 0, same = 0, nan_only = 0, runtime = 0, different = 0;
    uint64_t flags = 0, quiet_flags = 0, traps = 0, trap_other = 0;
    uint64_t runtime_moved = 0;
    // The largest move among the calls of the C runtime's share
    // (runtime_share.h).
    double runtime_rel = 0;
    void Add(const Tally& t) {
        cases += t.cases;
        same += t.same;
        nan_only += t.nan_only;
        runtime += t.runtime;
        different += t.different;
        flags += t.flags;
        quiet_flags += t.quiet_flags;
        traps += t.traps;
        trap_other += t.trap_other;
        runtime_moved += t.runtime_moved;
        runtime_rel = t.runtime_rel > runtime_rel ? t.runtime_rel : runtime_rel;
    }
    // Counts one call that both sides answered, of verdict `v` (Compare in
    // outcome.h; `rel` the move of a call of the C runtime's share), between
    // the outcomes `a` and `b`. True when the call is a failure: a
    // difference, other flags, NaN only with --strict-nan, the C runtime's
    // share with --strict-runtime.
    bool Count(Verdict v, double rel, const CallOutcome& a, const CallOutcome& b, bool strict_nan,
               bool strict_runtime) {
        ++cases;
        switch (v) {
        case kRuntime:
            if (strict_runtime) {
                ++different;
                ++runtime_moved;
            } else {
                ++runtime;
            }
            runtime_rel = rel > runtime_rel ? rel : runtime_rel;
            return strict_runtime;
        case kSame:
        case kNaNOnly: {
            const bool trapped = a.trap != 0;
            ++(v == kSame ? same : nan_only);
            traps += trapped ? 1 : 0;
            trap_other += (trapped && a.trap != b.trap) ? 1 : 0;
            quiet_flags +=
                (!trapped && a.flags_known && b.flags_known && a.flags != b.flags) ? 1 : 0;
            return v == kNaNOnly && strict_nan;
        }
        case kFlags:
            ++different;
            ++flags;
            return true;
        default:
            ++different;
            return true;
        }
    }
    // A call that stopped a side's worker (a crash, a hang, a changed
    // floating-point environment, a process started): a difference.
    void CountStopped() {
        ++cases;
        ++different;
    }
};

struct SummaryNotes {
    bool strict_nan = false;
    bool strict_runtime = false;
    bool strict_flags = false;
    // Non-empty when the two sides' atan and cos may rightly differ: why
    // (another C runtime, another CPU). The C runtime's share is then shown.
    std::string runtime_why;
    // Non-empty when the two sides ran on different processors: which.
    std::string processors;
};

// Prints a table of `count` rows (entry points, environments) headed
// `first_column`, and a row "all"; `all` receives the sum.
void PrintTable(const char* first_column, const char* const* names, const Tally* tallies, int count,
                Tally* all);

// Prints the table of `count` entry points and its notes on stdout; `all`
// receives the sum.
void PrintSummary(const char* const* names, const Tally* tallies, int count,
                  const SummaryNotes& notes, Tally* all);

// The summary's rows as the JSON array "entry_points" (or "environments")
// holds them.
std::string JsonSummary(const char* const* names, const Tally* tallies, int count);

} // namespace vxcompare

#endif
