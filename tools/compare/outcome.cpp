// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "outcome.h"

namespace vxcompare {

const char* const kLabelNames[kLabels] = {
    "x",
    "y",
    "x (unchanged)",
    "y (unchanged)",
    "other.x (unchanged)",
    "other.y (unchanged)",
    "result.x",
    "result.y",
    "distance",
    "modulo",
    "square",
    "PtOut.x",
    "PtOut.y",
    "PtRef.x (unchanged)",
    "PtRef.y (unchanged)",
    "slot0.x",
    "slot0.y",
    "slot1.x",
    "slot1.y",
};

bool IsNaN(uint64_t u) {
    return (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL;
}

Verdict Compare(const Outcome& a, const Outcome& b, uint8_t flags) {
    if (a.trap != 0 || b.trap != 0) {
        return (a.trap != 0 && b.trap != 0) ? kSame : kDifferent;
    }
    if (a.guard != b.guard || a.count != b.count || (a.has_int && a.ret != b.ret)) {
        return kDifferent;
    }
    if (a.guard != 0) {
        return kDifferent; // both wrote outside their records
    }
    Verdict v = kSame;
    for (int i = 0; i < a.count; ++i) {
        if (a.after[i] == b.after[i]) {
            continue;
        }
        // Every record starts as a value that is not NaN (a canary) or as the
        // input it must keep, so a NaN on both sides counts as "NaN only"
        // only when both sides wrote it: a record left as it was against one
        // written is a difference even when both hold a NaN.
        const bool wrote_a = a.after[i] != a.before[i];
        const bool wrote_b = b.after[i] != b.before[i];
        if (IsNaN(a.after[i]) && IsNaN(b.after[i]) && wrote_a && wrote_b) {
            v = kNaNOnly;
        } else {
            return kDifferent;
        }
    }
    return WithFlags(v, a.fp_flags, b.fp_flags, flags);
}

std::string GuardText(const Case& c, int guard) {
    if (guard == 0) {
        return "";
    }
    const int cell = (guard - 1) / 2;
    const bool past = ((guard - 1) % 2) == 1;
    const char* first = "the record";
    const char* last = "the record";
    switch (cell) {
    case kCellSelf:
        first = last = "the point (this)";
        break;
    case kCellOther:
        first = last = "the argument point";
        break;
    case kCellOut:
        if (c.kind == kIntersectCircleLine) {
            first = "slot 0";
            last = "slot 1";
        } else if (c.kind == kIntersectCircles) {
            first = last = "PtOut";
        } else {
            first = last = "the result";
        }
        break;
    case kCellRef:
        first = last = "PtRef";
        break;
    default:
        break;
    }
    return std::string(past ? "wrote past " : "wrote before ") + (past ? last : first);
}

const char* VerdictText(Verdict v) {
    switch (v) {
    case kSame:
        return "the same bits";
    case kNaNOnly:
        return "NaN sign or payload differs";
    case kRuntime:
        return "differs in the C runtime's share (atan and cos)";
    case kFlags:
        return "the same bits, OTHER EXCEPTION FLAGS";
    default:
        return "DIFFERENT";
    }
}

const char* VerdictKey(Verdict v) {
    switch (v) {
    case kSame:
        return "same";
    case kNaNOnly:
        return "nan-only";
    case kRuntime:
        return "c-runtime";
    case kFlags:
        return "flags";
    default:
        return "different";
    }
}

} // namespace vxcompare
