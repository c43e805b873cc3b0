// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The batch kernels, written once over the vector operations of simd.h and
// compiled once per instruction set (kernel_*.cpp). Each lane runs the
// operations of the scalar routine in src/circles, in the same grouping and
// order: every branch of the scalar code becomes a comparison whose mask
// picks between values computed for all lanes. A lane's value on the path it
// takes is therefore the scalar value, bit for bit, under any rounding mode
// and flush-to-zero or denormals-are-zero, since a vector instruction rounds
// under the same MXCSR (FPCR) as its scalar twin. The paths a lane does not
// take only cost time and sticky flags.
//
// NaN bits are the one thing left: which NaN a sum of two NaN keeps depends
// on the operand order the scalar build's compiler chose. A lane whose
// written coordinates hold a NaN is therefore not stored; the element goes
// to the scalar library's exported routine instead (scalar_calls.h), which
// gives that build's bits by definition. A coordinate that is not NaN took no
// NaN operand anywhere on its path, so its bits cannot depend on any such
// order; return values depend on comparisons alone, where a NaN's bits play
// no part.
#ifndef VARDIMOX_SRC_BATCH_KERNEL_H
#define VARDIMOX_SRC_BATCH_KERNEL_H

#include "dispatch.h"
#include "scalar_calls.h"
#include "simd.h"

