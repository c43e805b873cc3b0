// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include <Vardimox.h>

#include <cstdio>

int main() {
    CFloatPoint a(1, 1);
    CFloatPoint b(4, 5);
    CFloatPoint out;
    CFloatPoint ref(0, 10);
    // Both crossings have x = (25 - 16 + 36) / 12 = 3.75, with y about ±3.307, so the x check
    // holds for either.
    const int found = IntersectCircles(CFloatPoint(0, 0), 5, CFloatPoint(6, 0), 4, &out, &ref);
    std::printf("distance %g, crossing (%g, %g)\n", a.Distance(b), out.x, out.y);
    // Offsets of 3 and 4 make the distance exactly 5, which a double holds without rounding.
    return (a.Distance(b) == 5.0 && found == 1 && out.x == 3.75) ? 0 : 1;
}
