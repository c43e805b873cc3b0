// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "summary.h"

#include "vardimox_json.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace vxcompare {

// Turns an array of Tally rows and a parallel array of names into the report of a comparison, as
// text on stdout or as one JSON array. The text report prints its table first, which also sums the
// rows into the caller's `all`; most of the notes after it read that sum and stay silent where
// their count is zero. The C runtime's note depends instead on the reason given in SummaryNotes,
// and reads the rows themselves. names[k] must belong to tallies[k] for every k below `count`.
void PrintTable(const char* first_column, const char* const* names, const Tally* tallies, int count,
                Tally* all) {
    *all = Tally();
    // The sum starts from an empty Tally, so an `all` the caller has filled before is not counted
    // twice.
    for (int k = 0; k < count; ++k) {
        all->Add(tallies[k]);
    }
    // The first column as wide as its longest name (an environment's can
    // be longer than an entry point's).
    int width = 42;
    for (int k = 0; k < count; ++k) {
        const int n = static_cast<int>(std::strlen(names[k]));
        // One column stays free after the longest name: 42 holds names of up to 41 characters, and
        // a name of 50 widens the column to 51.
        width = n + 1 > width ? n + 1 : width;
    }
    std::printf("%-*s %12s %12s %9s %10s\n", width, first_column, "cases", "same", "NaN only",
                "different");
    // Tally's `runtime` has no column, so `cases` can exceed the other three together: 100 cases
    // with 95 same, 1 NaN only, 1 different and 3 in `runtime`.
    auto row = [width](const char* name, const Tally& t) {
        std::printf("%-*s %12" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 "\n", width, name,
                    t.cases, t.same, t.nan_only, t.different);
    };
    for (int k = 0; k < count; ++k) {
        row(names[k], tallies[k]);
    }
    row("all", *all);
}

void PrintSummary(const char* const* names, const Tally* tallies, int count,
                  const SummaryNotes& notes, Tally* all) {
    PrintTable("entry point", names, tallies, count, all);
    if (all->flags != 0) {
        std::printf("\nException flags: %" PRIu64
                    " of the differing calls gave the same bits but raised other %s flags.\n",
                    all->flags,
                    notes.strict_flags ? "exception" : "invalid, divide-by-zero or overflow");
    }
    if (all->quiet_flags != 0) {
        std::printf("\nOther flags: %" PRIu64 " of %" PRIu64
                    " calls with the same bits raised other underflow, inexact or denormal flags "
                    "(not a failure; --strict-flags counts them).\n",
                    all->quiet_flags, all->cases);
    }
    if (all->traps != 0) {
        std::printf("\nTraps: %" PRIu64
                    " calls trapped with both libraries (the same: a host stops at that call with "
                    "either)",
                    all->traps);
        // Continues the sentence begun above: Tally::Count raises trap_other only for a call that
        // it also adds to traps.
        if (all->trap_other != 0) {
            std::printf("; in %" PRIu64
                        " of them each trapped on another of the unmasked exceptions first",
                        all->trap_other);
        }
        std::printf(".\n");
    }
    if (all->nan_only != 0) {
        std::string why =
            notes.strict_nan ? "counted as differences: --strict-nan" : "not a failure";
        // The processors explain a NaN difference only where NaN bits are being counted as
        // differences.
        if (notes.strict_nan && !notes.processors.empty()) {
            why += "; the default NaN an operation makes differs by processor (" +
                   notes.processors + "), so NaN bits differ across processors by design";
        }
        std::printf("\nNaN only: both sides wrote a NaN, with another sign or payload (%s).\n",
                    why.c_str());
    }
    if (!notes.runtime_why.empty()) {
        std::printf("\nC runtime: %s. Crossings of IntersectCircles whose centres differ in both "
                    "coordinates go through the C runtime's atan and cos; a call of that branch "
                    "whose crossing differs is counted here, %s:\n",
                    notes.runtime_why.c_str(),
                    notes.strict_runtime ? "as a difference (--strict-runtime)"
                                         : "not as a difference (--strict-runtime counts it)");
        bool any = false;
        for (int k = 0; k < count; ++k) {
            if (tallies[k].runtime != 0) {
                std::printf("  %-40s %12" PRIu64 " calls, largest relative difference %.3g\n",
                            names[k], tallies[k].runtime, tallies[k].runtime_rel);
                any = true;
            }
        }
        if (!any) {
            std::printf("  none\n");
        }
    }
}

// Only the name needs vxjson::String, as the counts are plain numbers. A `count` of 0 gives "[]".
std::string JsonSummary(const char* const* names, const Tally* tallies, int count,
                        bool with_runtime) {
    std::string s = "[";
    for (int k = 0; k < count; ++k) {
        const Tally& t = tallies[k];
        s += std::string(k ? ", " : "") + "{\"name\": " + vxjson::String(names[k]) +
             ", \"cases\": " + std::to_string(t.cases) + ", \"same\": " + std::to_string(t.same) +
             ", \"nan_only\": " + std::to_string(t.nan_only) +
             ", \"flags\": " + std::to_string(t.flags) +
             ", \"other_flags\": " + std::to_string(t.quiet_flags) +
             ", \"traps\": " + std::to_string(t.traps) +
             ", \"traps_on_other_exceptions\": " + std::to_string(t.trap_other);
        if (with_runtime) {
            char rel[32];
            // Three significant digits with an exponent: std::to_string writes six decimals and
            // would turn 1.23e-13 into 0.000000.
            std::snprintf(rel, sizeof rel, "%.3g", t.runtime_rel);
            s += ", \"c_runtime\": " + std::to_string(t.runtime) +
                 ", \"c_runtime_largest_relative\": " + rel;
        }
        s += ", \"different\": " + std::to_string(t.different) + "}";
    }
    return s + "]";
}

} // namespace vxcompare
