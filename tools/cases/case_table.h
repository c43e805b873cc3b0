// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The cases every test host runs, on Linux under GoogleTest and on Windows in
// the freestanding host under Wine, and vardimox-compare runs first: one table
// per behaviour, with the expected
// results as bit patterns (hex-float literals). Plain data, no standard header,
// so that a host without a C runtime can include it.
#ifndef VARDIMOX_TOOLS_CASES_CASE_TABLE_H
#define VARDIMOX_TOOLS_CASES_CASE_TABLE_H

#include "portable.h"

namespace vxcases {

constexpr double kInf = VXT_INF;
constexpr double kNaN = VXT_NAN;

struct P {
    double x;
    double y;
};

// ---------------------------------------------------------------------------
// CFloatPoint

// GetModuloSquare and GetModulo of one point.
struct ModuloCase {
    const char* name;
    P p;
    double square;
    double modulo;
};

constexpr ModuloCase kModuloCases[] = {
    {"3-4-5", {3, 4}, 25.0, 5.0},
    {"negative coordinates", {-3, -4}, 25.0, 5.0},
    // A negative zero squares to +0.0; a wrong sign here means a sign flip
    // or a subtraction where a sum belongs.
    {"negative zeros", {-0.0, -0.0}, 0.0, 0.0},
    // No scaling: the sum overflows although the true length is finite. The
    // x87 unit's wider exponent would keep 2e308 and give a finite length,
    // so this also shows the 32-bit build computes in SSE2.
    {"sum overflows", {1e154, 1e154}, kInf, kInf},
    {"squares overflow", {1e200, 1e200}, kInf, kInf},
    {"squares underflow to zero", {1e-200, 1e-200}, 0.0, 0.0},
    // (1 + 2^-20) 2^-530 squares into the subnormal range, which keeps only
    // 2^-1060; the true length would be 2^-530 (1 + 2^-20).
    {"square subnormal, low bits lost", {0x1.00001p-530, 0.0}, 0x1p-1060, 0x1p-530},
    {"NaN with infinity", {kInf, kNaN}, kNaN, kNaN},
    {"infinity with finite", {kInf, 1.0}, kInf, kInf},
    // x*x + y*y rounds twice. Fused into fma(x, x, y*y) the quarter ulp of
    // y*y and the quarter ulp lost from x*x add to more than half an ulp and
    // the result rounds up to 0x1.0000004000001p+0: these two points prove
    // the build does not contract, whichever product a compiler would fuse.
    {"no fused multiply-add, x", {0x1.0000002p+0, 0x1.4p-27}, 0x1.0000004p+0, 0x1.0000002p+0},
    {"no fused multiply-add, y", {0x1.4p-27, 0x1.0000002p+0}, 0x1.0000004p+0, 0x1.0000002p+0},
};

// Distance in both directions, which must agree bit for bit.
struct DistanceCase {
    const char* name;
    P p;
    P q;
    double distance;
};

constexpr DistanceCase kDistanceCases[] = {
    {"3-4-5", {1, 1}, {4, 5}, 5.0},
    {"to itself", {2, 3}, {2, 3}, 0.0},
    {"squares overflow", {0, 0}, {1e200, 1e200}, kInf},
    // inf - inf is NaN: a point with an infinite coordinate is at NaN
    // distance from itself.
    {"infinite coordinate to itself", {kInf, 0}, {kInf, 0}, kNaN},
};

// operator- and its sign of zero: -0 - +0 is -0, +0 - -0 is +0.
struct SubCase {
    const char* name;
    P a;
    P b;
    P diff;
};

constexpr SubCase kSubCases[] = {
    {"plain", {5, 7}, {1, 10}, {4, -3}},
    {"signed zeros", {-0.0, 0.0}, {0.0, -0.0}, {-0.0, 0.0}},
    {"equal infinities", {kInf, 1}, {kInf, 1}, {kNaN, 0.0}},
};

// operator==: exact, -0 equals +0, NaN equals nothing.
struct EqualCase {
    const char* name;
    P a;
    P b;
    int equal;
};

constexpr EqualCase kEqualCases[] = {
    {"zeros of both signs", {0.0, 0.0}, {-0.0, -0.0}, 1},
    {"infinities", {kInf, 1}, {kInf, 1}, 1},
    {"y differs", {1, 2}, {1, 3}, 0},
    {"x differs", {1, 2}, {2, 2}, 0},
    {"one ulp apart", {1, 0x1.0000000000001p+0}, {1, 1}, 0},
    {"NaN x", {kNaN, 0}, {kNaN, 0}, 0},
    {"NaN y", {1, kNaN}, {1, kNaN}, 0},
};

// CFloatPoint(int, int, int): y from the third argument, exactly.
struct IntCtorCase {
    const char* name;
    int a;
    int b;
    int c;
    P p;
};

constexpr IntCtorCase kIntCtorCases[] = {
    {"small", 1, 2, 3, {1.0, 3.0}},
    {"negative first", -5, 7, 9, {-5.0, 9.0}},
    {"int extremes", -2147483647 - 1, 0, 2147483647, {-0x1p+31, 0x1.fffffffcp+30}},
};

// ---------------------------------------------------------------------------
// ValidPoints and TypeIntersectCircles on one table: the two draw their
// borders differently and neither may be derived from the other.
struct PairCase {
    const char* name;
    P c1;
    double r1;
    P c2;
    double r2;
    int valid;
    int type;
};

constexpr PairCase kPairCases[] = {
    {"crossing", {0, 0}, 1, {1, 0}, 1, 1, 1},
    {"apart", {0, 0}, 1, {3, 0}, 1, 0, 2},
    // Tangency: a common point for ValidPoints, apart for the float gate.
    {"touching from outside", {0, 0}, 1, {2, 0}, 1, 1, 2},
    {"touching from outside, diagonal", {0, 0}, 2, {3, 4}, 3, 1, 2},
    {"touching from inside", {0, 0}, 2, {1, 0}, 1, 1, 1},
    // One circle inside the other: no common point, yet not apart. Both
    // orders, since ValidPoints has one test for each.
    {"circle 2 inside circle 1", {0, 0}, 5, {1, 0}, 1, 0, 1},
    {"circle 1 inside circle 2", {1, 0}, 1, {0, 0}, 5, 0, 1},
    {"concentric", {0, 0}, 1, {0, 0}, 2, 0, 1},
    // The inside tests compare a radius with a sum: d + 1 rounds up to
    // 1 + 2^-52, which the other radius does not exceed, so 1. Compared as
    // r2 - r1 > d, the exact difference 2^-52 exceeds d = 0.75 * 2^-52: 0.
    {"inside test on a sum, circle 2 larger",
     {0, 0},
     1,
     {0x1.8p-53, 0},
     0x1.0000000000001p+0,
     1,
     1},
    {"inside test on a sum, circle 1 larger",
     {0x1.8p-53, 0},
     0x1.0000000000001p+0,
     {0, 0},
     1,
     1,
     1},
    // Identity is exact in double: radii apart by far less than a float ulp
    // are not identical.
    {"radii differ below float", {0, 0}, 1, {0, 0}, 1.000000000001, 0, 1},
    {"identical", {3, 4}, 2, {3, 4}, 2, 1, 5},
    {"identical, -0 centre", {0, 0}, 1, {-0.0, 0}, 1, 1, 5},
    {"identical, infinite radius", {0, 0}, kInf, {0, 0}, kInf, 1, 5},
    // The apart test runs first: identical circles whose radius sum rounds
    // to zero or below are apart.
    {"identical, radius 0", {3, 4}, 0, {3, 4}, 0, 1, 2},
    {"identical, sum underflows in float", {0, 0}, 1e-50, {0, 0}, 1e-50, 1, 2},
    {"identical, negative radius", {1, 1}, -2, {1, 1}, -2, 0, 2},
    {"radius 0 on the other circle", {0, 0}, 0, {1, 0}, 1, 1, 2},
    {"radius 0 inside the other", {0, 0}, 0, {0.5, 0}, 1, 0, 1},
    {"two points apart", {0, 0}, 0, {1, 0}, 0, 0, 2},
    // Radii are taken as given, not by absolute value.
    {"negative radius", {0, 0}, -1, {1, 0}, 3, 0, 1},
    // The float threshold below a radius sum of 2: 2 - 2^-24 is the midpoint
    // between the floats 2 - 2^-23 and 2 and rounds to 2 (ties to even); the
    // double just below it rounds down and is not apart.
    {"crossing below float resolution", {0, 0}, 1, {1.999999999, 0}, 1, 1, 2},
    {"distance 2 - 2^-24", {0, 0}, 1, {0x1.ffffffp+0, 0}, 1, 1, 2},
    {"just below 2 - 2^-24", {0, 0}, 1, {0x1.fffffefffffffp+0, 0}, 1, 1, 1},
    {"distance 2 - 2e-7", {0, 0}, 1, {1.9999998, 0}, 1, 1, 1},
    {"distance 2 + 1e-9", {0, 0}, 1, {2.000000001, 0}, 1, 0, 2},
    {"radius sum rounds onto the distance", {0, 0}, 1, {1, 0}, 1e-9, 1, 2},
    // The radii are summed in double and the sum rounded once: rounded one
    // by one they would sum to 1.5, the float of the distance, and give 2.
    {"radius sum rounded once", {0, 0}, 0x1.000000ep+0, {0x1.800001p+0, 0}, 0x1.000000ep-1, 1, 1},
    // float(1e39) is +infinity, and inf >= inf.
    {"distance beyond float", {0, 0}, 1e39, {1e39, 0}, 1e39, 1, 2},
    {"squared distance beyond double", {0, 0}, 1e200, {1e200, 0}, 1e200, 0, 2},
    {"infinite centre", {0, 0}, 1, {kInf, 0}, 1, 0, 2},
    {"infinite radius 1", {0, 0}, kInf, {1, 0}, 1, 0, 1},
    // A NaN fails every comparison: a common point, and overlap.
    {"NaN coordinate", {kNaN, 0}, 1, {5, 0}, 1, 1, 1},
    {"NaN radii", {0, 0}, kNaN, {0, 0}, kNaN, 1, 1},
    {"NaN centres", {kNaN, 0}, 1, {kNaN, 0}, 1, 1, 1},
};

// ---------------------------------------------------------------------------
// IntersectCircles

enum RefKind { kNoRef, kRef, kRefIsOut };

struct CirclesCase {
    const char* name;
    P c1;
    double r1;
    P c2;
    double r2;
    RefKind ref_kind;
    P ref; // the reference, or what *PtOut holds before the call for kRefIsOut
    int result;
    P out;
    // The crossing went through the platform's atan and cos, whose last
    // digits differ between C libraries: compared within 1e-12.
    bool approx;
};

constexpr double kK1 = 0x1.a751f9447b724p+1; // sqrt(10.9375) = 3.307189138830738

constexpr CirclesCase kCirclesCases[] = {
    // Same y: the radical line is vertical and PtInter1 is the upper crossing.
    {"same y, no reference", {0, 0}, 5, {6, 0}, 4, kNoRef, {}, 1, {3.75, kK1}, false},
    {"same y, reference below", {0, 0}, 5, {6, 0}, 4, kRef, {0, -10}, 1, {3.75, -kK1}, false},
    {"same y, reference above", {0, 0}, 5, {6, 0}, 4, kRef, {0, 0.001}, 1, {3.75, kK1}, false},
    // Equal distances go to PtInter2 ...
    {"same y, tie", {0, 0}, 5, {6, 0}, 4, kRef, {0, 0}, 1, {3.75, -kK1}, false},
    // ... and so do distances float cannot tell apart: 24.99999999338562 and
    // 25.00000000661438 both round to 25.
    {"same y, tie in float", {0, 0}, 5, {6, 0}, 4, kRef, {0, 1e-9}, 1, {3.75, -kK1}, false},
    {"same y, NaN reference", {0, 0}, 5, {6, 0}, 4, kRef, {kNaN, 0}, 1, {3.75, -kK1}, false},
    {"same y, circles swapped", {6, 0}, 4, {0, 0}, 5, kNoRef, {}, 1, {3.75, kK1}, false},
    {"same y, swapped, reference below",
     {6, 0},
     4,
     {0, 0},
     5,
     kRef,
     {0, -10},
     1,
     {3.75, -kK1},
     false},
    // The reference is read before the output is written, so they may be
    // one record: the choice uses the record's previous contents.
    {"reference is the output, below",
     {0, 0},
     5,
     {6, 0},
     4,
     kRefIsOut,
     {0, -10},
     1,
     {3.75, -kK1},
     false},
    {"reference is the output, above",
     {0, 0},
     5,
     {6, 0},
     4,
     kRefIsOut,
     {0, 10},
     1,
     {3.75, kK1},
     false},
    // Same x: xM is x1, the angle is atan(-0) and the offset is exactly k.
    {"same x, no reference", {0, 0}, 5, {0, 6}, 4, kNoRef, {}, 1, {kK1, 3.75}, false},
    {"same x, reference left", {0, 0}, 5, {0, 6}, 4, kRef, {-10, 0}, 1, {-kK1, 3.75}, false},
    // General position: crossings (4, -3) and (3, 4).
    {"general, no reference", {0, 0}, 5, {7, 1}, 5, kNoRef, {}, 1, {4, -3}, true},
    {"general, reference above", {0, 0}, 5, {7, 1}, 5, kRef, {0, 10}, 1, {3, 4}, true},
    {"general, swapped", {7, 1}, 5, {0, 0}, 5, kNoRef, {}, 1, {4, -3}, true},
    // General position, exactly: the radical line's slope is 1.62e-9, whose
    // arc tangent is itself and whose cosine rounds to 1 in every C library,
    // so these crossings show every rounding of the foot point and of y on
    // the radical line, bit for bit, on every platform. The circle order
    // moves the last digit of x.
    {"general, tiny angle",
     {0.3, 0.7},
     71000000.37,
     {0.1, 123456789.123},
     69000000.11,
     kNoRef,
     {},
     1,
     {0x1.f79d279fd80d7p+24, 0x1.df9a1d90e1f15p+25},
     false},
    {"general, tiny angle, swapped",
     {0.1, 123456789.123},
     69000000.11,
     {0.3, 0.7},
     71000000.37,
     kNoRef,
     {},
     1,
     {0x1.f79d279fd80d3p+24, 0x1.df9a1d90e1f15p+25},
     false},
    {"general, tiny angle, reference left",
     {0.3, 0.7},
     71000000.37,
     {0.1, 123456789.123},
     69000000.11,
     kRef,
     {-1e8, 6e7},
     1,
     {-0x1.f79d273a62713p+24, 0x1.df9a1d8331dfcp+25},
     false},
    // xM is (4 - 4 + 1 - 1) / -4 = -0.0; adding the zero offset makes +0.0.
    {"foot point at -0", {1, 0}, 2, {-1, 0}, 2, kNoRef, {}, 1, {0.0, 0x1.bb67ae8584caap+0}, false},
    // Tangency from inside: q is exactly 0 and both candidates are the point.
    {"touching inside, same y", {0, 0}, 5, {2, 0}, 3, kNoRef, {}, 1, {5, 0}, false},
    {"touching inside, same x", {0, 0}, 5, {0, 2}, 3, kNoRef, {}, 1, {0, 5}, false},
    // Tangency from inside with rounding: q comes out 2^-51 instead of 0 and
    // gives a crossing; q = -2^-51 gives none. No tolerance either way.
    {"touching inside, q rounds up",
     {0, 0},
     1,
     {0.1, 0},
     0.9,
     kNoRef,
     {},
     1,
     {0x1.ffffffffffffep-1, 0x1.6a09e667f3bcdp-26},
     false},
    {"touching inside, q rounds down", {0, 0}, 1, {0.3, 0}, 0.7, kNoRef, {}, 0, {}, false},
    // The pair test turns these away before any arithmetic.
    {"touching outside", {0, 0}, 3, {5, 0}, 2, kRef, {1, 1}, 0, {}, false},
    {"identical", {1, 1}, 3, {1, 1}, 3, kRef, {1, 1}, 0, {}, false},
    {"apart", {0, 0}, 1, {5, 5}, 1, kRef, {1, 1}, 0, {}, false},
    {"negative radius", {0, 0}, -5, {6, 0}, 4, kNoRef, {}, 0, {}, false},
    // Overlap by the pair test, but the radical line misses circle 1.
    {"one inside the other", {0, 0}, 10, {1, 1}, 2, kRef, {1, 1}, 0, {}, false},
    {"infinite radius 2", {0, 0}, 1, {1, 0}, kInf, kNoRef, {}, 0, {}, false},
    // Equal centres never cross. Unguarded, a zero-length radical line gives
    // h = 0/0 and a NaN "crossing" with result 1 when the squared centre
    // swallows both squared radii, or a radius is infinite or NaN.
    {"concentric", {1, 1}, 10, {1, 1}, 2, kRef, {1, 1}, 0, {}, false},
    {"concentric, radii swallowed", {1e10, 0}, 1, {1e10, 0}, 2, kRef, {1, 1}, 0, {}, false},
    {"concentric, infinite radius", {0, 0}, kInf, {0, 0}, 1, kNoRef, {}, 0, {}, false},
    {"concentric, NaN radius", {0, 0}, kNaN, {0, 0}, 1, kNoRef, {}, 0, {}, false},
    {"concentric, -0 centre", {-0.0, 0}, 1, {0.0, -0.0}, 2, kNoRef, {}, 0, {}, false},
    // NaN still flows through to 1: the pair test gives overlap, the centres
    // are not equal, and q is NaN, which is not below zero.
    {"NaN centre", {kNaN, 0}, 1, {5, 0}, 1, kNoRef, {}, 1, {kNaN, kNaN}, false},
    {"infinite radius 1", {0, 0}, kInf, {1, 0}, 1, kNoRef, {}, 1, {kInf, kNaN}, false},
    // Centres 1e-170 apart: the squared length of the radical line underflows
    // to zero and h is 0/0. No rescaling, so this stays a NaN crossing.
    {"centres closer than underflow", {0, 0}, 1, {1e-170, 0}, 1, kNoRef, {}, 1, {0.0, kNaN}, false},
    // On the same y the radical line's length sqrt(Lx * Lx) is |Lx| under
    // rounding to nearest while Lx * Lx is a normal double, |Lx| = 2 d at
    // least 2^-511; below, the square is subnormal (d = 1e-162 gives
    // Lx * Lx = 2^-1074, whose root is not 2 d). Rows on both sides of the
    // edge, where a length taken as |Lx| would show.
    {"same y, d = 1e-162", {0, 0}, 1, {1e-162, 0}, 1, kNoRef, {}, 1, {0.0, 1}, false},
    {"same y, d = 1.6e-162",
     {0, 0},
     1,
     {1.6e-162, 0},
     1,
     kNoRef,
     {},
     1,
     {0x1.63a432c8f5cd7p-538, 1},
     false},
    {"same y, d = 2^-511", {0, 0}, 1, {0x1p-511, 0}, 1, kNoRef, {}, 1, {0x1p-512, 1}, false},
    {"same y, d below 2^-511",
     {0, 0},
     1,
     {0x1.fffffffffffffp-512, 0},
     1,
     kNoRef,
     {},
     1,
     {0x1.fffffffffffffp-513, 1},
     false},
    {"same y, d = 2^-512, |Lx| = 2^-511",
     {0, 0},
     1,
     {0x1p-512, 0},
     1,
     kNoRef,
     {},
     1,
     {0x1p-513, 1},
     false},
    {"same y, |Lx| below 2^-511",
     {0, 0},
     1,
     {0x1.fffffffffffffp-513, 0},
     1,
     kNoRef,
     {},
     1,
     {0x1.0000000000001p-513, 1},
     false},
    // y = 1e308 doubles to -infinity for both centres: the same-y path, with
    // Ly = inf - inf a NaN, so the length is computed as written.
    {"same y, y = 1e308", {0, 1e308}, 1, {1, 1e308}, 1, kNoRef, {}, 1, {0.5, kNaN}, false},
    // Rows where a shortcut exact under rounding to nearest alone gives
    // other bits in a directed mode, run in every environment against the
    // 1.0.0 build (tests/baseline): on the same y, sqrt(Lx * Lx) is |Lx| to
    // nearest only (upward it is one ulp above for centres 1 + 2^-52 apart:
    // another y, and with a reference at the first centre another result);
    // in general position (-Lx) / Ly is -(Lx / Ly) to nearest only.
    {"same y, centres 1 + 2^-52 apart",
     {0, 0},
     1,
     {0x1.0000000000001p0, 0},
     1,
     kNoRef,
     {},
     1,
     {0x1.0000000000001p-1, 0x1.bb67ae8584caap-1},
     false},
    {"same y, tangent, reference at the first centre",
     {0, 0},
     0x1.0000000000001p0,
     {0x1.0000000000001p0, 0},
     0x1.0000000000001p1,
     kRef,
     {0, 0},
     1,
     {-0x1.0000000000001p0, 0},
     false},
    {"general position, (-Lx) / Ly",
     {-0.0, -6},
     1.5,
     {4, -2.5},
     4,
     kNoRef,
     {},
     1,
     {0x1.6ffd3e53c884dp0, -0x1.64917f85a7016p2},
     true},
};

// ---------------------------------------------------------------------------
// IntersectCircleLine

enum LineRefKind { kLineNoRef, kLineRef, kLineRefSlot0, kLineRefSlot1 };

struct LineCase {
    const char* name;
    P c;
    double r;
    P p1;
    P p2;
    LineRefKind ref_kind;
    P ref;
    int count;
    P slot0;
    P slot1;
};

constexpr double kS2 = 0x1.6a09e667f3bcdp+0; // 1.4142135623730951
constexpr double kH3 = 0x1.bb67ae8584caap-1; // 0.8660254037844386

constexpr LineCase kLineCases[] = {
    {"cutting, no reference", {0, 0}, 1, {-2, 0}, {2, 0}, kLineNoRef, {}, 2, {1, 0}, {-1, 0}},
    {"cutting, reference near first",
     {0, 0},
     1,
     {-2, 0},
     {2, 0},
     kLineRef,
     {5, 0},
     2,
     {1, 0},
     {-1, 0}},
    {"cutting, reference near second",
     {0, 0},
     1,
     {-2, 0},
     {2, 0},
     kLineRef,
     {-5, 0},
     2,
     {-1, 0},
     {1, 0}},
    // a1 comes out +0, so the touching point's x, (-a1) / (2 a2), is -0.
    {"touching", {0, 0}, 1, {-2, 1}, {2, 1}, kLineNoRef, {}, 1, {-0.0, 1}, {}},
    {"missing", {0, 0}, 1, {-2, 2}, {2, 2}, kLineRef, {0, 0}, 0, {}, {}},
    // An unbounded line: crossings outside the two points count.
    {"crossings beyond the points", {0, 0}, 1, {5, 0}, {6, 0}, kLineNoRef, {}, 2, {1, 0}, {-1, 0}},
    {"diagonal",
     {0, 0},
     1,
     {-2, -2},
     {2, 2},
     kLineNoRef,
     {},
     2,
     {0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
     {-0x1.6a09e667f3bcdp-1, -0x1.6a09e667f3bccp-1}},
    // Equal distances and NaN distances put the second crossing first.
    {"diagonal, tie",
     {0, 0},
     1,
     {-2, -2},
     {2, 2},
     kLineRef,
     {0, 0},
     2,
     {-0x1.6a09e667f3bcdp-1, -0x1.6a09e667f3bccp-1},
     {0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1}},
    {"diagonal, NaN reference",
     {0, 0},
     1,
     {-2, -2},
     {2, 2},
     kLineRef,
     {kNaN, 0},
     2,
     {-0x1.6a09e667f3bcdp-1, -0x1.6a09e667f3bccp-1},
     {0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1}},
    // The radius enters only squared.
    {"negative radius, cutting", {0, 0}, -1, {-2, 0}, {2, 0}, kLineNoRef, {}, 2, {1, 0}, {-1, 0}},
    {"negative radius, touching", {0, 0}, -1, {-2, 1}, {2, 1}, kLineNoRef, {}, 1, {-0.0, 1}, {}},
    {"negative radius, vertical",
     {0, 0},
     -1,
     {0.5, -5},
     {0.5, 5},
     kLineNoRef,
     {},
     2,
     {0.5, kH3},
     {0.5, -kH3}},
    // Tangent in exact arithmetic, but the rounded discriminant is negative:
    // no tolerance, so 0 and not 1.
    {"passing just outside", {0, 0}, 1, {0, kS2}, {kS2, 0}, kLineRef, {0, 0}, 0, {}, {}},
    // Vertical lines: x is x2, the first crossing has the larger y. -0 - +0
    // is a zero dx, so that line is vertical too.
    {"vertical, cutting",
     {0, 0},
     1,
     {0.5, -5},
     {0.5, 5},
     kLineNoRef,
     {},
     2,
     {0.5, kH3},
     {0.5, -kH3}},
    {"vertical, touching", {0, 0}, 1, {1, -5}, {1, 5}, kLineRef, {0, 0}, 1, {1, 0}, {}},
    {"vertical, missing", {0, 0}, 1, {3, -5}, {3, 5}, kLineRef, {0, 0}, 0, {}, {}},
    {"vertical, reference below",
     {0, 0},
     1,
     {0, -5},
     {0, 5},
     kLineRef,
     {0, -10},
     2,
     {0, -1},
     {0, 1}},
    {"vertical, signed zero x",
     {0, 0},
     1,
     {0.0, -5},
     {-0.0, 5},
     kLineNoRef,
     {},
     2,
     {-0.0, 1},
     {-0.0, -1}},
    // Two equal points give no direction: dx is zero, so the line is the
    // vertical x = x2.
    {"equal points, the vertical through them",
     {0, 0},
     1,
     {0.5, 7},
     {0.5, 7},
     kLineNoRef,
     {},
     2,
     {0.5, kH3},
     {0.5, -kH3}},
    {"equal points outside", {0, 0}, 1, {3, 0}, {3, 0}, kLineRef, {0, 0}, 0, {}, {}},
    // The first point anchors the line's equation: the same line given the
    // other way round differs in the last digits.
    {"anchored at the first point",
     {1, 2},
     3,
     {4, 5},
     {-6, -7},
     kLineNoRef,
     {},
     2,
     {0x1.9993f5b65f46cp+1, 0x1.028bf9d3d2c41p+2},
     {-0x1.3825df3e35c2cp-1, -0x1.102d724aa6ea0p-1}},
    {"anchored at the other point",
     {1, 2},
     3,
     {-6, -7},
     {4, 5},
     kLineNoRef,
     {},
     2,
     {0x1.9993f5b65f46cp+1, 0x1.028bf9d3d2c40p+2},
     {-0x1.3825df3e35c2fp-1, -0x1.102d724aa6ea0p-1}},
    // m*m overflows: the discriminant is NaN, which takes the count-2 path.
    {"slope overflows",
     {0, 0},
     1,
     {0, 0},
     {1e-160, 1},
     kLineNoRef,
     {},
     2,
     {kNaN, kNaN},
     {kNaN, kNaN}},
    // NaN dx is not zero: the sloped path, all NaN. A vertical line never
    // reads y1 or y2, so NaN there changes nothing.
    {"NaN x1", {0, 0}, 1, {kNaN, 0}, {2, 0}, kLineNoRef, {}, 2, {kNaN, kNaN}, {kNaN, kNaN}},
    {"vertical, NaN y",
     {0, 0},
     1,
     {0.5, kNaN},
     {0.5, kNaN},
     kLineNoRef,
     {},
     2,
     {0.5, kH3},
     {0.5, -kH3}},
    // PtRef aliases an output slot and is read after both slots hold root
    // order: in slot 0 it is the first crossing, which stays first; in slot 1
    // it is the second, which moves first.
    {"reference in slot 0", {0, 0}, 1, {-2, 0}, {2, 0}, kLineRefSlot0, {-7, 7}, 2, {1, 0}, {-1, 0}},
    {"reference in slot 1", {0, 0}, 1, {-2, 0}, {2, 0}, kLineRefSlot1, {7, 7}, 2, {-1, 0}, {1, 0}},
    // The crossings are ranked by their squared distances from the
    // reference, and by the distances themselves where the squares lie
    // within a relative 2^-48. Far above the crossings (y = 2^27 - 1) the
    // squares differ by a relative 2^-53 with equal roots (a tie: the second
    // crossing first), by 2^-52 with roots one ulp apart (the first), and by
    // 2^-47.96, just outside the window (the first).
    {"near tie, equal roots",
     {0, 0},
     1,
     {-2, 0},
     {2, 0},
     kLineRef,
     {0.015625, 134217727},
     2,
     {-1, 0},
     {1, 0}},
    {"near tie, roots one ulp apart",
     {0, 0},
     1,
     {-2, 0},
     {2, 0},
     kLineRef,
     {0.734375, 134217727},
     2,
     {1, 0},
     {-1, 0}},
    {"near tie, just outside the window",
     {0, 0},
     1,
     {-2, 0},
     {2, 0},
     kLineRef,
     {16.0625, 134217727},
     2,
     {1, 0},
     {-1, 0}},
    // The squared distances are ranked without roots only for a normal a
    // below 2^1023, where a * (1 + 2^-48) can neither overflow nor underflow:
    // rows with a on both sides of 2^1023 and of 2^-1022, and the call whose
    // product once overflowed where the roots do not (a host with overflow
    // unmasked trapped in it). The crossing nearer the reference is the
    // first in root order in each.
    {"ranking, a just below 2^1023",
     {0, 0},
     0x1p470,
     {-0x1p471, 0},
     {0x1p471, 0},
     kLineRef,
     {0x1p511, 0x1p511},
     2,
     {0x1p470, 0},
     {-0x1p470, 0}},
    {"ranking, a above 2^1023",
     {0, 0},
     0x1p470,
     {-0x1p471, 0},
     {0x1p471, 0},
     kLineRef,
     {0x1p511, 0x1.0000000002p511},
     2,
     {0x1p470, 0},
     {-0x1p470, 0}},
    {"ranking, a = 2^-1022",
     {0, 0},
     0x1p-500,
     {-0x1p-499, 0},
     {0x1p-499, 0},
     kLineRef,
     {0x1.002p-500, 0},
     2,
     {0x1p-500, 0},
     {-0x1p-500, 0}},
    {"ranking, a subnormal",
     {0, 0},
     0x1p-500,
     {-0x1p-499, 0},
     {0x1p-499, 0},
     kLineRef,
     {0x1.001ffffp-500, 0},
     2,
     {0x1p-500, 0},
     {-0x1p-500, 0}},
    {"ranking, b's square overflows",
     {0, 0},
     0x1p460,
     {0, -1},
     {0, 1},
     kLineRef,
     {0, 0x1.ffffffffffffdp511},
     2,
     {0, 0x1p460},
     {0, -0x1p460}},
};

} // namespace vxcases

#endif
