// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "intersect_circles.h"

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))

// On 32-bit Windows the entry point runs the pair test itself and hands
// overlapping circles on to the crossing, which stays out of line. The
// crossing keeps more doubles live than the eight SSE registers hold, so its
// frame is realigned for 16-byte spill slots; circles the pair test turns away
// no longer set that frame up and take it down (1.3 to 1.5 ns a call, with no
// cost to the crossings). The crossing takes the entry point's parameters in
// the same places, so the hand-over is a jump, with no argument copied.
//
// Elsewhere the routine stays whole: on x64 Windows the split made every
// crossing 1.5 to 2.7 ns slower for 2.4 ns saved on circles apart, and under
// the System V convention (Linux) the routine saves no register and realigns
// nothing, so a jump would only add to the crossings.
namespace vardimox {

// Not static: a compiler may change the parameters of a function only this
// file calls (registers for the stack), and the call would then no longer be
// a jump.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#elif defined(_MSC_VER)
__declspec(noinline)
#endif
int VARDIMOX_CALL
CrossOverlapping(CFloatPoint center1, double r1, CFloatPoint center2, double r2, CFloatPoint* PtOut,
                 CFloatPoint* PtRef) {
    NoNote note;
    return CrossCircles(Vec{center1.x, center1.y}, r1, Vec{center2.x, center2.y}, r2, PtOut, PtRef,
                        note);
}

} // namespace vardimox

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    if (vardimox::TypeIntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                       vardimox::Vec{center2.x, center2.y}, r2) != CR_OVERLAP) {
        return 0;
    }
    return vardimox::CrossOverlapping(center1, r1, center2, r2, PtOut, PtRef);
}

#else

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    return vardimox::IntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                      vardimox::Vec{center2.x, center2.y}, r2, PtOut, PtRef);
}

#endif
