// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "replay.h"

#include <cstdint>

namespace vxtrace {

// Finds the labels a record's parts are shown under, by table or by a case on the entry point.
// Indexes are not checked, so callers must keep them within the counts of the entry's shape and
// layout.
const char* ValueName(uint8_t entry, unsigned i) {
    return vxentry::kInfo[entry].value_labels[i];
}

const char* RecordName(const Record& r, unsigned i) {
    return vxentry::kInfo[r.entry].record_labels[i];
}

const char* ResultName(uint8_t entry, unsigned i) {
    // The index counts only here; the single-valued entries ignore it.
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
