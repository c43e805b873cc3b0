// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Which calls go through the C runtime's atan and cos, decided by the
// routine's own tests on the inputs, not by the size of a difference: the
// comparison of generated cases and the replay of a trace both ask here.
#ifndef VARDIMOX_TOOLS_COMPARE_RUNTIME_SHARE_H
#define VARDIMOX_TOOLS_COMPARE_RUNTIME_SHARE_H

// The plain view of the public header: the tool calls no member through it
// (it needs only the routine's constants), and MinGW-w64, which builds the
// Windows tool, cannot call the DLL's members by their MSVC names.
#if !defined(VARDIMOX_C_VIEW)
#define VARDIMOX_C_VIEW 1
#endif
#include "circles/pair_tests.h"

namespace vxcompare {

// True when IntersectCircles on these circles reaches its general crossing,
// where the centres differ in both coordinates and the offset along x is
// cos(atan(slope)) times the half-chord: not apart, not identical, centres
// not equal, neither the doubled y nor the doubled x equal. The expressions
// are the routine's, so a tie or an overflow falls as it does there. Whether
// the radicand was negative (no crossing, nothing through atan) shows in the
// result, 0, which a caller compares first.
inline bool ThroughAtanCos(double x1, double y1, double r1, double x2, double y2, double r2) {
    vardimox::NoNote note;
    const vardimox::Vec c1{x1, y1};
    const vardimox::Vec c2{x2, y2};
    if (vardimox::PairApart(c1, r1, c2, r2, note) || vardimox::PairIdentical(c1, r1, c2, r2) ||
        vardimox::Equal(c1, c2)) {
        return false;
    }
    return ((-2.0) * y1) != ((-2.0) * y2) && ((-2.0) * x1) != ((-2.0) * x2);
}

// The relative difference of two doubles that are both numbers, as the
// largest of the C runtime's share reports it.
inline double RelativeDifference(double a, double b) {
    const double d = a > b ? a - b : b - a;
    const double m = (a < 0 ? -a : a) > (b < 0 ? -b : b) ? (a < 0 ? -a : a) : (b < 0 ? -b : b);
    return m == 0 ? 0 : d / m;
}

} // namespace vxcompare

#endif
