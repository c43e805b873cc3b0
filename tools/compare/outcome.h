// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What one call of one entry point produced, as a worker hands it to the
// tool: the return value, and for every record the call may touch the bits
// it held before the call and after it. A worker writes these into memory
// the tool shares with it, so they hold no pointers. And the one comparison
// of two sides' outcomes, which generated cases and replayed traces share.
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
// a real difference; a difference within the C runtime's share (crossings
// through atan and cos where the two sides call different runtimes,
// runtime_share.h); or kFlags: the same bits (or NaN only), but other
// exception flags among those compared, a difference. Two calls that trap
// are the same: a host with the exception unmasked stops at that call with
// either build. With several unmasked, a call that raises two of them traps
// on whichever its compiled code raises first, which two independent
// operations leave to the compiler: the exception each side trapped on is
// counted and shown, not a difference.
enum Verdict { kSame, kNaNOnly, kDifferent, kRuntime, kFlags };

// One side's outcome of one call as the comparison reads it, whichever way
// the call came (a generated case, a trace's record, the recording itself):
// the bits of every value the call gives back (returned doubles, then the
// records it was handed) and, for each, whether the call wrote it (a bit of
// `written`: its bits changed, or a returned value, which is always
// written); the int result; the first guard record it overwrote (0 for
// none); the exception flags it raised, when they are known (a library run
// by a worker, a trace that holds them); the exception it trapped on (then
// nothing else is compared).
struct CallOutcome {
    int32_t ret = 0;
    unsigned count = 0;
    uint64_t after[8] = {};
    uint8_t written = 0;
    uint32_t guard = 0;
    uint8_t flags = 0;
    bool flags_known = true;
    uint8_t trap = 0;
};

// A worker's outcome of a generated case; `flags_known` false where a side's
// flags are no one call's (a batch library).
CallOutcome OfCase(const Outcome& o, bool flags_known);

// What a run holds its two sides to: the exception flags compared
// (ComparedFlags, 0 for the bits alone), and whether the two sides' atan and
// cos are known to differ (RuntimeDiffers: another C runtime, another CPU),
// the one condition under which the C runtime's share is set apart.
struct CallRules {
    uint8_t flags = 0;
    bool runtimes_differ = false;
};

// The one rule set of vardimox-compare, for generated cases and replayed
// traces alike, on one call both sides made: its entry point (Kind; a
// trace numbers entry points the same), whether it returns an int, and its
// by-value doubles in parameter order (for IntersectCircles x1, y1, r1, x2,
// y2, r2):
// - a trap against a trap is the same; a trap against a return differs;
// - a guard record overwritten, another record count, or another int result
//   differs;
// - a value's bits the same on both sides are the same; NaN on both sides
//   with another sign or payload is NaN only where both sides wrote it (a
//   record left holding the host's NaN against one written over differs);
// - the compared flags count only where both sides' flags are known;
// - the rest differs, unless the runtimes differ and it is the C runtime's
//   share of an IntersectCircles crossing within its bound (RuntimeShare);
//   *rel then receives the move, relative to the circles' size.
Verdict Compare(unsigned entry, bool has_int, const double* values, const CallOutcome& a,
                const CallOutcome& b, const CallRules& rules, double* rel);

// The verdict of one case or recorded call as the report shows it ("the same
// bits", "DIFFERENT", ...) and as --json names it ("same", "different", ...).
const char* VerdictText(Verdict v);
const char* VerdictKey(Verdict v);

bool IsNaN(uint64_t u);

// "wrote past slot 1" and the like, for a guard code of this kind of case.
std::string GuardText(const Case& c, int guard);

} // namespace vxcompare

#endif
