// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The work of the recorded test hosts (Linux and Windows): one thread's
// calls over all fourteen entry points, with PtRef null, a record of its
// own, PtOut or slot 1, and a member's argument sometimes the object itself,
// folded into one digest of every bit the library gave back. No C or C++
// runtime: the Windows host has none.
#ifndef VARDIMOX_TESTS_RECORD_HOST_WORK_H
#define VARDIMOX_TESTS_RECORD_HOST_WORK_H

#include <Vardimox.h>

#include <stdint.h>

namespace vxrecordhost {

struct Rng {
    uint64_t s;
    uint64_t Next() {
        s += 0x9e3779b97f4a7c15ULL;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Small integers, halves and a few special values: enough crossings,
    // tangencies and NaN to reach every path.
    double Value() {
        const uint64_t r = Next();
        switch (r & 7u) {
        case 0:
            return 0.0;
        case 1:
            return -0.0;
        case 2: {
            uint64_t bits = Next();
            double d;
            __builtin_memcpy(&d, &bits, sizeof d);
            return d;
        }
        default:
            return static_cast<double>(static_cast<int>(r >> 8) % 21 - 10) / 2.0;
        }
    }
};

struct Digest {
    uint64_t h = 0xcbf29ce484222325ULL;
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h = (h ^ ((v >> (8 * i)) & 0xff)) * 0x100000001b3ULL;
        }
    }
    void Add(double d) {
        uint64_t u;
        __builtin_memcpy(&u, &d, sizeof u);
        Add(u);
    }
    void Add(const CFloatPoint& p) {
        Add(p.x);
        Add(p.y);
    }
};

uint64_t Work(uint64_t seed, uint64_t calls) {
    Rng rng{seed};
    Digest d;
    // 32-bit counters and remainders only: a 64-bit one would call a helper
    // of the C runtime on 32-bit Windows.
    unsigned k = 0;
    for (uint64_t i = 0; calls == 0 || i < calls; ++i, k = k == 13 ? 0 : k + 1) {
        const double a = rng.Value(), b = rng.Value(), c = rng.Value(), e = rng.Value(),
                     f = rng.Value(), g = rng.Value(), h = rng.Value();
        const unsigned mode = static_cast<unsigned>(rng.Next() & 3u);
        switch (k) {
        case 0: {
            CFloatPoint p;
            d.Add(p);
            break;
        }
        case 1: {
            CFloatPoint p(a, b);
            d.Add(p);
            break;
        }
        case 2: {
            CFloatPoint p(static_cast<int>(static_cast<uint32_t>(rng.Next()) % 2001u) - 1000, 7,
                          static_cast<int>(static_cast<uint32_t>(rng.Next()) % 2001u) - 1000);
            d.Add(p);
            break;
        }
        case 3: {
            CFloatPoint p(a, b), q(c, e);
            CFloatPoint* self = &p; // assigning a point to itself, as hosts do
            CFloatPoint& r = mode == 0 ? (p = *self) : (p = q);
            d.Add(static_cast<uint64_t>(&r == &p));
            d.Add(p);
            break;
        }
        case 4: {
            CFloatPoint p(a, b), q(c, e);
            d.Add(static_cast<uint64_t>(mode == 0 ? (p == p) : (p == q)));
            break;
        }
        case 5: {
            CFloatPoint p(a, b), q(c, e);
            d.Add(mode == 0 ? p - p : p - q);
            break;
        }
        case 6: {
            CFloatPoint p(a, b), q(c, e);
            d.Add(mode == 0 ? p.Distance(p) : p.Distance(q));
            break;
        }
        case 7: {
            CFloatPoint p(a, b);
            d.Add(p.GetModulo());
            break;
        }
        case 8: {
            CFloatPoint p(a, b);
            d.Add(p.GetModuloSquare());
            break;
        }
        case 9: {
            CFloatPoint p(a, b);
            p.SetPoint(c, e);
            d.Add(p);
            break;
        }
        case 10:
            d.Add(static_cast<uint64_t>(ValidPoints(a, b, c, e, f, g)));
            break;
        case 11:
            d.Add(static_cast<uint64_t>(
                TypeIntersectCircles(CFloatPoint(a, b), c, CFloatPoint(e, f), g)));
            break;
        case 12: {
            CFloatPoint out(9.0, 9.0), ref(h, a);
            CFloatPoint* pref = mode == 0 ? nullptr : (mode == 1 ? &ref : &out);
            if (mode >= 2) {
                out.SetPoint(h, a);
            }
            d.Add(static_cast<uint64_t>(IntersectCircles(CFloatPoint(a, b), c + 3.0,
                                                         CFloatPoint(e, f), g + 3.0, &out, pref)));
            d.Add(out);
            d.Add(ref);
            break;
        }
        default: {
            CFloatPoint slots[2] = {CFloatPoint(9.0, 9.0), CFloatPoint(8.0, 8.0)};
            CFloatPoint ref(h, a);
            CFloatPoint* pref = mode == 0 ? nullptr : (mode == 1 ? &ref : &slots[mode - 2]);
            d.Add(
                static_cast<uint64_t>(IntersectCircleLine(a, b, c + 3.0, e, f, g, h, slots, pref)));
            d.Add(slots[0]);
            d.Add(slots[1]);
            d.Add(ref);
            break;
        }
        }
    }
    return d.h;
}

