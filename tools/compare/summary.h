// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The summary both kinds of comparison print (generated cases, and a
// replayed trace): one row per entry point and one for all, the note on NaN
// only, and the C runtime's share where the two sides call the atan and cos
// of different C runtimes or CPUs.
#ifndef VARDIMOX_TOOLS_COMPARE_SUMMARY_H
#define VARDIMOX_TOOLS_COMPARE_SUMMARY_H

#include <cstdint>
#include <string>

namespace vxcompare {

// What became of the calls of one entry point. A call is counted in exactly
// one of same, nan_only, runtime and different; with --strict-runtime the
// calls of the C runtime's share are counted in different, and in
// runtime_moved besides, so that the note can still say how many there were.
struct Tally {
    uint64_t cases = 0, same = 0, nan_only = 0, runtime = 0, different = 0;
    uint64_t runtime_moved = 0;
    // The largest relative difference among the calls of the C runtime's
    // share.
    double runtime_rel = 0;
    void Add(const Tally& t) {
        cases += t.cases;
        same += t.same;
        nan_only += t.nan_only;
        runtime += t.runtime;
        different += t.different;
        runtime_moved += t.runtime_moved;
        runtime_rel = t.runtime_rel > runtime_rel ? t.runtime_rel : runtime_rel;
    }
    // A call of the C runtime's share whose coordinates differ by `rel`.
    void CountRuntime(double rel, bool strict) {
        if (strict) {
            ++different;
            ++runtime_moved;
        } else {
            ++runtime;
        }
        runtime_rel = rel > runtime_rel ? rel : runtime_rel;
    }
};

struct SummaryNotes {
    bool strict_nan = false;
    bool strict_runtime = false;
    // Non-empty when the two sides' atan and cos may rightly differ: why
    // (another C runtime, another CPU). The C runtime's share is then shown.
    std::string runtime_why;
    // Non-empty when the two sides ran on different processors: which.
    std::string processors;
};

// Prints the table of `count` entry points and its notes on stdout; `all`
// receives the sum.
void PrintSummary(const char* const* names, const Tally* tallies, int count,
                  const SummaryNotes& notes, Tally* all);

// The summary's rows as the JSON array "entry_points" holds them.
std::string JsonSummary(const char* const* names, const Tally* tallies, int count);

} // namespace vxcompare

#endif
