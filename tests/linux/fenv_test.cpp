// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A host's floating-point environment is its own: no entry point may change
// the rounding mode, the exception masks, flush-to-zero or denormals-are-zero
// in MXCSR, or the x87 control word (precision and rounding), whatever the
// host has set. The sticky exception flags are left out: an operation that
// overflows rightly raises its flag.
#include <gtest/gtest.h>

#include <Vardimox.h>

#include "check.h"

#include <cmath>
#include <cstdint>
#include <functional>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define VARDIMOX_TEST_X86 1
#endif

namespace {

#ifdef VARDIMOX_TEST_X86
struct Environment {
    unsigned mxcsr;
    std::uint16_t x87;
    bool operator==(const Environment& o) const { return mxcsr == o.mxcsr && x87 == o.x87; }
};

// MXCSR's control bits: everything but the six sticky flags (bits 0-5).
constexpr unsigned kMxcsrFlags = 0x3f;

Environment Read() {
    Environment e;
    e.mxcsr = _mm_getcsr() & ~kMxcsrFlags;
    __asm__ volatile("fnstcw %0" : "=m"(e.x87));
    return e;
}

// Environments a host may run under, exceptions masked: the defaults; round
// toward zero with flush-to-zero and denormals-are-zero; round up, with the
// x87 unit at single precision.
struct HostSetting {
    const char* name;
    unsigned mxcsr;
    std::uint16_t x87;
};
constexpr HostSetting kSettings[] = {
    {"defaults", 0x1f80, 0x037f},
    {"toward zero, FTZ and DAZ", 0x1f80 | 0x6000 | 0x8000 | 0x0040, 0x0f7f},
    {"upward, x87 at single precision", 0x1f80 | 0x4000, 0x087f & ~0x0300},
};

void Write(const HostSetting& s) {
    _mm_setcsr(s.mxcsr);
    const std::uint16_t cw = s.x87;
    __asm__ volatile("fldcw %0" : : "m"(cw));
}
#endif

// Each entry point once, on inputs that take its longer paths and raise
// flags (overflow, invalid, underflow, inexact).
struct Call {
    const char* name;
    std::function<void()> run;
};

volatile double g_sink;

const Call kCalls[] = {
    {"CFloatPoint()", [] { g_sink = CFloatPoint().x; }},
    {"CFloatPoint(double, double)", [] { g_sink = CFloatPoint(1e300, 3.0).y; }},
    {"CFloatPoint(int, int, int)", [] { g_sink = CFloatPoint(7, 3, 2).x; }},
    {"operator=",
     [] {
         CFloatPoint p;
         p = CFloatPoint(1.0, 2.0);
         g_sink = p.x;
     }},
    {"operator-",
     [] {
         CFloatPoint a(1e308, 0.0);
         CFloatPoint b(-1e308, 0.0);
         g_sink = (a - b).x;
     }},
    {"operator==",
     [] {
         CFloatPoint a(NAN, 0.0);
         CFloatPoint b(NAN, 0.0);
         g_sink = a == b;
     }},
    {"SetPoint",
     [] {
         CFloatPoint p;
         p.SetPoint(1e-310, 2.0);
         g_sink = p.x;
     }},
    {"GetModulo", [] { g_sink = CFloatPoint(1e200, 1e200).GetModulo(); }},
    {"GetModuloSquare", [] { g_sink = CFloatPoint(1e-200, 3.0).GetModuloSquare(); }},
    {"Distance",
     [] {
         CFloatPoint far(3.0, 4.0);
         g_sink = CFloatPoint(0.0, 0.0).Distance(far);
     }},
    {"ValidPoints", [] { g_sink = ValidPoints(0.0, 0.0, 5.0, 6.0, 0.0, 4.0); }},
    {"TypeIntersectCircles",
     [] {
         g_sink = TypeIntersectCircles(CFloatPoint(0.0, 0.0), 1e39, CFloatPoint(1.0, 0.0), 1.0);
     }},
    {"IntersectCircles",
     [] {
         CFloatPoint out;
         CFloatPoint ref(0.0, -10.0);
         g_sink =
             IntersectCircles(CFloatPoint(0.0, 0.0), 5.0, CFloatPoint(3.0, 4.0), 4.0, &out, &ref);
     }},
    {"IntersectCircleLine",
     [] {
         CFloatPoint slots[2];
         CFloatPoint ref(5.0, 0.0);
         g_sink = IntersectCircleLine(0.0, 0.0, 1.0, 0.0, 0.0, 1e-160, 1.0, slots, &ref) +
                  IntersectCircleLine(0.0, 0.0, 1.0, -2.0, 0.3, 2.0, 0.1, slots, &ref);
     }},
};

TEST(FloatingPointEnvironment, UnchangedByEveryEntryPoint) {
#ifndef VARDIMOX_TEST_X86
    GTEST_SKIP() << "MXCSR and the x87 control word are x86's";
#else
    const HostSetting saved{"saved", _mm_getcsr(), 0};
    std::uint16_t saved_x87;
    __asm__ volatile("fnstcw %0" : "=m"(saved_x87));
    for (const auto& setting : kSettings) {
        for (const auto& call : kCalls) {
            Write(setting);
            const Environment before = Read();
            call.run();
            const Environment after = Read();
            EXPECT_TRUE(before == after)
                << call.name << " under " << setting.name << std::hex << ": MXCSR 0x"
                << before.mxcsr << " -> 0x" << after.mxcsr << ", x87 control 0x" << before.x87
                << " -> 0x" << after.x87;
        }
    }
    Write({"saved", saved.mxcsr, saved_x87});
#endif
}

// The library computes under the host's settings, never its own: a line a
// subnormal margin inside a tiny circle, x = 5e-161 against radius 1e-160,
// has the discriminant 3e-320. By default it is kept and the line cuts the
// circle twice; flush-to-zero or denormals-are-zero make it 0 and the line
// touches; rounding downward moves the last bit of the crossings.
TEST(FloatingPointEnvironment, ResultsFollowTheHostsSettings) {
#ifndef VARDIMOX_TEST_X86
    GTEST_SKIP() << "MXCSR is x86's";
#else
    struct Row {
        const char* name;
        unsigned mxcsr;
        int result;
        double y0;
    };
    const Row rows[] = {
        {"defaults", 0x1f80, 2, 0x1.37b1311fb4923p-532},
        {"flush-to-zero", 0x1f80 | 0x8000, 1, 0.0},
        {"denormals-are-zero", 0x1f80 | 0x0040, 1, 0.0},
        {"downward", 0x1f80 | 0x2000, 2, 0x1.37b1311fb4922p-532},
    };
    const unsigned saved = _mm_getcsr();
    for (const auto& row : rows) {
        CFloatPoint slots[2] = {CFloatPoint(7.0, 7.0), CFloatPoint(7.0, 7.0)};
        _mm_setcsr(row.mxcsr);
        const int n =
            IntersectCircleLine(0.0, 0.0, 1e-160, 5e-161, 0.0, 5e-161, 1.0, slots, nullptr);
        _mm_setcsr(saved);
        EXPECT_EQ(row.result, n) << row.name;
        EXPECT_EQ(vxcheck::Bits(5e-161), vxcheck::Bits(slots[0].x)) << row.name;
        EXPECT_EQ(vxcheck::Bits(row.y0), vxcheck::Bits(slots[0].y)) << row.name;
        const double y1 = n == 2 ? -row.y0 : 7.0;
        EXPECT_EQ(vxcheck::Bits(y1), vxcheck::Bits(slots[1].y))
            << row.name << (n == 1 ? ": slot 1 written on a touching line" : "");
    }
#endif
}

} // namespace
