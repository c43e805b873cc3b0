// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What one call of one entry point produced, as a worker hands it to the
// tool: the return value, and for every record the call may touch the bits
// it held before the call and after it. A worker writes these into memory
// the tool shares with it, so they hold no pointers.
#ifndef VARDIMOX_TOOLS_COMPARE_OUTCOME_H
#define VARDIMOX_TOOLS_COMPARE_OUTCOME_H

#include "cases.h"

#include <cstdint>
#include <string>

namespace vxcompare {

// The names of the values an outcome holds.
enum Label : uint8_t {
    kLabX,
    kLabY,
    kLabXSame,
    kLabYSame,
    kLabOtherXSame,
    kLabOtherYSame,
    kLabResultX,
    kLabResultY,
    kLabDistance,
    kLabModulo,
    kLabSquare,
    kLabOutX,
    kLabOutY,
    kLabRefXSame,
    kLabRefYSame,
    kLabSlot0X,
    kLabSlot0Y,
    kLabSlot1X,
    kLabSlot1Y,
    kLabels
};
extern const char* const kLabelNames[kLabels];

// The records a call is handed, each between two guard records.
enum Cell : uint8_t { kCellSelf, kCellOther, kCellOut, kCellRef, kCells };

struct Outcome {
    int32_t ret;
    uint8_t has_int;
    uint8_t count;
    // 0, or 1 + 2 * cell + (0 for the guard before the cell, 1 after it):
    // the first guard record the call overwrote.
    uint8_t guard;
    uint8_t kind; // the case's Kind
    // The sticky exception flags the call raised (vxtrace::FpFlag bits),
    // and, when it trapped instead of returning, the exception it trapped on
    // (then nothing else of the outcome is compared).
    uint8_t fp_flags;
    uint8_t trap;
    uint8_t label[8];
    uint64_t before[8]; // a returned double: a canary it cannot equal by chance
    uint64_t after[8];
};

// The same bits; NaN written on both sides, with another sign or payload;
// or a real difference. Compare never gives kRuntime: the tool sets a
// difference apart as the C runtime's share (runtime_share.h). kFlags: the
// same bits (or NaN only), but other exception flags among those compared,
// a difference. Two calls that trap are the same: a host with the exception
// unmasked stops at that call with either build. With several unmasked, a
// call that raises two of them traps on whichever its compiled code raises
// first, which two independent operations leave to the compiler: the
// exception each side trapped on is counted and shown, not a difference.
enum Verdict { kSame, kNaNOnly, kDifferent, kRuntime, kFlags };

// `flags`: the exception flags held against each other (ComparedFlags).
Verdict Compare(const Outcome& a, const Outcome& b, uint8_t flags);
// The flags verdict for two calls whose bits gave `bits` (kSame or kNaNOnly
// stay as they are unless the compared flags differ).
inline Verdict WithFlags(Verdict bits, uint8_t fa, uint8_t fb, uint8_t flags) {
    return ((bits == kSame || bits == kNaNOnly) && ((fa ^ fb) & flags) != 0) ? kFlags : bits;
}

// The verdict of one case or recorded call as the report shows it ("the same
// bits", "DIFFERENT", ...) and as --json names it ("same", "different", ...).
const char* VerdictText(Verdict v);
const char* VerdictKey(Verdict v);

bool IsNaN(uint64_t u);

// "wrote past slot 1" and the like, for a guard code of this kind of case.
std::string GuardText(const Case& c, int guard);

} // namespace vxcompare

#endif
