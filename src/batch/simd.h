// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The few vector operations the batch kernels use, one struct per instruction
// set, each operation one instruction of IEEE double arithmetic (or a
// comparison, a blend, a conversion) lane by lane. The kernels are written
// once over these names; each kernel file includes this header with its own
// instruction set enabled (VARDIMOX_BATCH_KERNEL names it) and compiles
// without contraction, so every lane runs exactly the scalar routine's
// operations, rounded under the caller's MXCSR or FPCR as the scalar
// instructions are.
//
// The operand order of additions and multiplications is left to the
// compiler: it decides only which NaN a sum or product of two NaN carries,
// and the batch hands every element whose written coordinates are NaN to the
// scalar library (batch.cpp), so no NaN a kernel makes is ever stored. This is
// also why no SIMD library is used: the wrapper needs nothing beyond the
// intrinsics every compiler for these targets has (cl.exe and clang-cl
// included, 32-bit x86 with SSE2 alone), and a dozen operations.
//
// Comparisons: the ordered relations signal on any NaN (LT_OS and the like,
// as the scalar code's comisd), equality is quiet (EQ_OQ, as ucomisd), so an
// invalid flag of a scalar comparison is raised by the kernel's too.
#ifndef VARDIMOX_SRC_BATCH_SIMD_H
#define VARDIMOX_SRC_BATCH_SIMD_H

#include "../frame/arith.h"

#if defined(__aarch64__) || defined(_M_ARM64)
#include <arm_neon.h>
#else
#include <immintrin.h>
#endif

