// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "outcome.h"

#include "runtime_share.h"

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

CallOutcome OfCase(const Outcome& o, bool flags_known) {
    CallOutcome c;
    c.ret = o.ret;
    c.count = o.count < 8 ? o.count : 8;
    for (unsigned i = 0; i < c.count; ++i) {
        c.after[i] = o.after[i];
        // A returned double's "before" is a canary no result equals.
        c.written |= static_cast<uint8_t>((o.after[i] != o.before[i] ? 1u : 0u) << i);
    }
    c.guard = o.guard;
    c.flags = o.fp_flags;
    c.flags_known = flags_known;
    c.trap = o.trap;
    return c;
}

Verdict Compare(unsigned entry, bool has_int, const double* values, const CallOutcome& a,
                const CallOutcome& b, const CallRules& rules, double* rel) {
    *rel = 0;
    if (a.trap != 0 || b.trap != 0) {
        return (a.trap != 0 && b.trap != 0) ? kSame : kDifferent;
    }
    if (a.guard != 0 || b.guard != 0 || a.count != b.count || (has_int && a.ret != b.ret)) {
        return kDifferent; // a side wrote outside its records
    }
    Verdict v = kSame;
    for (unsigned i = 0; i < a.count && v != kDifferent; ++i) {
        if (a.after[i] == b.after[i]) {
            continue;
        }
        // A NaN on both sides counts as "NaN only" only when both sides
        // wrote it: a record left as it was (a NaN the host had there)
        // against one written is a difference even when both hold a NaN.
        const bool wrote = ((a.written & b.written) >> i) & 1u;
        v = (IsNaN(a.after[i]) && IsNaN(b.after[i]) && wrote) ? kNaNOnly : kDifferent;
    }
    if (v != kDifferent) {
        const bool known = a.flags_known && b.flags_known;
        return (known && ((a.flags ^ b.flags) & rules.flags) != 0) ? kFlags : v;
    }
    // The C runtime's share (runtime_share.h): only where the two sides'
    // atan and cos are known to differ, and only within what they can move.
    if (rules.runtimes_differ && entry == kIntersectCircles &&
        RuntimeShare(values, a.ret, b.ret, a.after, b.after, a.count, rel)) {
        return kRuntime;
    }
    *rel = 0;
    return kDifferent;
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
