// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "replay.h"

#include <cstdint>

namespace vxtrace {

namespace {

bool IsNaN(uint64_t u) {
    return (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL;
}

} // namespace

Verdict Compare(const Record& r, const Record::Out& a, const Record::Out& b) {
    if (kShapes[r.entry].result == kResInt && a.ret != b.ret) {
        return kDifferent;
    }
    Verdict v = kSame;
    auto one = [&](uint64_t x, uint64_t y) {
        if (x == y) {
            return true;
        }
        if (IsNaN(x) && IsNaN(y)) {
            v = kNaNOnly;
            return true;
        }
        return false;
    };
    for (unsigned i = 0; i < r.layout.nresult; ++i) {
        if (!one(a.res[i], b.res[i])) {
            return kDifferent;
        }
    }
    // A NaN in a record counts as "NaN only" only where both sides wrote it:
    // a record left holding the host's NaN against one written over is a
    // difference. (A constructor's object has no contents before; it is
    // always written.)
    for (unsigned i = 0; i < r.layout.nafter; ++i) {
        if (a.after[i] == b.after[i]) {
            continue;
        }
        const bool wrote_a = r.layout.nbefore == 0 || a.after[i] != r.before[i];
        const bool wrote_b = r.layout.nbefore == 0 || b.after[i] != r.before[i];
        if (!wrote_a || !wrote_b || !one(a.after[i], b.after[i])) {
            return kDifferent;
        }
    }
    return v;
}

const char* ValueName(uint8_t entry, unsigned i) {
    return vxentry::kInfo[entry].value_labels[i];
}

const char* RecordName(const Record& r, unsigned i) {
    return vxentry::kInfo[r.entry].record_labels[i];
}

const char* ResultName(uint8_t entry, unsigned i) {
    if (entry == kSub) {
        return i == 0 ? "result.x" : "result.y";
    }
    return entry == kDistance ? "distance" : (entry == kModulo ? "modulo" : "square");
}

const char* RefText(const Record& r) {
    switch (r.ref()) {
    case kRefNone:
        return "PtRef null";
    case kRefSeparate:
        return "PtRef a record of its own";
    case kRefIsOut:
        return r.entry == kIntersectCircleLine ? "PtRef is slot 0" : "PtRef is PtOut";
    default:
        return "PtRef is slot 1";
    }
}

} // namespace vxtrace
