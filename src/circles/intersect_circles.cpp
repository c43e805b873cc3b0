// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "intersect_circles.h"

// On Windows the entry point runs the first half of the pair test itself and
// hands circles that are not apart on to the rest of the routine, which stays
// out of line. The crossing keeps more doubles live than the registers the
// Windows conventions let a routine use freely: on x64 it saves and restores
// xmm6 to xmm15, which belong to the caller, and on x86 it realigns its frame
// for 16-byte spill slots. Circles found apart cost the call and the test
// alone.
//
// The entry point keeps nothing live past the test, so that it needs no
// register of the caller's either. The rest takes the entry point's
// parameters in the same places (the centres by address on x64, where the
// caller passes them so; on the stack on x86), so that the hand-over is a
// jump with no argument copied.
//
// Under the System V convention a routine saves no register and realigns
// nothing, and the routine stays whole: split, its crossings in general
// position took longer (bench/README.md).
#if defined(_WIN32)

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

namespace vardimox {

// Not static: a compiler may change the parameters of a function only this
// file calls (by value for by address, registers for the stack), and the call
// would then no longer be a jump.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#elif defined(_MSC_VER)
__declspec(noinline)
#endif
int VARDIMOX_CALL
CrossOverlapping(CentreParam center1, double r1, CentreParam center2, double r2, CFloatPoint* PtOut,
                 CFloatPoint* PtRef) {
    const Vec c1 = Centre(center1);
    const Vec c2 = Centre(center2);
    if (PairIdentical(c1, r1, c2, r2)) {
        return 0;
    }
    NoNote note;
    return CrossCircles(c1, r1, c2, r2, PtOut, PtRef, note);
}

} // namespace vardimox

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    vardimox::NoNote note;
    if (vardimox::PairApart(vardimox::Vec{center1.x, center1.y}, r1,
                            vardimox::Vec{center2.x, center2.y}, r2, note)) {
        return 0;
    }
    return vardimox::CrossOverlapping(Pass(center1), r1, Pass(center2), r2, PtOut, PtRef);
}

#else

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    return vardimox::IntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                      vardimox::Vec{center2.x, center2.y}, r2, PtOut, PtRef);
}

#endif
