// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The C runtime's share of a difference: which calls go through the C
// runtime's atan and cos, decided by the routine's own code on the inputs,
// and how large a difference those two functions can make. The comparison of
// generated cases and the replay of a trace both ask here.
#ifndef VARDIMOX_TOOLS_COMPARE_RUNTIME_SHARE_H
#define VARDIMOX_TOOLS_COMPARE_RUNTIME_SHARE_H

// The plain view of the public header: the tool calls no member through it
// (it needs only the routine's code), and MinGW-w64, which builds the
// Windows tool, cannot call the DLL's members by their MSVC names.
#if !defined(VARDIMOX_C_VIEW)
#define VARDIMOX_C_VIEW 1
#endif
#include "circles/intersect_circles.h"

#include <cstdint>
#include <cstring>

namespace vxcompare {

// Notes the branch IntersectCircles takes: the foot point in general
// position or on the line x = x1 (where the offset is cos(atan(slope)) times
// the half-chord), and a radicand that is not below zero (a crossing).
struct AtanCosNote : vardimox::NoNote {
    bool off_same_y = false;
    bool crossing = false;
    void Foot(vardimox::FootKind k) { off_same_y = k != vardimox::FootKind::kSameY; }
    void Radicand(double q) { crossing = !(q < 0.0); }
};

// True when IntersectCircles on these circles calls atan and cos: the
// routine's own pair test and crossing run here, as the entry point runs
// them (vardimox::IntersectCircles), with a listener that notes the branch (the results are this
// tool's and are dropped). A tie or an overflow therefore falls as it does there.
inline bool ThroughAtanCos(double x1, double y1, double r1, double x2, double y2, double r2) {
    AtanCosNote note;
    const vardimox::Vec c1{x1, y1};
    const vardimox::Vec c2{x2, y2};
    CFloatPoint out{0.0, 0.0};
    vardimox::IntersectCircles(c1, r1, c2, r2, &out, nullptr, note);
    return note.off_same_y && note.crossing;
}

// The relative difference of two doubles that are both numbers.
inline double RelativeDifference(double a, double b) {
    const double d = a > b ? a - b : b - a;
    const double m = (a < 0 ? -a : a) > (b < 0 ? -b : b) ? (a < 0 ? -a : a) : (b < 0 ? -b : b);
    return m == 0 ? 0 : d / m;
}

// How far the C runtime's share may move a crossing: the suite's rule for
// results through the platform's atan and cos, a relative 1e-12, taken of
// the circles' size (the largest of |x1|, |y1|, |x2|, |y2|, r1, r2). A last-
// bit change of atan or cos moves the offset cos(atan(slope)) * k along x by
// a few units in the last place of the radius, relative 1e-16 or so; the
// crossing's y follows from its x on the radical line, so y may move by the
// line's slope (x2 - x1) / (y2 - y1) times the move in x on top. Anything
// larger is a fault of the build, not of the runtime.
constexpr double kRuntimeRelative = 1e-12;

// Whether a difference between two sides' IntersectCircles outcomes is the C
// runtime's share: both found the crossing (result 1), the call went through
// atan and cos, PtOut holds numbers on both sides within the bounds above,
// and every other record is the same. `values` the call's six doubles (x1,
// y1, r1, x2, y2, r2), `after_a`/`after_b` the bits of its `n` records after
// the call (PtOut first); `rel` receives the move in x relative to the
// circles' size. The caller asks only where both sides' runtimes are known
// and differ (RuntimeDiffers) and no guard was touched.
inline bool RuntimeShare(const double* values, int ret_a, int ret_b, const uint64_t* after_a,
                         const uint64_t* after_b, unsigned n, double* rel) {
    *rel = 0;
    if (n < 2 || ret_a != 1 || ret_b != 1 ||
        !ThroughAtanCos(values[0], values[1], values[2], values[3], values[4], values[5])) {
        return false;
    }
    for (unsigned i = 2; i < n; ++i) {
        if (after_a[i] != after_b[i]) {
            return false;
        }
    }
    double pa[2], pb[2];
    std::memcpy(pa, after_a, 16);
    std::memcpy(pb, after_b, 16);
    auto abs = [](double v) { return v < 0 ? -v : v; };
    double size = 0;
    for (int i = 0; i < 6; ++i) {
        size = abs(values[i]) > size ? abs(values[i]) : size;
    }
    if (!(size <= 1.7976931348623157e308)) {
        return false; // an infinite or NaN input: no size to measure a move by
    }
    const double dx = after_a[0] == after_b[0] ? 0.0 : abs(pa[0] - pb[0]);
    const double dy = after_a[1] == after_b[1] ? 0.0 : abs(pa[1] - pb[1]);
    const double slope = abs(values[3] - values[0]) / abs(values[4] - values[1]);
    const double allowed = kRuntimeRelative * size;
    // Written so that a NaN anywhere (a coordinate, the size, the slope)
    // fails the test.
    if (!(dx <= allowed) || !(dy <= allowed + (2.0 * slope * dx))) {
        return false;
    }
    *rel = size > 0 ? dx / size : 0;
    return true;
}

} // namespace vxcompare

#endif
