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
// call is counted in exactly one of same, nan_only, runtime and different.
// Among them: flags, the differences that are the exception flags alone;
// quiet_flags, calls counted as the same (or NaN only) whose flags differ
// only where they are not compared (underflow, inexact, denormal without
// --strict-flags); traps, calls that trapped on both sides, counted as the
// same, and trap_other, those among them that trapped on another exception
// first (several unmasked).
struct Tally {
    uint64_t cases = 0, same = 0, nan_only = 0, runtime = 0, different = 0;
    uint64_t flags = 0, quiet_flags = 0, traps = 0, trap_other = 0;
    // The largest relative difference among the calls counted in runtime.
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
        runtime_rel = t.runtime_rel > runtime_rel ? t.runtime_rel : runtime_rel;
    }
    // Counts one call of verdict `v` (never kRuntime); `trapped`: both sides
    // trapped, `other_trap` on other exceptions; `other_flags`: their flags
    // differ at all.
    void Take(Verdict v, bool trapped, bool other_trap, bool other_flags) {
        switch (v) {
        case kSame:
        case kNaNOnly:
            ++(v == kSame ? same : nan_only);
            traps += trapped ? 1 : 0;
            trap_other += (trapped && other_trap) ? 1 : 0;
            quiet_flags += other_flags ? 1 : 0;
            break;
        case kFlags:
            ++different;
            ++flags;
            break;
        default:
            ++different;
            break;
        }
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
std::string JsonSummary(const char* const* names, const Tally* tallies, int count,
                        bool with_runtime);

} // namespace vxcompare

#endif
