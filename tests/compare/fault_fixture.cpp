// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Test fixtures, never shipped: the library with one fault each, chosen by
// VXF_FAULT at compile time. The two circle routines are the library's own
// inline arithmetic with the fault added; every other entry point is the
// library's. vardimox-compare must give each its own verdict.
//   VXF_CRASH    IntersectCircles crashes on its 5000th call
//   VXF_HANG     IntersectCircleLine never returns from its 3000th call
//   VXF_PAST     IntersectCircleLine writes one record past its two slots
//                when it finds two crossings
//   VXF_REF      IntersectCircles writes a NaN into a PtRef record of its own
//   VXF_NANOUT   IntersectCircles leaves PtOut unwritten when it would write
//                a NaN crossing and return 1
//   VXF_PAYLOAD  every NaN coordinate either routine writes has its sign
//                flipped: NaN only
//   VXF_OVERFLOW IntersectCircleLine raises overflow after every call that
//                finds two crossings, its results unchanged: other flags at
//                the default settings, a trap where overflow is unmasked
//   VXF_ROUND    IntersectCircles sets the rounding downward on its 2000th
//                call and leaves it so
//   VXF_FTZ      nothing in the arithmetic: on Linux the fixture is linked
//                with -ffast-math, whose start-up code turns on flush-to-zero
//                for the process that loads it; the Windows DLL does the same
//                in its entry routine
#include "circles/intersect_circle_line.h"
#include "circles/intersect_circles.h"

// No C runtime header: the Windows fixtures are built without one, as the DLL is.
#define VXF_ISNAN(d) __builtin_isnan(d)

#define VXF_CRASH 1
#define VXF_HANG 2
#define VXF_PAST 3
#define VXF_REF 4
#define VXF_NANOUT 5
#define VXF_PAYLOAD 6
#define VXF_FTZ 7
#define VXF_OVERFLOW 8
#define VXF_ROUND 9

#if VXF_FAULT == VXF_ROUND && !defined(_WIN32)
#include <fenv.h>
#endif

namespace {

int circle_calls = 0;
int line_calls = 0;

#if VXF_FAULT == VXF_PAYLOAD
void FlipNaN(double* d) {
    if (VXF_ISNAN(*d)) {
        unsigned long long u;
        __builtin_memcpy(&u, d, sizeof u);
        u ^= 1ULL << 63;
        __builtin_memcpy(d, &u, sizeof u);
    }
}
#endif

} // namespace

#if defined(_WIN32) && VXF_FAULT == VXF_FTZ
extern "C" {
int _fltused = 0;

// As a DLL built for speed may do when it is loaded: flush-to-zero and
// denormals-are-zero on for the whole process.
int __stdcall DllMain(void* module, unsigned long reason, void* reserved) {
    (void)module;
    (void)reserved;
    if (reason == 1) { // DLL_PROCESS_ATTACH
        __builtin_ia32_ldmxcsr(__builtin_ia32_stmxcsr() | 0x8040);
    }
    return 1;
}
}
#endif

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    ++circle_calls;
#if VXF_FAULT == VXF_ROUND
    if (circle_calls == 2000) {
#if defined(_WIN32)
        __builtin_ia32_ldmxcsr((__builtin_ia32_stmxcsr() & ~0x6000u) | 0x2000u);
#else
        fesetround(FE_DOWNWARD);
#endif
    }
#endif
#if VXF_FAULT == VXF_CRASH
    if (circle_calls == 5000) {
        *static_cast<volatile int*>(nullptr) = 1;
    }
#endif
#if VXF_FAULT == VXF_NANOUT
    const CFloatPoint before = *PtOut;
#endif
    const int n = vardimox::IntersectCircles(vardimox::Vec{center1.x, center1.y}, r1,
                                             vardimox::Vec{center2.x, center2.y}, r2, PtOut, PtRef);
#if VXF_FAULT == VXF_NANOUT
    if (n == 1 && (VXF_ISNAN(PtOut->x) || VXF_ISNAN(PtOut->y))) {
        *PtOut = before;
    }
#elif VXF_FAULT == VXF_REF
    if (PtRef != nullptr && PtRef != PtOut) {
        PtRef->x = __builtin_nan("");
    }
#elif VXF_FAULT == VXF_PAYLOAD
    if (n == 1) {
        FlipNaN(&PtOut->x);
        FlipNaN(&PtOut->y);
    }
#endif
    return n;
}

int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                      double x2, double y2, CFloatPoint* PtOut,
                                      CFloatPoint* PtRef) {
    ++line_calls;
#if VXF_FAULT == VXF_HANG
    if (line_calls == 3000) {
        volatile int spin = 1;
        while (spin) {
        }
    }
#endif
    const int n = vardimox::IntersectCircleLine(cx, cy, r, x1, y1, x2, y2, PtOut, PtRef);
#if VXF_FAULT == VXF_PAST
    if (n == 2) {
        PtOut[2] = PtOut[1];
    }
#elif VXF_FAULT == VXF_OVERFLOW
    if (n == 2) {
        volatile double big = 0x1p1000;
        big = big * big;
    }
#elif VXF_FAULT == VXF_PAYLOAD
    for (int i = 0; i < n; ++i) {
        FlipNaN(&PtOut[i].x);
        FlipNaN(&PtOut[i].y);
    }
#endif
    return n;
}
