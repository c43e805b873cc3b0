/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * Uses every declaration of the public header, compiled as C (C89 on) and as
 * C++ (C++98 on) with -pedantic -Werror: hosts are often built by old
 * compilers, and the header must not need a newer language than theirs. */
#include <Vardimox.h>

#if defined(__cplusplus) && !defined(VARDIMOX_C_VIEW)
double uses_members(void) {
    CFloatPoint a(1, 2);
    CFloatPoint b(1, 0, 2);
    CFloatPoint c;
    CFloatPoint d(a);
    c = b;
    c.SetPoint(3.0, 4.0);
    CFloatPoint e = c - d;
    return (a == b) + a.Distance(c) + e.GetModulo() + e.GetModuloSquare();
}
#endif

int uses_functions(CFloatPoint* out, CFloatPoint* ref) {
    CFloatPoint c1;
    CFloatPoint c2;
    c1.x = 0.0;
    c1.y = 0.0;
    c2 = c1;
    c2.x = 6.0;
    return ValidPoints(0, 0, 1, 2, 0, 1) + TypeIntersectCircles(c1, 5.0, c2, 4.0) +
           IntersectCircles(c1, 5.0, c2, 4.0, out, ref) +
           IntersectCircleLine(0, 0, 1, -2, 0, 2, 0, out, ref) + (int)CR_IDENTICAL;
}