namespace vardimox {
namespace batch {
// Each kernel file's own: internal linkage keeps the linker from merging the
// inline functions of two instruction sets, which share their names, into
// one copy that one of the sets' processors cannot run.
namespace {

#if VARDIMOX_BATCH_KERNEL == 1 || VARDIMOX_BATCH_KERNEL == 2
#if VARDIMOX_BATCH_KERNEL == 1
// SSE2: two lanes; masks are all-ones lanes of a vector.
struct Simd {
    static constexpr int kLanes = 2;
    using D = __m128d;
    using M = __m128d;
    static D Load(const double* p) { return _mm_loadu_pd(p); }
    static D Set(double v) { return _mm_set1_pd(v); }
    static D Add(D a, D b) { return _mm_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm_div_pd(a, b); }
    static D Sqrt(D a) { return _mm_sqrt_pd(a); }
    // Negation flips the sign bit, as the scalar code's xorpd does: exact,
    // no flag.
    static D Neg(D a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
    static M Lt(D a, D b) { return _mm_cmplt_pd(a, b); }
    static M Gt(D a, D b) { return _mm_cmpgt_pd(a, b); }
    static M Ge(D a, D b) { return _mm_cmpge_pd(a, b); }
    static M Eq(D a, D b) { return _mm_cmpeq_pd(a, b); }
    static M And(M a, M b) { return _mm_and_pd(a, b); }
    static M Or(M a, M b) { return _mm_or_pd(a, b); }
    // a and not b.
    static M AndNot(M a, M b) { return _mm_andnot_pd(b, a); }
    static M None() { return _mm_setzero_pd(); }
    static M All() { return _mm_castsi128_pd(_mm_set1_epi32(-1)); }
    static unsigned Bits(M m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }
    static D Select(M m, D a, D b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    // The lanes set in m keep a and b, the others trade them: two blends in
    // three operations, (a ^ b) & ~m flipping both.
    static void Order(M m, D& a, D& b) {
        const D flip = _mm_andnot_pd(m, _mm_xor_pd(a, b));
        a = _mm_xor_pd(a, flip);
        b = _mm_xor_pd(b, flip);
    }
    // The value rounded to float (cvtpd2ps, under MXCSR) and widened back
    // exactly: the float comparisons of the scalar code, made on doubles that
    // hold the same values.
    static D ToFloat(D a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
    static void Store(double* p, D v) { _mm_storeu_pd(p, v); }
    // Only the lanes set in m are written.
    static void StoreMasked(double* p, M m, D v) {
        const unsigned bits = Bits(m);
        if (bits == 3u) {
            _mm_storeu_pd(p, v);
        } else if (bits == 1u) {
            _mm_storel_pd(p, v);
        } else if (bits == 2u) {
            _mm_storeh_pd(p + 1, v);
        }
    }
    // Small whole numbers (results 0 to 5) as ints.
    static void StoreInts(int* p, D v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(v));
    }
};
#else
// AVX2: four lanes.
struct Simd {
    static constexpr int kLanes = 4;
    using D = __m256d;
    using M = __m256d;
    static D Load(const double* p) { return _mm256_loadu_pd(p); }
    static D Set(double v) { return _mm256_set1_pd(v); }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm256_div_pd(a, b); }
    static D Sqrt(D a) { return _mm256_sqrt_pd(a); }
    static D Neg(D a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static M Lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
    static M Gt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
    static M Ge(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
    static M Eq(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static M And(M a, M b) { return _mm256_and_pd(a, b); }
    static M Or(M a, M b) { return _mm256_or_pd(a, b); }
    static M AndNot(M a, M b) { return _mm256_andnot_pd(b, a); }
    static M None() { return _mm256_setzero_pd(); }
    static M All() { return _mm256_castsi256_pd(_mm256_set1_epi32(-1)); }
    static unsigned Bits(M m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
    static D Select(M m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
    // The lanes set in m keep a and b, the others trade them.
    static void Order(M m, D& a, D& b) {
        const D first = Select(m, a, b);
        b = Select(m, b, a);
        a = first;
    }
    static D ToFloat(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static void Store(double* p, D v) { _mm256_storeu_pd(p, v); }
    // Only the lanes set in m are written, each by a store of its own
    // (vmaskmovpd would do it in one instruction, but is microcoded and slow
    // on AMD's processors).
    static void StoreMasked(double* p, M m, D v) {
        const unsigned bits = Bits(m);
        if (bits == 0xfu) {
            _mm256_storeu_pd(p, v);
            return;
        }
        const __m128d low = _mm256_castpd256_pd128(v);
        const __m128d high = _mm256_extractf128_pd(v, 1);
        if (bits & 1u) {
            _mm_storel_pd(p, low);
        }
        if (bits & 2u) {
            _mm_storeh_pd(p + 1, low);
        }
        if (bits & 4u) {
            _mm_storel_pd(p + 2, high);
        }
        if (bits & 8u) {
            _mm_storeh_pd(p + 3, high);
        }
    }
    static void StoreInts(int* p, D v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(v));
    }
};
#endif
#elif VARDIMOX_BATCH_KERNEL == 3
// AVX-512 (the F subset alone): eight lanes, masks in k registers.
struct Simd {
    static constexpr int kLanes = 8;
    using D = __m512d;
    using M = __mmask8;
    static D Load(const double* p) { return _mm512_loadu_pd(p); }
    static D Set(double v) { return _mm512_set1_pd(v); }
    static D Add(D a, D b) { return _mm512_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm512_div_pd(a, b); }
    static D Sqrt(D a) { return _mm512_sqrt_pd(a); }
    static D Neg(D a) {
        return _mm512_castsi512_pd(
            _mm512_xor_epi64(_mm512_castpd_si512(a),
                             _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ULL))));
    }
    static M Lt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OS); }
    static M Gt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OS); }
    static M Ge(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OS); }
    static M Eq(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    static M And(M a, M b) { return static_cast<M>(a & b); }
    static M Or(M a, M b) { return static_cast<M>(a | b); }
    static M AndNot(M a, M b) { return static_cast<M>(a & ~b); }
    static M None() { return 0; }
    static M All() { return 0xff; }
    static unsigned Bits(M m) { return m; }
    static D Select(M m, D a, D b) { return _mm512_mask_blend_pd(m, b, a); }
    // The lanes set in m keep a and b, the others trade them.
    static void Order(M m, D& a, D& b) {
        const D first = Select(m, a, b);
        b = Select(m, b, a);
        a = first;
    }
    static D ToFloat(D a) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(a)); }
    static void Store(double* p, D v) { _mm512_storeu_pd(p, v); }
    static void StoreMasked(double* p, M m, D v) {
        if (m == 0xffu) {
            _mm512_storeu_pd(p, v);
        } else if (m != 0u) {
            _mm512_mask_storeu_pd(p, m, v);
        }
    }
    static void StoreInts(int* p, D v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvttpd_epi32(v));
    }
};
#elif VARDIMOX_BATCH_KERNEL == 4
// NEON (AArch64 Advanced SIMD, which follows FPCR's rounding and
// flush-to-zero as the scalar instructions do): two lanes.
struct Simd {
    static constexpr int kLanes = 2;
    using D = float64x2_t;
    using M = uint64x2_t;
    static D Load(const double* p) { return vld1q_f64(p); }
    static D Set(double v) { return vdupq_n_f64(v); }
    static D Add(D a, D b) { return vaddq_f64(a, b); }
    static D Sub(D a, D b) { return vsubq_f64(a, b); }
    static D Mul(D a, D b) { return vmulq_f64(a, b); }
    static D Div(D a, D b) { return vdivq_f64(a, b); }
    static D Sqrt(D a) { return vsqrtq_f64(a); }
    static D Neg(D a) { return vnegq_f64(a); }
    // FCMGT and FCMGE signal on any NaN, FCMEQ on a signalling one only, as
    // the scalar FCMPE and FCMP.
    static M Lt(D a, D b) { return vcltq_f64(a, b); }
    static M Gt(D a, D b) { return vcgtq_f64(a, b); }
    static M Ge(D a, D b) { return vcgeq_f64(a, b); }
    static M Eq(D a, D b) { return vceqq_f64(a, b); }
    static M And(M a, M b) { return vandq_u64(a, b); }
    static M Or(M a, M b) { return vorrq_u64(a, b); }
    static M AndNot(M a, M b) { return vbicq_u64(a, b); }
    static M None() { return vdupq_n_u64(0); }
    static M All() { return vdupq_n_u64(~0ULL); }
    static unsigned Bits(M m) {
        return static_cast<unsigned>(vgetq_lane_u64(m, 0) & 1u) |
               (static_cast<unsigned>(vgetq_lane_u64(m, 1) & 1u) << 1);
    }
    static D Select(M m, D a, D b) { return vbslq_f64(m, a, b); }
    // The lanes set in m keep a and b, the others trade them.
    static void Order(M m, D& a, D& b) {
        const D first = Select(m, a, b);
        b = Select(m, b, a);
        a = first;
    }
    static D ToFloat(D a) { return vcvt_f64_f32(vcvt_f32_f64(a)); }
    static void Store(double* p, D v) { vst1q_f64(p, v); }
    static void StoreMasked(double* p, M m, D v) {
        const unsigned bits = Bits(m);
        if (bits == 3u) {
            vst1q_f64(p, v);
        } else if (bits == 1u) {
            vst1q_lane_f64(p, v, 0);
        } else if (bits == 2u) {
            vst1q_lane_f64(p + 1, v, 1);
        }
    }
    static void StoreInts(int* p, D v) { vst1_s32(p, vmovn_s64(vcvtq_s64_f64(v))); }
};
#else
#error "VARDIMOX_BATCH_KERNEL names the instruction set: 1 SSE2, 2 AVX2, 3 AVX-512, 4 NEON"
#endif

// The value through an empty asm statement, which costs no instruction (the
// value stays in its register): the compiler can no longer compute from it
// before the statement, so an operation on it in a branch stays in that
// branch. clang otherwise hoists the line ranking's square roots out of
// theirs and computes them for every block with a reference.
template <class V> VARDIMOX_INLINE V Opaque(V v) {
#if defined(__GNUC__) || defined(__clang__)
#if VARDIMOX_BATCH_KERNEL == 3
    __asm__ volatile("" : "+v"(v));
#elif VARDIMOX_BATCH_KERNEL == 4
    __asm__ volatile("" : "+w"(v));
#else
    __asm__ volatile("" : "+x"(v));
#endif
#endif
    return v;
}

} // namespace
} // namespace batch
} // namespace vardimox

#endif
