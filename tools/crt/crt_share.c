/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * The C runtime's share of the DLL's bits, measured on one machine: the
 * crossings of IntersectCircles whose centres differ in both coordinates,
 * the only results that pass through atan and cos. Each crossing is computed
 * under both precisions of the x87 control word, 0x27F (53-bit: MSVC's C
 * runtime, a freestanding host) and 0x37F (64-bit: MinGW's start-up code),
 * by one DLL or by two (two variants, or a host's present DLL and a
 * candidate), and the tool counts the crossings whose bits differ.
 *
 * Built by hand with MinGW-w64, for the architecture of the DLLs:
 *   i686-w64-mingw32-gcc -O2 -msse2 -mfpmath=sse -I include \
 *       tools/crt/crt_share.c -o crt_share.exe
 *   crt_share.exe [--cases N] A.dll [B.dll]
 * (under Wine: wine crt_share.exe ...). Exit status with two DLLs: 0 the same
 * crossings at both control words, 1 differences, 2 a usage error or a DLL
 * that cannot be loaded. docs/windows.md has its figures. */
#include <Vardimox.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef int(__cdecl* CirclesFn)(CFloatPoint, double, CFloatPoint, double, CFloatPoint*,
                                CFloatPoint*);

struct Case {
    CFloatPoint c1, c2, ref;
    double r1, r2;
};

/* splitmix64: the same cases on every run. */
static unsigned long long state = 1;
static double Unit(void) {
    unsigned long long z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return (double)(z >> 11) * 0x1p-53;
}

static void SetControlWord(unsigned short word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}

/* Loads the DLL from a private copy, so that two files named Vardimox.dll
 * load as two modules. */
static CirclesFn Load(const char* path, const char* copy) {
    HMODULE dll;
    CirclesFn f;
    if (!CopyFileA(path, copy, FALSE)) {
        fprintf(stderr, "crt_share: cannot copy %s\n", path);
        exit(2);
    }
    dll = LoadLibraryA(copy);
    f = dll ? (CirclesFn)(void (*)(void))GetProcAddress(dll, "IntersectCircles") : NULL;
    if (f == NULL) {
        fprintf(stderr, "crt_share: %s is not a Vardimox DLL\n", path);
        exit(2);
    }
    return f;
}

static int Same(const CFloatPoint* a, const CFloatPoint* b) {
    return memcmp(a, b, sizeof *a) == 0;
}

/* How far apart two doubles of one sign are, in units in the last place. */
static unsigned long long Ulps(double a, double b) {
    long long ia, ib;
    memcpy(&ia, &a, sizeof ia);
    memcpy(&ib, &b, sizeof ib);
    if ((ia < 0) != (ib < 0)) {
        return ~0ULL;
    }
    return ia > ib ? (unsigned long long)(ia - ib) : (unsigned long long)(ib - ia);
}

/* The crossings of `a` and `b` that differ, and the largest difference: in
 * units in the last place of the coordinate (large where a coordinate is
 * near zero against the size of the drawing) and in absolute terms. */
static long Tally(const char* what, const CFloatPoint* a, const CFloatPoint* b, long cases) {
    long i, differ = 0;
    unsigned long long most = 0;
    double apart = 0.0;
    for (i = 0; i < cases; ++i) {
        if (!Same(&a[i], &b[i])) {
            unsigned long long ux = Ulps(a[i].x, b[i].x);
            unsigned long long uy = Ulps(a[i].y, b[i].y);
            ++differ;
            most = ux > most ? ux : most;
            most = uy > most ? uy : most;
            apart = __builtin_fmax(apart, __builtin_fabs(a[i].x - b[i].x));
            apart = __builtin_fmax(apart, __builtin_fabs(a[i].y - b[i].y));
        }
    }
    printf("%s: %ld of %ld differ", what, differ, cases);
    if (differ != 0) {
        printf(", by at most %llu ulp of a coordinate, %.3g in absolute terms", most, apart);
    }
    printf("\n");
    return differ;
}

int main(int argc, char** argv) {
    static const unsigned short words[2] = {0x27f, 0x37f};
    long cases = 1000000;
    int first = 1;
    int dlls;
    CirclesFn fn[2];
    struct Case* table;
    CFloatPoint* out[2][2]; /* [dll][word] */
    long i, found = 0;
    int d, w;

    if (argc > 2 && strcmp(argv[1], "--cases") == 0) {
        cases = atol(argv[2]);
        first = 3;
    }
    dlls = argc - first;
    if (dlls < 1 || dlls > 2 || cases <= 0) {
        fprintf(stderr, "usage: crt_share [--cases N] A.dll [B.dll]\n");
        return 2;
    }
    fn[0] = Load(argv[first], "crt_share_a.dll");
    fn[1] = dlls == 2 ? Load(argv[first + 1], "crt_share_b.dll") : fn[0];

    /* Overlapping circles whose centres differ in x and in y, at the scale of
     * a drawing: the general position, through atan and cos. */
    table = malloc(sizeof *table * (size_t)cases);
    for (d = 0; d < 2; ++d) {
        for (w = 0; w < 2; ++w) {
            out[d][w] = malloc(sizeof(CFloatPoint) * (size_t)cases);
        }
    }
    for (i = 0; i < cases; ++i) {
        struct Case* c = &table[i];
        double dx, dy, dist;
        c->c1.x = Unit() * 200.0 - 100.0;
        c->c1.y = Unit() * 200.0 - 100.0;
        do {
            dx = Unit() * 20.0 - 10.0;
            dy = Unit() * 20.0 - 10.0;
        } while (dx == 0.0 || dy == 0.0);
        c->c2.x = c->c1.x + dx;
        c->c2.y = c->c1.y + dy;
        dist = __builtin_sqrt(dx * dx + dy * dy);
        c->r1 = dist * (0.2 + Unit());
        c->r2 =
            __builtin_fabs(dist - c->r1) + (dist + c->r1 - __builtin_fabs(dist - c->r1)) * Unit();
        c->ref.x = Unit() * 200.0 - 100.0;
        c->ref.y = Unit() * 200.0 - 100.0;
    }

    for (d = 0; d < dlls; ++d) {
        for (w = 0; w < 2; ++w) {
            SetControlWord(words[w]);
            for (i = 0; i < cases; ++i) {
                const struct Case* c = &table[i];
                CFloatPoint ref = c->ref;
                out[d][w][i].x = 0.0;
                out[d][w][i].y = 0.0;
                if (fn[d](c->c1, c->r1, c->c2, c->r2, &out[d][w][i], &ref) == 1 && d == 0 &&
                    w == 0) {
                    ++found;
                }
            }
        }
    }
    SetControlWord(0x27f);

    printf("%ld general-position cases, %ld crossings\n", cases, found);
    for (d = 0; d < dlls; ++d) {
        char what[600];
        snprintf(what, sizeof what, "%s, 0x27F against 0x37F", argv[first + d]);
        Tally(what, out[d][0], out[d][1], cases);
    }
    if (dlls == 2) {
        long differ = Tally("A against B at 0x27F", out[0][0], out[1][0], cases);
        differ += Tally("A against B at 0x37F", out[0][1], out[1][1], cases);
        printf(differ == 0 ? "result: A and B give the same crossings at both control words\n"
                           : "result: A and B DIFFER\n");
        return differ == 0 ? 0 : 1;
    }
    return 0;
}