namespace vardimox {
namespace batch {
// Internal linkage, as for simd.h: the same names in every kernel file.
namespace {

using S = Simd;
using D = S::D;
using M = S::M;
constexpr int kLanes = S::kLanes;

// A lane mask of the lanes not NaN.
VARDIMOX_INLINE M NotNaN(D v) {
    return S::Eq(v, v);
}

// Two circles, (x1, y1) r1 and (x2, y2) r2, from the first six inputs.
struct Circles {
    D x1;
    D y1;
    D r1;
    D x2;
    D y2;
    D r2;
};

VARDIMOX_INLINE Circles LoadCircles(const double* const* in) {
    return {S::Load(in[0]), S::Load(in[1]), S::Load(in[2]),
            S::Load(in[3]), S::Load(in[4]), S::Load(in[5])};
}

// The two pair tests: six inputs, a result and no coordinates.
struct PairOp {
    static constexpr int kIn = 6;
    static constexpr int kOut = 0;
    static constexpr bool kRef = false;
};

// ValidPoints, ../circles/pair_tests.h: the three tests for every lane.
struct ValidOp : PairOp {
    VARDIMOX_INLINE static unsigned Block(const double* const* in, double* const*, int* result,
                                          unsigned*) {
        const Circles c = LoadCircles(in);
        const D dx = S::Sub(c.x1, c.x2);
        const D dy = S::Sub(c.y1, c.y2);
        const D d = S::Sqrt(S::Add(S::Mul(dx, dx), S::Mul(dy, dy)));
        const M no = S::Or(S::Or(S::Gt(d, S::Add(c.r1, c.r2)), S::Gt(c.r2, S::Add(d, c.r1))),
                           S::Gt(c.r1, S::Add(d, c.r2)));
        S::StoreInts(result, S::Select(no, S::Set(0.0), S::Set(1.0)));
        return 0;
    }
    static void Scalar(const double* const* in, double* const*, int* result, size_t i) {
        result[i] = CallValidPoints(in[0][i], in[1][i], in[2][i], in[3][i], in[4][i], in[5][i]);
    }
};

// The pair test of TypeIntersectCircles: the distance from centre 1 to centre
// 2 (Distance(c1, c2), the length of c2 - c1), both sides rounded to float.
struct PairTest {
    M apart;
    M equal_centres;
};

VARDIMOX_INLINE PairTest Pair(const Circles& c) {
    const D ex = S::Sub(c.x2, c.x1);
    const D ey = S::Sub(c.y2, c.y1);
    const D distance = S::Sqrt(S::Add(S::Mul(ex, ex), S::Mul(ey, ey)));
    PairTest t;
    t.apart = S::Ge(S::ToFloat(distance), S::ToFloat(S::Add(c.r1, c.r2)));
    t.equal_centres = S::And(S::Eq(c.x1, c.x2), S::Eq(c.y1, c.y2));
    return t;
}

struct TypeOp : PairOp {
    VARDIMOX_INLINE static unsigned Block(const double* const* in, double* const*, int* result,
                                          unsigned*) {
        const Circles c = LoadCircles(in);
        const PairTest t = Pair(c);
        const M identical = S::And(t.equal_centres, S::Eq(c.r1, c.r2));
        S::StoreInts(result, S::Select(t.apart, S::Set(2.0),
                                       S::Select(identical, S::Set(5.0), S::Set(1.0))));
        return 0;
    }
    static void Scalar(const double* const* in, double* const*, int* result, size_t i) {
        result[i] =
            CallTypeIntersectCircles(in[0][i], in[1][i], in[2][i], in[3][i], in[4][i], in[5][i]);
    }
};

// cos(atan(m)) of the C library, lane by lane, for the lanes in `lanes`
// alone (the elements that reach the two calls in the scalar routine); the
// other lanes get 0.
VARDIMOX_INLINE D CosAtan(D m, M lanes) {
    unsigned bits = S::Bits(lanes);
    alignas(64) double v[kLanes];
    S::Store(v, m);
    for (int j = 0; j < kLanes; ++j) {
        if ((bits >> j) & 1u) {
            const double theta = atan(v[j]);
            v[j] = cos(theta);
        } else {
            v[j] = 0.0;
        }
    }
    return S::Load(v);
}

// IntersectCircles, ../circles/intersect_circles.h.
template <bool kWithRef> struct CirclesOp {
    static constexpr int kIn = kWithRef ? 8 : 6;
    static constexpr int kOut = 2;
    static constexpr bool kRef = kWithRef;
    VARDIMOX_INLINE static unsigned Block(const double* const* in, double* const* out, int* result,
                                          unsigned* written) {
        const Circles c = LoadCircles(in);
        const D x1 = c.x1;
        const D y1 = c.y1;
        const D r1 = c.r1;
        const D x2 = c.x2;
        const D y2 = c.y2;
        const D r2 = c.r2;
        // The pair test must give overlap, and equal centres never cross.
        const PairTest t = Pair(c);
        const M go = S::AndNot(S::AndNot(S::All(), t.apart), t.equal_centres);
        const D zero = S::Set(0.0);
        // A block with no element that goes on (circles apart, most often)
        // ends here; so does each part below that no element of the block
        // needs. The parts an element takes are always computed.
        if (S::Bits(go) == 0u) {
            S::StoreInts(result, zero);
            written[0] = 0u;
            written[1] = 0u;
            return 0u;
        }

        const D m2 = S::Set(-2.0);
        const D r1r1 = S::Mul(r1, r1);
        const D r2r2 = S::Mul(r2, r2);
        const D D1 = S::Mul(m2, x1);
        const D E1 = S::Mul(m2, y1);
        const D F1 = S::Sub(S::Add(S::Mul(x1, x1), S::Mul(y1, y1)), r1r1);
        const D D2 = S::Mul(m2, x2);
        const D E2 = S::Mul(m2, y2);
        const D F2 = S::Sub(S::Add(S::Mul(x2, x2), S::Mul(y2, y2)), r2r2);
        const D Lx = S::Sub(D1, D2);
        const D Ly = S::Sub(E1, E2);
        const D L0 = S::Sub(F1, F2);
        const M same_y = S::Eq(E1, E2);
        const M same_x = S::AndNot(S::Eq(D1, D2), same_y);
        const M go_same_y = S::And(go, same_y);
        const M go_other = S::AndNot(go, same_y);

        // The foot point: same y, same x, general position.
        D xM = x1;
        if (S::Bits(S::AndNot(go_other, same_x)) != 0u) {
            const D mc = S::Div(S::Sub(y2, y1), S::Sub(x2, x1));
            const D xm_general = S::Div(S::Sub(S::Sub(S::Mul(mc, x1), y1), S::Div(L0, Ly)),
                                        S::Add(S::Div(Lx, Ly), mc));
            xM = S::Select(same_x, x1, xm_general);
        }
        if (S::Bits(go_same_y) != 0u) {
            const D xm_same_y =
                S::Div(S::Sub(S::Add(S::Mul(x2, x2), S::Sub(r1r1, r2r2)), S::Mul(x1, x1)),
                       S::Mul(S::Sub(x2, x1), S::Set(2.0)));
            xM = S::Select(same_y, xm_same_y, xM);
        }

        const D length = S::Sqrt(S::Add(S::Mul(Lx, Lx), S::Mul(Ly, Ly)));
        const D h = S::Div(S::Add(S::Add(S::Mul(Lx, x1), S::Mul(Ly, y1)), L0), length);
        const D q = S::Sub(r1r1, S::Mul(h, h));
        const M found = S::AndNot(go, S::Lt(q, zero));
        if (S::Bits(found) == 0u) {
            S::StoreInts(result, zero);
            written[0] = 0u;
            written[1] = 0u;
            return 0u;
        }
        const D k = S::Sqrt(q);

        D p1x = zero;
        D p1y = zero;
        D p2x = zero;
        D p2y = zero;
        const M found_other = S::AndNot(found, same_y);
        if (S::Bits(found_other) != 0u) {
            // Along x by cos(atan(mr)) k, y on the radical line.
            const D mr = S::Div(S::Neg(Lx), Ly);
            const D ox = S::Mul(CosAtan(mr, found_other), k);
            p1x = S::Add(xM, ox);
            p2x = S::Sub(xM, ox);
            const D nL0 = S::Neg(L0);
            p1y = S::Div(S::Sub(nL0, S::Mul(Lx, p1x)), Ly);
            p2y = S::Div(S::Sub(nL0, S::Mul(Lx, p2x)), Ly);
        }
        if (S::Bits(S::And(found, same_y)) != 0u) {
            // Same y: the offset (0, k), the zero added.
            const D sy_x = S::Add(xM, zero);
            p1x = S::Select(same_y, sy_x, p1x);
            p2x = S::Select(same_y, sy_x, p2x);
            p1y = S::Select(same_y, S::Add(y1, k), p1y);
            p2y = S::Select(same_y, S::Sub(y1, k), p2y);
        }

        D outx = p1x;
        D outy = p1y;
        if (kWithRef) {
            const D rx = S::Load(in[6]);
            const D ry = S::Load(in[7]);
            const D v1x = S::Sub(rx, p1x);
            const D v1y = S::Sub(ry, p1y);
            const D v2x = S::Sub(rx, p2x);
            const D v2y = S::Sub(ry, p2y);
            const D s1 = S::Add(S::Mul(v1x, v1x), S::Mul(v1y, v1y));
            const D s2 = S::Add(S::Mul(v2x, v2x), S::Mul(v2y, v2y));
            const M first = S::Gt(S::ToFloat(s2), S::ToFloat(s1));
            outx = S::Select(first, p1x, p2x);
            outy = S::Select(first, p1y, p2y);
        }
        const M clean = S::And(NotNaN(outx), NotNaN(outy));
        const M store = S::And(found, clean);
        S::StoreInts(result, S::Select(found, S::Set(1.0), zero));
        S::StoreMasked(out[0], store, outx);
        S::StoreMasked(out[1], store, outy);
        written[0] = S::Bits(store);
        written[1] = written[0];
        return S::Bits(S::AndNot(found, clean));
    }
    static void Scalar(const double* const* in, double* const* out, int* result, size_t i) {
        result[i] = CallIntersectCircles(in[0][i], in[1][i], in[2][i], in[3][i], in[4][i], in[5][i],
                                         kWithRef ? in[6] + i : nullptr,
                                         kWithRef ? in[7] + i : nullptr, out[0] + i, out[1] + i);
    }
};

// RootGreater of ../circles/intersect_circle_line.h for every lane: the same
// three tests (the product with 1 in the lanes where the scalar code forms
// none, so that it raises nothing there).
VARDIMOX_INLINE M RootGreater(D b, D a) {
    const M in_range = S::And(S::Ge(a, S::Set(0x1p-1022)), S::Lt(a, S::Set(0x1p1023)));
    const D product = S::Mul(S::Select(in_range, a, S::Set(1.0)), S::Set(1.0 + 0x1p-48));
    const M greater = S::Gt(b, a);
    const M decided = S::Or(S::Eq(a, S::Set(0.0)), S::And(in_range, S::Gt(b, product)));
    // The roots only where a lane of the block needs them, as the scalar
    // code takes them only there.
    M roots = S::None();
    if (S::Bits(S::AndNot(greater, decided)) != 0u) {
        roots = S::Gt(S::Sqrt(Opaque(b)), S::Sqrt(Opaque(a)));
    }
    return S::And(greater, S::Or(decided, roots));
}

// IntersectCircleLine, ../circles/intersect_circle_line.h.
template <bool kWithRef> struct LineOp {
    static constexpr int kIn = kWithRef ? 9 : 7;
    static constexpr int kOut = 4;
    static constexpr bool kRef = kWithRef;
    VARDIMOX_INLINE static unsigned Block(const double* const* in, double* const* out, int* result,
                                          unsigned* written) {
        const D cx = S::Load(in[0]);
        const D cy = S::Load(in[1]);
        const D r = S::Load(in[2]);
        const D x1 = S::Load(in[3]);
        const D y1 = S::Load(in[4]);
        const D x2 = S::Load(in[5]);
        const D y2 = S::Load(in[6]);
        const D two = S::Set(2.0);
        const D four = S::Set(4.0);
        const D zero = S::Set(0.0);

        const D m2 = S::Set(-2.0);
        const D Dc = S::Mul(m2, cx);
        const D Ec = S::Mul(m2, cy);
        const D F = S::Sub(S::Add(S::Mul(cx, cx), S::Mul(cy, cy)), S::Mul(r, r));
        const D dx = S::Sub(x2, x1);
        const M vertical = S::Eq(dx, zero);

        const unsigned lanes_vertical = S::Bits(vertical);
        const unsigned all = S::Bits(S::All());

        // Vertical: a2 = 1 (so 4 a2 and 2 a2 are the constants), a1 = E.
        D disc = zero;
        const D nE = S::Neg(Ec);
        if (lanes_vertical != 0u) {
            const D v_a0 = S::Add(S::Add(S::Mul(x2, x2), S::Mul(Dc, x2)), F);
            disc = S::Sub(S::Mul(Ec, Ec), S::Mul(four, v_a0));
        }
        // Sloped.
        D m = zero;
        D a2 = zero;
        D a1 = zero;
        if (lanes_vertical != all) {
            m = S::Div(S::Sub(y2, y1), dx);
            a2 = S::Add(S::Mul(m, m), S::Set(1.0));
            const D ty1m = S::Mul(S::Mul(two, y1), m);
            a1 = S::Add(S::Add(S::Sub(ty1m, S::Mul(S::Mul(S::Mul(two, m), m), x1)), Dc),
                        S::Mul(Ec, m));
            const D a0 = S::Add(S::Add(S::Add(S::Sub(S::Mul(y1, y1), S::Mul(ty1m, x1)),
                                              S::Sub(S::Mul(Ec, y1), S::Mul(S::Mul(Ec, m), x1))),
                                       S::Mul(S::Mul(S::Mul(m, m), x1), x1)),
                                F);
            const D s_disc = S::Sub(S::Mul(a1, a1), S::Mul(S::Mul(four, a2), a0));
            disc = lanes_vertical == 0u ? s_disc : S::Select(vertical, disc, s_disc);
        }

        const M none = S::Lt(disc, zero);
        const M touch = S::AndNot(S::Eq(disc, zero), none);
        const M cut = S::AndNot(S::AndNot(S::All(), none), touch);
        // A block whose lines all miss (the common case of a sweep) ends here.
        if (S::Bits(none) == all) {
            S::StoreInts(result, zero);
            for (int a = 0; a < 4; ++a) {
                written[a] = 0u;
            }
            return 0u;
        }
        const D twoa2 = S::Mul(two, a2);
        const D na1 = S::Neg(a1);

        // The touching point of each kind of line. A lane whose written
        // coordinates are all not NaN is clean; an element with a NaN in
        // either slot it writes goes to the scalar routine whole. The test
        // is made on the points before the ranking orders them (the same
        // coordinates, in another order), so that it need not wait for it.
        D tx = zero;
        D ty = zero;
        M clean_touch = S::All();
        if (S::Bits(touch) != 0u) {
            const D s_tx = S::Div(na1, twoa2);
            const D s_ty = S::Add(S::Mul(S::Sub(s_tx, x1), m), y1);
            tx = S::Select(vertical, x2, s_tx);
            ty = S::Select(vertical, S::Div(nE, two), s_ty);
            clean_touch = S::And(NotNaN(tx), NotNaN(ty));
        }

        // The two crossings, in root order, then by the reference.
        D c0x = zero;
        D c0y = zero;
        D c1x = zero;
        D c1y = zero;
        M clean_cut = S::All();
        if (S::Bits(cut) != 0u) {
            const D s = S::Sqrt(disc);
            D ax = x2;
            D ay = zero;
            D bx = x2;
            D by = zero;
            if (lanes_vertical != 0u) {
                ay = S::Div(S::Add(nE, s), two);
                by = S::Div(S::Sub(nE, s), two);
            }
            if (lanes_vertical != all) {
                const D s_ax = S::Div(S::Add(na1, s), twoa2);
                const D s_bx = S::Div(S::Sub(na1, s), twoa2);
                const D s_ay = S::Add(S::Mul(S::Sub(s_ax, x1), m), y1);
                const D s_by = S::Add(S::Mul(S::Sub(s_bx, x1), m), y1);
                // A block of sloped lines alone (the common case) needs no
                // blend.
                if (lanes_vertical == 0u) {
                    ax = s_ax;
                    ay = s_ay;
                    bx = s_bx;
                    by = s_by;
                } else {
                    ax = S::Select(vertical, x2, s_ax);
                    ay = S::Select(vertical, ay, s_ay);
                    bx = S::Select(vertical, x2, s_bx);
                    by = S::Select(vertical, by, s_by);
                }
            }
            clean_cut = S::And(S::And(NotNaN(ax), NotNaN(ay)), S::And(NotNaN(bx), NotNaN(by)));
            c0x = ax;
            c0y = ay;
            c1x = bx;
            c1y = by;
            if (kWithRef) {
                const D rx = S::Load(in[7]);
                const D ry = S::Load(in[8]);
                const D dax = S::Sub(rx, ax);
                const D day = S::Sub(ry, ay);
                const D dbx = S::Sub(rx, bx);
                const D dby = S::Sub(ry, by);
                const D sA = S::Add(S::Mul(dax, dax), S::Mul(day, day));
                const D sB = S::Add(S::Mul(dbx, dbx), S::Mul(dby, dby));
                const M a_nearer = RootGreater(sB, sA);
                S::Order(a_nearer, c0x, c1x);
                S::Order(a_nearer, c0y, c1y);
            }
        }
        D slot0x = c0x;
        D slot0y = c0y;
        if (S::Bits(touch) != 0u) {
            slot0x = S::Select(touch, tx, c0x);
            slot0y = S::Select(touch, ty, c0y);
        }

        const M w0 = S::Or(touch, cut);
        const M dirty = S::Or(S::AndNot(touch, clean_touch), S::AndNot(cut, clean_cut));
        const M store0 = S::AndNot(w0, dirty);
        const M store1 = S::AndNot(cut, dirty);
        S::StoreInts(result, S::Select(cut, two, S::Select(touch, S::Set(1.0), zero)));
        S::StoreMasked(out[0], store0, slot0x);
        S::StoreMasked(out[1], store0, slot0y);
        S::StoreMasked(out[2], store1, c1x);
        S::StoreMasked(out[3], store1, c1y);
        written[0] = S::Bits(store0);
        written[1] = written[0];
        written[2] = S::Bits(store1);
        written[3] = written[2];
        return S::Bits(dirty);
    }
    static void Scalar(const double* const* in, double* const* out, int* result, size_t i) {
        result[i] = CallIntersectCircleLine(in[0][i], in[1][i], in[2][i], in[3][i], in[4][i],
                                            in[5][i], in[6][i], kWithRef ? in[7] + i : nullptr,
                                            kWithRef ? in[8] + i : nullptr, out[0] + i, out[1] + i,
                                            out[2] + i, out[3] + i);
    }
};

// n elements: whole blocks straight from the caller's arrays, then the last
// elements in one block of local copies, the lanes beyond n filled with
// copies of the last element, of which only the first lanes are written back.
template <class Op> void Run(size_t n, const double* const* in, double* const* out, int* result) {
    constexpr int kIn = Op::kIn;
    constexpr int kOut = Op::kOut > 0 ? Op::kOut : 1;
    const double* pin[kIn];
    double* pout[kOut];
    unsigned written[kOut];
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (int a = 0; a < kIn; ++a) {
            pin[a] = in[a] + i;
        }
        for (int a = 0; a < Op::kOut; ++a) {
            pout[a] = out[a] + i;
        }
        unsigned scalar = Op::Block(pin, pout, result + i, written);
        for (int j = 0; scalar != 0u; ++j, scalar >>= 1) {
            if (scalar & 1u) {
                Op::Scalar(in, out, result, i + static_cast<size_t>(j));
            }
        }
    }
    if (i == n) {
        return;
    }
    const int rest = static_cast<int>(n - i);
    alignas(64) double in_copy[kIn][kLanes];
    alignas(64) double out_copy[kOut][kLanes];
    alignas(64) int result_copy[kLanes];
    for (int a = 0; a < kIn; ++a) {
        for (int j = 0; j < kLanes; ++j) {
            in_copy[a][j] = in[a][i + static_cast<size_t>(j < rest ? j : rest - 1)];
        }
        pin[a] = in_copy[a];
    }
    for (int a = 0; a < kOut; ++a) {
        pout[a] = out_copy[a];
    }
    unsigned scalar = Op::Block(pin, pout, result_copy, written);
    for (int j = 0; j < rest; ++j) {
        const size_t e = i + static_cast<size_t>(j);
        result[e] = result_copy[j];
        for (int a = 0; a < Op::kOut; ++a) {
            if ((written[a] >> j) & 1u) {
                out[a][e] = out_copy[a][j];
            }
        }
        if ((scalar >> j) & 1u) {
            Op::Scalar(in, out, result, e);
        }
    }
}

} // namespace
} // namespace batch
} // namespace vardimox

