// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The batch routines against the exported scalar routines called in a loop,
// on the same arrays: ns per element, the fastest of eleven runs, for arrays
// of 4096 elements (in cache) and of 1M (in memory). One run measures the
// kernel set in use (VARDIMOX_BATCH_ISA chooses it); bench/batch_bench.sh
// runs it once per kernel set and makes the table of bench/README.md.
//
// Prints one line per routine and size:
//   <routine>|<n>|<scalar ns>|<kernel set>|<batch ns>
// No C runtime: the Windows build runs under Wine as the test hosts do.
#include <Vardimox.h>
#include <VardimoxBatch.h>

#include "check.h"
#include "console.h"
#include "random_run.h"

#if defined(_WIN32)
extern "C" {
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(long long* frequency);
}
#else
#include <time.h>
#endif

namespace {

using vxconsole::Print;

double Seconds() {
#if defined(_WIN32)
    long long count = 0;
    long long frequency = 1;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count) / static_cast<double>(frequency);
#else
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

constexpr int kLarge = 1 << 20;

double g_in[9][kLarge];
double g_out[4][kLarge];
int g_result[kLarge];

enum Set { kPairs, kApart, kSameY, kGeneral, kCutting, kMissing };

double Unit(vxrandom::Rng& rng) {
    return static_cast<double>(rng.Next() >> 11) * 0x1p-53;
}

void Fill(Set set, int n) {
    vxrandom::Rng rng{4096};
    for (int i = 0; i < n; ++i) {
        const double x1 = Unit(rng) * 20.0 - 10.0;
        const double y1 = Unit(rng) * 20.0 - 10.0;
        const double r1 = Unit(rng) * 4.0 + 1.0;
        const double r2 = Unit(rng) * 4.0 + 1.0;
        // A direction whose larger coordinate is 1 or -1: its length lies
        // between 1 and sqrt(2).
        double a = Unit(rng) * 2.0 - 1.0;
        double b = (rng.Next() & 1) != 0 ? 1.0 : -1.0;
        if ((rng.Next() & 1) != 0) {
            const double swap = a;
            a = b;
            b = swap;
        }
        double v[9] = {x1, y1, r1, 0, 0, r2, 0, Unit(rng) * 40.0 - 20.0, Unit(rng) * 40.0 - 20.0};
        // Centre distance: crossing for most sets, beyond the radius sum
        // for the circles apart.
        const double d =
            set == kApart ? (r1 + r2) * (1.5 + Unit(rng)) : (r1 + r2) * (0.3 + 0.4 * Unit(rng));
        switch (set) {
        case kPairs:
        case kApart:
        case kGeneral:
            v[3] = x1 + d * a;
            v[4] = y1 + d * b;
            break;
        case kSameY:
            v[3] = x1 + d;
            v[4] = y1;
            break;
        case kCutting:
        case kMissing: {
            // A line through a point inside the circle, or a nearly
            // horizontal one above it.
            if (set == kCutting) {
                v[3] = x1 + 0.5 * r1 * a;
                v[4] = y1 + 0.5 * r1 * (Unit(rng) * 2.0 - 1.0);
                v[5] = v[3] + 3.0;
                v[6] = v[4] + 3.0 * (Unit(rng) * 2.0 - 1.0);
            } else {
                v[3] = x1 + 2.0 * r1 * a;
                v[4] = y1 + r1 * (2.0 + Unit(rng));
                v[5] = v[3] + 3.0;
                v[6] = v[4] + 0.01;
            }
            v[2] = r1;
            break;
        }
        }
        for (int k = 0; k < 9; ++k) {
            g_in[k][i] = v[k];
        }
    }
}

struct Case {
    const char* name;
    Set set;
    int routine; // 0 ValidPoints, 1 TypeIntersectCircles, 2 IntersectCircles, 3 the line
    bool ref;
};

constexpr Case kCases[] = {
    {"ValidPoints", kPairs, 0, false},
    {"TypeIntersectCircles", kPairs, 1, false},
    {"IntersectCircles, apart", kApart, 2, false},
    {"IntersectCircles, same y, reference", kSameY, 2, true},
    {"IntersectCircles, general, reference", kGeneral, 2, true},
    {"IntersectCircles, general, no reference", kGeneral, 2, false},
    {"IntersectCircleLine, cutting, reference", kCutting, 3, true},
    {"IntersectCircleLine, missing", kMissing, 3, false},
};

void Scalar(const Case& c, int n) {
    for (int i = 0; i < n; ++i) {
        CFloatPoint ref(g_in[7][i], g_in[8][i]);
        CFloatPoint* ref_arg = c.ref ? &ref : nullptr;
        switch (c.routine) {
        case 0:
            g_result[i] =
                ValidPoints(g_in[0][i], g_in[1][i], g_in[2][i], g_in[3][i], g_in[4][i], g_in[5][i]);
            break;
        case 1:
            g_result[i] = TypeIntersectCircles(CFloatPoint(g_in[0][i], g_in[1][i]), g_in[2][i],
                                               CFloatPoint(g_in[3][i], g_in[4][i]), g_in[5][i]);
            break;
        case 2: {
            CFloatPoint out;
            g_result[i] =
                IntersectCircles(CFloatPoint(g_in[0][i], g_in[1][i]), g_in[2][i],
                                 CFloatPoint(g_in[3][i], g_in[4][i]), g_in[5][i], &out, ref_arg);
            g_out[0][i] = out.x;
            g_out[1][i] = out.y;
            break;
        }
        default: {
            CFloatPoint slots[2];
            g_result[i] = IntersectCircleLine(g_in[0][i], g_in[1][i], g_in[2][i], g_in[3][i],
                                              g_in[4][i], g_in[5][i], g_in[6][i], slots, ref_arg);
            g_out[0][i] = slots[0].x;
            g_out[1][i] = slots[0].y;
            g_out[2][i] = slots[1].x;
            g_out[3][i] = slots[1].y;
            break;
        }
        }
    }
}

void Batch(const Case& c, int n) {
    const size_t count = static_cast<size_t>(n);
    const double* rx = c.ref ? g_in[7] : nullptr;
    const double* ry = c.ref ? g_in[8] : nullptr;
    switch (c.routine) {
    case 0:
        vardimox_valid_points_n(count, g_in[0], g_in[1], g_in[2], g_in[3], g_in[4], g_in[5],
                                g_result);
        break;
    case 1:
        vardimox_type_intersect_circles_n(count, g_in[0], g_in[1], g_in[2], g_in[3], g_in[4],
                                          g_in[5], g_result);
        break;
    case 2:
        vardimox_intersect_circles_n(count, g_in[0], g_in[1], g_in[2], g_in[3], g_in[4], g_in[5],
                                     rx, ry, g_out[0], g_out[1], g_result);
        break;
    default:
        vardimox_intersect_circle_line_n(count, g_in[0], g_in[1], g_in[2], g_in[3], g_in[4],
                                         g_in[5], g_in[6], rx, ry, g_out[0], g_out[1], g_out[2],
                                         g_out[3], g_result);
        break;
    }
}

// A quick run for the suite (VARDIMOX_BATCH_BENCH_QUICK): one size, one run.
bool g_quick = false;

// How many calls make a run of at least about 10 ms.
template <class F> int Repeat(F run) {
    int repeat = 1;
    for (;;) {
        const double t0 = Seconds();
        for (int r = 0; r < repeat; ++r) {
            run();
        }
        if (Seconds() - t0 > 0.01) {
            return repeat;
        }
        repeat *= 2;
    }
}

template <class F> double Once(F run, int repeat) {
    const double t0 = Seconds();
    for (int r = 0; r < repeat; ++r) {
        run();
    }
    return (Seconds() - t0) / repeat;
}

// ns per element of the scalar loop and of the batch call: the fastest of
// eleven runs each, the two taking turns, so that a busy moment of the
// machine falls on both alike.
template <class F, class G>
void Time(F scalar, G batch, int n, double& scalar_ns, double& batch_ns) {
    if (g_quick) {
        scalar_ns = Once(scalar, 1) * 1e9 / n;
        batch_ns = Once(batch, 1) * 1e9 / n;
        return;
    }
    const int scalar_repeat = Repeat(scalar);
    const int batch_repeat = Repeat(batch);
    double best_scalar = 1e30;
    double best_batch = 1e30;
    for (int k = 0; k < 11; ++k) {
        const double s = Once(scalar, scalar_repeat);
        const double b = Once(batch, batch_repeat);
        best_scalar = s < best_scalar ? s : best_scalar;
        best_batch = b < best_batch ? b : best_batch;
    }
    scalar_ns = best_scalar * 1e9 / n;
    batch_ns = best_batch * 1e9 / n;
}

// Two decimals.
void PutFixed(vxcheck::Report& r, double v) {
    // 32-bit arithmetic: 64-bit division needs a C runtime helper on 32-bit
    // Windows.
    const unsigned hundredths = static_cast<unsigned>(v * 100.0 + 0.5);
    r.PutInt(static_cast<int>(hundredths / 100u));
    r.Put(".");
    const int rest = static_cast<int>(hundredths % 100u);
    if (rest < 10) {
        r.Put("0");
    }
    r.PutInt(rest);
}

} // namespace

VXCONSOLE_MAIN {
    const char* isa = vardimox_batch_isa();
#if !defined(_WIN32)
    g_quick = getenv("VARDIMOX_BATCH_BENCH_QUICK") != nullptr;
#endif
    const int sizes[] = {4096, kLarge};
    for (const Case& c : kCases) {
        for (int n : sizes) {
            if (g_quick && n != 4096) {
                continue;
            }
            Fill(c.set, n);
            double scalar = 0.0;
            double batch = 0.0;
            Time([&] { Scalar(c, n); }, [&] { Batch(c, n); }, n, scalar, batch);
            vxcheck::Report r;
            r.Put(c.name);
            r.Put("|");
            r.PutInt(n);
            r.Put("|");
            PutFixed(r, scalar);
            r.Put("|");
            r.Put(isa);
            r.Put("|");
            PutFixed(r, batch);
            r.Put("\n");
            Print(r.text);
        }
    }
    vxconsole::Exit(0);
}
