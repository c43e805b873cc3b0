// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The README's first example, built and run by the suite, which checks that
// the README shows this file and what it prints.
#include <Vardimox.h>

#include <cstdio>

int main() {
    CFloatPoint crossing, reference(0, -10); // of the two crossings, the one nearer (0, -10)
    if (IntersectCircles(CFloatPoint(0, 0), 5, CFloatPoint(6, 0), 4, &crossing, &reference))
        std::printf("circles cross at (%.16g, %.16g)\n", crossing.x, crossing.y);

    CFloatPoint slots[2]; // a line crosses a circle at most twice
    int n = IntersectCircleLine(0, 0, 1, -2, -2, 2, 2, slots, nullptr);
    std::printf("the line crosses %d times, first at (%.16g, %.16g)\n", n, slots[0].x, slots[0].y);

    // Circles touching from outside count as apart, yet have a common point.
    std::printf("touching: TypeIntersectCircles %d (CR_APART), ValidPoints %d\n",
                TypeIntersectCircles(CFloatPoint(0, 0), 1, CFloatPoint(2, 0), 1),
                ValidPoints(0, 0, 1, 2, 0, 1));
}