// The kernel set of one instruction set, under the name its file gives.
#define VARDIMOX_BATCH_DEFINE_KERNELS(table, isa_name)                                             \
    namespace vardimox {                                                                           \
    namespace batch {                                                                              \
    namespace {                                                                                    \
    void ValidN(size_t n, const double* x1, const double* y1, const double* r1, const double* x2,  \
                const double* y2, const double* r2, int* result) {                                 \
        const double* in[] = {x1, y1, r1, x2, y2, r2};                                             \
        Run<ValidOp>(n, in, nullptr, result);                                                      \
    }                                                                                              \
    void TypeN(size_t n, const double* x1, const double* y1, const double* r1, const double* x2,   \
               const double* y2, const double* r2, int* result) {                                  \
        const double* in[] = {x1, y1, r1, x2, y2, r2};                                             \
        Run<TypeOp>(n, in, nullptr, result);                                                       \
    }                                                                                              \
    void CirclesN(size_t n, const double* x1, const double* y1, const double* r1,                  \
                  const double* x2, const double* y2, const double* r2, const double* ref_x,       \
                  const double* ref_y, double* out_x, double* out_y, int* result) {                \
        double* out[] = {out_x, out_y};                                                            \
        if (ref_x != nullptr) {                                                                    \
            const double* in[] = {x1, y1, r1, x2, y2, r2, ref_x, ref_y};                           \
            Run<CirclesOp<true>>(n, in, out, result);                                              \
        } else {                                                                                   \
            const double* in[] = {x1, y1, r1, x2, y2, r2};                                         \
            Run<CirclesOp<false>>(n, in, out, result);                                             \
        }                                                                                          \
    }                                                                                              \
    void LineN(size_t n, const double* cx, const double* cy, const double* r, const double* x1,    \
               const double* y1, const double* x2, const double* y2, const double* ref_x,          \
               const double* ref_y, double* out0_x, double* out0_y, double* out1_x,                \
               double* out1_y, int* result) {                                                      \
        double* out[] = {out0_x, out0_y, out1_x, out1_y};                                          \
        if (ref_x != nullptr) {                                                                    \
            const double* in[] = {cx, cy, r, x1, y1, x2, y2, ref_x, ref_y};                        \
            Run<LineOp<true>>(n, in, out, result);                                                 \
        } else {                                                                                   \
            const double* in[] = {cx, cy, r, x1, y1, x2, y2};                                      \
            Run<LineOp<false>>(n, in, out, result);                                                \
        }                                                                                          \
    }                                                                                              \
    }                                                                                              \
    extern const Kernels table = {isa_name, ValidN, TypeN, CirclesN, LineN};                       \
    }                                                                                              \
    }

#endif
