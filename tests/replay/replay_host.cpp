// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A one-thread host for the replay tests, linked against the library in the
// ordinary way (the recording library takes its place when it is recorded):
//
//   replay_host ftz CALLS      distances, squares and crossings whose
//                              intermediates are subnormal; half-way it turns
//                              flush-to-zero and denormals-are-zero on, as a
//                              host built for speed runs
//   replay_host circles CALLS  crossings of circles whose centres differ in
//                              both coordinates: the results that go through
//                              the C runtime's atan and cos
//   replay_host nan CALLS      crossings whose coordinates are NaN, written
//                              over an output record that holds a NaN of the
//                              host's own
//
// It prints one digest of every bit the library gave back.
#include <Vardimox.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

uint64_t g_state = 1;

uint64_t Next() {
    uint64_t z = (g_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Uniform in [lo, hi).
double Uniform(double lo, double hi) {
    return lo + ((hi - lo) * (static_cast<double>(Next() >> 11) * 0x1p-53));
}

uint64_t g_digest = 0xcbf29ce484222325ULL;

void Add(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    for (int i = 0; i < 8; ++i) {
        g_digest = (g_digest ^ ((u >> (8 * i)) & 0xff)) * 0x100000001b3ULL;
    }
}

void Subnormal(uint64_t calls) {
    for (uint64_t i = 0; i < calls; ++i) {
        // The first half in the default state, the rest with flush-to-zero
        // and denormals-are-zero: the trace must follow the change.
#if defined(__x86_64__) || defined(__i386__)
        if (i == calls / 2) {
            _mm_setcsr(_mm_getcsr() | 0x8040);
        }
#endif
        // Coordinates near 1e-160: their squares are subnormal.
        CFloatPoint a(Uniform(-4e-160, 4e-160), Uniform(-4e-160, 4e-160));
        CFloatPoint b(Uniform(-4e-160, 4e-160), Uniform(-4e-160, 4e-160));
        Add(a.Distance(b));
        Add(a.GetModuloSquare());
        Add(a.GetModulo());
        CFloatPoint out(0.0, 0.0);
        Add(IntersectCircles(a, 3e-160, b, 3e-160, &out, nullptr));
        Add(out.x);
        Add(out.y);
    }
}

void Circles(uint64_t calls) {
    for (uint64_t i = 0; i < calls; ++i) {
        CFloatPoint a(Uniform(-100, 100), Uniform(-100, 100));
        CFloatPoint b(a.x + Uniform(-50, 50), a.y + Uniform(-50, 50));
        const double d = a.Distance(b);
        CFloatPoint out(0.0, 0.0);
        CFloatPoint ref(Uniform(-100, 100), Uniform(-100, 100));
        Add(IntersectCircles(a, Uniform(0.6, 1.0) * d, b, Uniform(0.6, 1.0) * d, &out,
                             (i & 1) ? &ref : nullptr));
        Add(out.x);
        Add(out.y);
    }
}

void NaNCrossings(uint64_t calls) {
    const uint64_t own = 0x7ff800000000abcdULL;
    double host_nan;
    std::memcpy(&host_nan, &own, sizeof host_nan);
    for (uint64_t i = 0; i < calls; ++i) {
        CFloatPoint a(__builtin_nan(""), Uniform(-1, 1));
        CFloatPoint b(5.0, a.y);
        CFloatPoint out(host_nan, host_nan);
        Add(IntersectCircles(a, 1.0, b, 1.0, &out, nullptr));
        Add(out.x);
        Add(out.y);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "ftz") != 0 && std::strcmp(argv[1], "circles") != 0 &&
                      std::strcmp(argv[1], "nan") != 0)) {
        std::fprintf(stderr, "usage: replay_host ftz|circles|nan CALLS\n");
        return 2;
    }
    const uint64_t calls = std::strtoull(argv[2], nullptr, 10);
    if (argv[1][0] == 'f') {
        Subnormal(calls);
    } else if (argv[1][0] == 'n') {
        NaNCrossings(calls);
    } else {
        Circles(calls);
    }
    std::printf("digest 0x%016" PRIx64 "\n", g_digest);
    return 0;
}
