/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * A host built with MinGW-w64 gcc, in C, against Vardimox.dll: linked through
 * the DLL's import library with a plain -lVardimox, started by MinGW's own
 * start-up code, which leaves the x87 unit at 64-bit precision (control word
 * 0x37F). The library computes on SSE2 alone, so the bits are the ones every
 * other host gets. */
#include <Vardimox.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void expect_bits(const char* what, double got, double want) {
    if (memcmp(&got, &want, sizeof got) != 0) {
        printf("FAILED: %s: got %a, want %a\n", what, got, want);
        ++failures;
    }
}

int main(void) {
    unsigned short control = 0;
    CFloatPoint slots[2];
    CFloatPoint c1 = {0.0, 0.0};
    CFloatPoint c2 = {6.0, 0.0};
    CFloatPoint reference = {0.0, -10.0};
    CFloatPoint crossing = {0.0, 0.0};
    int n;

    __asm__ volatile("fnstcw %0" : "=m"(control));
    printf("x87 control word 0x%03x\n", control);

    /* A square root the x87 unit at 64-bit precision rounds twice. */
    n = IntersectCircleLine(0, 0, 1, 2e-6, -5, 2e-6, 5, slots, NULL);
    if (n != 2) {
        printf("FAILED: IntersectCircleLine gave %d\n", n);
        ++failures;
    }
    expect_bits("slot 0 y", slots[0].y, 0x1.fffffffffb9a1p-1);
    expect_bits("slot 1 y", slots[1].y, -0x1.fffffffffb9a1p-1);

    if (IntersectCircles(c1, 5.0, c2, 4.0, &crossing, &reference) != 1) {
        printf("FAILED: IntersectCircles found nothing\n");
        ++failures;
    }
    expect_bits("IntersectCircles x", crossing.x, 3.75);
    expect_bits("IntersectCircles y", crossing.y, -0x1.a751f9447b724p+1);
    if (TypeIntersectCircles(c1, 1.0, c2, 5.0) != CR_APART || ValidPoints(0, 0, 1, 2, 0, 1) != 1) {
        printf("FAILED: pair tests\n");
        ++failures;
    }
    printf(failures ? "MinGW C host: FAILED\n" : "MinGW C host: passed\n");
    return failures ? 1 : 0;
}
