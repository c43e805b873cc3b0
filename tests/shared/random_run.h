// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Every entry point over a fixed stream of pseudo-random and adversarial
// inputs, folded into one 64-bit digest of all the result bits. Linux and
// Windows hosts compute it from the same stream and must arrive at the same
// value: the library promises the same bits on every platform. Two things are
// left out of the digest because the platforms may rightly differ there: the
// coordinates of IntersectCircles in general position (they pass through the
// C library's atan and cos) and NaN payloads (every NaN folds as one value).
// No standard header: the Windows host has no C runtime.
#ifndef VARDIMOX_TESTS_SHARED_RANDOM_RUN_H
#define VARDIMOX_TESTS_SHARED_RANDOM_RUN_H

#include <Vardimox.h>

#include <portable.h>

namespace vxrandom {

// splitmix64: the same stream on every platform.
struct Rng {
    unsigned long long state;
    unsigned long long Next() {
        unsigned long long z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
};

// Values that sit on the borders the routines draw: zeros of both signs,
// tangency distances, the float threshold, overflow and underflow, NaN.
constexpr double kSpecial[] = {
    0.0,     -0.0,     1.0,    -1.0,   2.0,       0.5,           3.0,
    4.0,     5.0,      0.1,    0.9,    1e-9,      1e10,          1e39,
    1e154,   1e200,    -1e200, 1e-170, 0x1p-1074, 0x1.ffffffp+0, 0x1.fffffefffffffp+0,
    VXT_INF, -VXT_INF, VXT_NAN};

// Writes the value into `out` rather than returning it: on 32-bit x86 a
// returned double passes through the x87 unit, which turns a signalling NaN
// into a quiet one, and the stream must hold the same bits on every platform
// and at every optimisation level.
inline void Pick(Rng& rng, double& out) {
    // 32-bit remainders: a 64-bit one needs a helper of the C runtime on
    // 32-bit Windows.
    const unsigned long long u = rng.Next();
    const unsigned high = static_cast<unsigned>(u >> 32);
    switch (u & 3) {
    case 0:
        out = kSpecial[high % (sizeof kSpecial / sizeof kSpecial[0])];
        break;
    case 1:
        out = static_cast<double>(static_cast<int>(high % 17u) - 8);
        break;
    case 2:
        // Uniform on [-10, 10): exact operations, the same on every platform.
        out = (static_cast<double>(rng.Next() >> 11) * 0x1p-53) * 20.0 - 10.0;
        break;
    default: {
        const unsigned long long bits = rng.Next();
        VXT_MEMCPY(&out, &bits, sizeof out);
        break;
    }
    }
}

// FNV-1a over the result bits.
struct Digest {
    unsigned long long h = 0xcbf29ce484222325ULL;
    void Byte(unsigned char b) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    void Word(unsigned long long w) {
        for (int i = 0; i < 8; ++i) {
            Byte(static_cast<unsigned char>(w >> (8 * i)));
        }
    }
    void Int(int v) { Word(static_cast<unsigned long long>(static_cast<unsigned>(v))); }
    void Dbl(const double& v) {
        unsigned long long u;
        VXT_MEMCPY(&u, &v, sizeof u);
        Word(v != v ? 0x7ff8000000000000ULL : u);
    }
    void Pt(const CFloatPoint& p) {
        Dbl(p.x);
        Dbl(p.y);
    }
};

constexpr unsigned long long kSeed = 20261222;
constexpr int kRounds = 100000;
// What Run(kSeed, kRounds) gives. A change of this value is a change of the
// library's results: every host that depends on them sees it too.
constexpr unsigned long long kDigest = 0x045c447bb9328a23ULL;

inline unsigned long long Run(unsigned long long seed, int rounds) {
    Rng rng{seed};
    Digest d;
    for (int i = 0; i < rounds; ++i) {
        double v[9];
        for (double& x : v) {
            Pick(rng, x);
        }
        // Shared coordinates send the circle routines down their same-y,
        // same-x and vertical paths.
        const unsigned long long shape = rng.Next();
        if ((shape & 7) == 0) {
            v[4] = v[1];
        } else if ((shape & 7) == 1) {
            v[3] = v[0];
        } else if ((shape & 7) == 2) {
            v[5] = v[3];
        }
        // Crossing circles in general position whose radical line is so
        // steep (slope at most 1e-9) that atan returns its argument and cos
        // rounds to 1 in every C library: their crossings are the same bits
        // everywhere and go into the digest. At unit scale the foot point
        // and the half-chord are of one size, so every rounding shows.
        const bool tiny_angle = (shape & 7) == 3;
        if (tiny_angle) {
            auto unit = [&rng] { return static_cast<double>(rng.Next() >> 11) * 0x1p-53; };
            const double dy = unit() * 0.5 + 0.5;
            v[0] = unit() * 20.0 - 10.0;
            v[1] = unit() * 20.0 - 10.0;
            v[3] = v[0] + (unit() * 2.0 - 1.0) * 1e-9 * dy;
            v[4] = v[1] + dy;
            v[2] = dy * (unit() * 0.5 + 0.5);
            v[5] = dy * (unit() * 0.5 + 0.5);
        }
        const int ref_mode = static_cast<int>(static_cast<unsigned>(shape >> 32) % 3u);

        CFloatPoint p(v[0], v[1]);
        CFloatPoint q(v[2], v[3]);
        d.Pt(p - q);
        d.Dbl(p.Distance(q));
        d.Dbl(p.GetModulo());
        d.Dbl(q.GetModuloSquare());
        d.Int(p == q);
        CFloatPoint r;
        r = q;
        r.SetPoint(v[4], r.y);
        d.Pt(r);
        unsigned long long bits;
        VXT_MEMCPY(&bits, &v[0], sizeof bits);
        d.Pt(CFloatPoint(static_cast<int>(bits & 0xffffffffULL), 0, static_cast<int>(bits >> 32)));

        d.Int(ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]));
        d.Int(TypeIntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]), v[5]));

        CFloatPoint out(7.0, 7.0);
        CFloatPoint ref(v[6], v[7]);
        CFloatPoint* ref_arg = ref_mode == 0 ? nullptr : ref_mode == 1 ? &ref : &out;
        if (ref_mode == 2) {
            out = ref;
        }
        const int found = IntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]),
                                           v[5], &out, ref_arg);
        d.Int(found);
        // In general position the crossing went through atan and cos.
        const bool general = !(v[1] == v[4]) && !tiny_angle;
        if (!(found == 1 && general)) {
            d.Pt(out);
        }

        CFloatPoint slots[2] = {CFloatPoint(v[8], 1.0), CFloatPoint(2.0, v[8])};
        CFloatPoint* line_ref = ref_mode == 0 ? nullptr : ref_mode == 1 ? &ref : &slots[1];
        d.Int(IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], slots, line_ref));
        d.Pt(slots[0]);
        d.Pt(slots[1]);
    }
    return d.h;
}

} // namespace vxrandom

#endif