#if defined(__x86_64__) || defined(__i386__)
// The host's floating-point state as the instructions read and set it, with
// no library between: MXCSR whole (control bits and sticky flags), the x87
// control word, the x87 status word's flags.
struct FpState {
    uint32_t mxcsr;
    uint16_t cw;
    uint16_t flags;
};

inline FpState ReadFpState() {
    FpState s;
    uint16_t sw;
    __asm__ volatile("stmxcsr %0" : "=m"(s.mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(s.cw));
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    s.flags = static_cast<uint16_t>(sw & 0x3fu);
    return s;
}

inline void SetFpState(uint32_t mxcsr, uint16_t cw) {
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
}

// States of a host's own: the defaults (with the platform's x87 word);
// upward with flush-to-zero, denormals-are-zero and an overflow of the
// host's own, the x87 unit toward zero at 24 bits; downward with its own
// inexact, the x87 unit downward at 53 bits.
struct HostFp {
    uint32_t mxcsr;
    uint16_t cw;
};
#if defined(_WIN32)
constexpr uint16_t kHostX87 = 0x027f;
#else
constexpr uint16_t kHostX87 = 0x037f;
#endif
constexpr HostFp kHostStates[] = {{0x1f80, kHostX87},
                                  {0x1f80 | 0x4000 | 0x8000 | 0x0040 | 0x08, 0x0c7f},
                                  {0x1fa0 | 0x2000, 0x067f}};

// One call of each kind of entry point in the state `host`: calls that
// raise nothing, inexact, underflow and denormal (a subnormal operand),
// overflow, invalid (a NaN), and the circle routines through atan and cos.
// seen(name, state) gets the state after each call, which is then set back
// to the host's own, so that each holds one call's flags beside the host's.
template <typename Seen> void EveryKind(const HostFp& host, Seen seen) {
    SetFpState(host.mxcsr, host.cw);
    auto after = [&](const char* name) {
        seen(name, ReadFpState());
        SetFpState(host.mxcsr, host.cw);
    };
    volatile double sub = 0x1p-1060;
    volatile double nan = __builtin_nan("");
    volatile double sink = 0;
    CFloatPoint a(1.0, 2.0);
    after("constructor");
    CFloatPoint b(4.0, 6.5), tiny(sub, sub);
    sink = a.Distance(b);
    after("Distance");
    sink = tiny.GetModuloSquare();
    after("GetModuloSquare tiny");
    sink = CFloatPoint(0x1p1000, 0x1p1000).GetModuloSquare();
    after("GetModuloSquare huge");
    CFloatPoint c = a - b;
    a = c;
    sink = a == b;
    after("operator-, =, ==");
    sink = ValidPoints(0.0, 0.0, 1.0, nan, 0.5, 1.0);
    after("ValidPoints NaN");
    const CFloatPoint c1(0.0, 0.0), c2(1.5, 0.75);
    sink = TypeIntersectCircles(c1, 1.0, c2, 1.25);
    after("TypeIntersectCircles");
    CFloatPoint out[2];
    sink = IntersectCircles(c1, 1.0, c2, 1.25, out, nullptr);
    after("IntersectCircles");
    sink = IntersectCircleLine(0.0, 0.0, 1.0, -2.0, 0.3, 2.0, 0.4, out, &b);
    after("IntersectCircleLine");
    (void)sink;
}
#endif

} // namespace vxrecordhost

#endif
