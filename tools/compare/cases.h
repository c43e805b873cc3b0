// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The inputs vardimox-compare runs through both libraries: one call of one
// entry point each. The project's shared table of cases comes first; then
// generated cases, each derived from the seed and its own index alone, so
// that any one of them can be replayed without the others.
#ifndef VARDIMOX_TOOLS_COMPARE_CASES_H
#define VARDIMOX_TOOLS_COMPARE_CASES_H

#include <cstdint>
#include <vector>

#include <vardimox_entries.h>

namespace vxcompare {

// The entry points, in the order of tools/entry/vardimox_entries.h.
enum Kind {
#define VXC_KIND(id, ...) k##id,
    VARDIMOX_ENTRIES(VXC_KIND)
#undef VXC_KIND
        kKinds
};

extern const char* const kKindNames[kKinds];

// Where PtRef points: nowhere, at a record of its own, at PtOut (slot 0 for
// the line), or at slot 1 of the line.
enum RefMode { kRefNone, kRefSeparate, kRefIsOut, kRefIsSlot1 };

struct Case {
    Kind kind;
    // The doubles, in parameter order: a point's x and y (and the argument
    // point's); the circles' centres and radii; circle, then line points;
    // then the reference point's x and y.
    double v[9];
    int n[3];
    RefMode ref;
};

// The number of doubles a case of this kind uses, and their names: a
// member's records (the object, then the argument object) then its values;
// a circle routine's values, then PtRef's.
int InputCount(Kind kind);
const char* InputName(Kind kind, int i);

// The cases of the shared table.
std::vector<Case> TableCases();

// Generated case number `index` of the stream `seed`.
Case Generate(uint64_t seed, uint64_t index);

// The bits output record k (0 to 3: PtOut or the object, then slot 1) of
// case `index` holds before its call: from case to case a number, a NaN, an
// infinity, a zero or a subnormal (cases.cpp).
uint64_t RecordFill(uint64_t index, int k);

// The digest of a stream of cases: FNV-1a (64 bits) over each case in turn,
// its entry point and PtRef's mode as a byte each, its three ints as 4 bytes
// and its nine doubles as 8, little-endian. Two runs with one digest ran the
// same inputs, whatever the platforms.
constexpr uint64_t kDigestStart = 0xcbf29ce484222325ULL;
uint64_t CaseDigest(uint64_t digest, const Case& c);

} // namespace vxcompare

#endif
