// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "summary.h"

#include "runtime_share.h"
#include "vardimox_json.h"

#include <cinttypes>
#include <cstdio>

namespace vxcompare {

void PrintSummary(const char* const* names, const Tally* tallies, int count,
                  const SummaryNotes& notes, Tally* all) {
    *all = Tally();
    for (int k = 0; k < count; ++k) {
        all->Add(tallies[k]);
    }
    std::printf("%-42s %12s %12s %9s %10s %10s\n", "entry point", "cases", "same", "NaN only",
                "C runtime", "different");
    auto row = [](const char* name, const Tally& t) {
        std::printf("%-42s %12" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 " %10" PRIu64 "\n",
                    name, t.cases, t.same, t.nan_only, t.runtime, t.different);
    };
    for (int k = 0; k < count; ++k) {
        row(names[k], tallies[k]);
    }
    row("all", *all);
    if (all->nan_only != 0) {
        std::string why =
            notes.strict_nan ? "counted as differences: --strict-nan" : "not a failure";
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
                    "whose crossing moves by no more than a relative %.0e of the circles' size "
                    "(docs/tools.md) is the C runtime's share, %s:\n",
                    notes.runtime_why.c_str(), kRuntimeRelative,
                    notes.strict_runtime ? "counted as a difference (--strict-runtime)"
                                         : "not a difference (--strict-runtime counts it as one)");
        bool any = false;
        for (int k = 0; k < count; ++k) {
            const uint64_t calls = tallies[k].runtime + tallies[k].runtime_moved;
            if (calls != 0) {
                std::printf("  %-40s %12" PRIu64 " calls, largest move %.3g of the size\n",
                            names[k], calls, tallies[k].runtime_rel);
                any = true;
            }
        }
        if (!any) {
            std::printf("  none\n");
        }
    }
}

std::string JsonSummary(const char* const* names, const Tally* tallies, int count) {
    std::string s = "[";
    for (int k = 0; k < count; ++k) {
        const Tally& t = tallies[k];
        char rel[32];
        std::snprintf(rel, sizeof rel, "%.3g", t.runtime_rel);
        s += std::string(k ? ", " : "") + "{\"name\": " + vxjson::String(names[k]) +
             ", \"cases\": " + std::to_string(t.cases) + ", \"same\": " + std::to_string(t.same) +
             ", \"nan_only\": " + std::to_string(t.nan_only) +
             ", \"c_runtime\": " + std::to_string(t.runtime) +
             ", \"c_runtime_counted_different\": " + std::to_string(t.runtime_moved) +
             ", \"c_runtime_largest_relative\": " + rel +
             ", \"different\": " + std::to_string(t.different) + "}";
    }
    return s + "]";
}

} // namespace vxcompare
