// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "intersect_circles.h"

// The entry point runs the pair test itself and hands overlapping circles on
// to the crossing, which stays out of line. Most calls of a host that sweeps
// candidates end at the pair test, and that path then costs no more than the
// test: on x64 Windows the crossing keeps enough doubles live to use xmm6 to
// xmm15, which belong to the caller and are saved and restored around every
// call to the function that uses them, early return or not. The crossing takes
// its parameters where the entry point receives them (the centres by address
// on x64 Windows, where the caller passes them so; by value elsewhere), so the
// hand-over is a jump, with no argument copied.
namespace {

#if defined(_WIN64)
using CentreParam = const CFloatPoint*;
VARDIMOX_INLINE vardimox::Vec Centre(CentreParam c) {
    return vardimox::Vec{c->x, c->y};
}
VARDIMOX_INLINE CentreParam Pass(const CFloatPoint& c) {
    return &c;
}
#else
using CentreParam = CFloatPoint;
VARDIMOX_INLINE vardimox::Vec Centre(const CentreParam& c) {
    return vardimox::Vec{c.x, c.y};
}
VARDIMOX_INLINE const CFloatPoint& Pass(const CFloatPoint& c) {
    return c;
}
#endif

} // namespace

// Not static: a compiler may change the parameters of a function only this
// file calls (by value for by address, registers for the stack), and the call
// would then no longer be a jump.
namespace vardimox {
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#elif defined(_MSC_VER)
__declspec(noinline)
#endif
int VARDIMOX_CALL
CrossOverlapping(CentreParam center1, double r1, CentreParam center2, double r2, CFloatPoint* PtOut,
                 CFloatPoint* PtRef) {
    vardimox::NoNote note;
    return CrossCircles(Centre(center1), r1, Centre(center2), r2, PtOut, PtRef, note);
}
} // namespace vardimox

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    if (vardimox::TypeIntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                       vardimox::Vec{center2.x, center2.y}, r2) != CR_OVERLAP) {
        return 0;
    }
    return vardimox::CrossOverlapping(Pass(center1), r1, Pass(center2), r2, PtOut, PtRef);
}
