// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "summary.h"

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
    std::printf("%-42s %12s %12s %9s %10s\n", "entry point", "cases", "same", "NaN only",
                "different");
    auto row = [](const char* name, const Tally& t) {
        std::printf("%-42s %12" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 "\n", name, t.cases,
                    t.same, t.nan_only, t.different);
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

std::string JsonSummary(const char* const* names, const Tally* tallies, int count,
                        bool with_runtime) {
    std::string s = "[";
    for (int k = 0; k < count; ++k) {
        const Tally& t = tallies[k];
        s += std::string(k ? ", " : "") + "{\"name\": " + vxjson::String(names[k]) +
             ", \"cases\": " + std::to_string(t.cases) + ", \"same\": " + std::to_string(t.same) +
             ", \"nan_only\": " + std::to_string(t.nan_only);
        if (with_runtime) {
            char rel[32];
            std::snprintf(rel, sizeof rel, "%.3g", t.runtime_rel);
            s += ", \"c_runtime\": " + std::to_string(t.runtime) +
                 ", \"c_runtime_largest_relative\": " + rel;
        }
        s += ", \"different\": " + std::to_string(t.different) + "}";
    }
    return s + "]";
}

} // namespace vxcompare
