// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The batch library's entry points: the choice of a kernel set, made once per
// process, and the scalar kernel set, which runs the scalar library's
// exported routines one element after the other.
#include <VardimoxBatch.h>

#include "dispatch.h"
#include "scalar_calls.h"

#include "../frame/arith.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define VARDIMOX_BATCH_X86 1
#include <xmmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#endif

#if defined(_WIN32)
extern "C" __declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(
    const char* name, char* buffer, unsigned long size);
#else
#include <stdlib.h>
#endif

namespace vardimox {
namespace batch {
namespace {

void ScalarValid(size_t n, const double* x1, const double* y1, const double* r1, const double* x2,
                 const double* y2, const double* r2, int* result) {
    for (size_t i = 0; i < n; ++i) {
        result[i] = CallValidPoints(x1[i], y1[i], r1[i], x2[i], y2[i], r2[i]);
    }
}

void ScalarType(size_t n, const double* x1, const double* y1, const double* r1, const double* x2,
                const double* y2, const double* r2, int* result) {
    for (size_t i = 0; i < n; ++i) {
        result[i] = CallTypeIntersectCircles(x1[i], y1[i], r1[i], x2[i], y2[i], r2[i]);
    }
}

void ScalarCircles(size_t n, const double* x1, const double* y1, const double* r1, const double* x2,
                   const double* y2, const double* r2, const double* ref_x, const double* ref_y,
                   double* out_x, double* out_y, int* result) {
    for (size_t i = 0; i < n; ++i) {
        result[i] = CallIntersectCircles(
            x1[i], y1[i], r1[i], x2[i], y2[i], r2[i], ref_x != nullptr ? ref_x + i : nullptr,
            ref_x != nullptr ? ref_y + i : nullptr, out_x + i, out_y + i);
    }
}

void ScalarLine(size_t n, const double* cx, const double* cy, const double* r, const double* x1,
                const double* y1, const double* x2, const double* y2, const double* ref_x,
                const double* ref_y, double* out0_x, double* out0_y, double* out1_x, double* out1_y,
                int* result) {
    for (size_t i = 0; i < n; ++i) {
        result[i] = CallIntersectCircleLine(
            cx[i], cy[i], r[i], x1[i], y1[i], x2[i], y2[i], ref_x != nullptr ? ref_x + i : nullptr,
            ref_x != nullptr ? ref_y + i : nullptr, out0_x + i, out0_y + i, out1_x + i, out1_y + i);
    }
}

#if defined(VARDIMOX_BATCH_X86)
void Cpuid(unsigned leaf, unsigned sub, unsigned r[4]) {
#if defined(_MSC_VER) && !defined(__clang__)
    int v[4];
    __cpuidex(v, static_cast<int>(leaf), static_cast<int>(sub));
    for (int i = 0; i < 4; ++i) {
        r[i] = static_cast<unsigned>(v[i]);
    }
#else
    __asm__ volatile("cpuid"
                     : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3])
                     : "a"(leaf), "c"(sub));
#endif
}

// The state components the operating system saves for each thread (XCR0).
unsigned long long SavedState() {
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    unsigned lo = 0;
    unsigned hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<unsigned long long>(hi) << 32) | lo;
#endif
}

// AVX2 and AVX-512F as the processor has them and the operating system saves
// their registers: CPUID for the instructions, XGETBV for the state (XMM and
// YMM; and the opmask and both halves of the upper ZMM registers).
void X86Features(bool& avx2, bool& avx512) {
    avx2 = false;
    avx512 = false;
    unsigned r[4];
    Cpuid(0, 0, r);
    const unsigned max_leaf = r[0];
    Cpuid(1, 0, r);
    const bool osxsave = (r[2] >> 27) & 1u;
    const bool avx = (r[2] >> 28) & 1u;
    if (!osxsave || !avx || max_leaf < 7) {
        return;
    }
    const unsigned long long xcr0 = SavedState();
    Cpuid(7, 0, r);
    avx2 = ((xcr0 & 0x6u) == 0x6u) && ((r[1] >> 5) & 1u);
    avx512 = avx2 && ((xcr0 & 0xe6u) == 0xe6u) && ((r[1] >> 16) & 1u);
}
#endif

bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// VARDIMOX_BATCH_ISA, or an empty name.
void RequestedName(char* name, unsigned long size) {
    name[0] = '\0';
#if defined(_WIN32)
    const unsigned long n = GetEnvironmentVariableA("VARDIMOX_BATCH_ISA", name, size);
    if (n == 0 || n >= size) {
        name[0] = '\0';
    }
#else
    const char* value = getenv("VARDIMOX_BATCH_ISA");
    if (value == nullptr) {
        return;
    }
    unsigned long i = 0;
    for (; i + 1 < size && value[i] != '\0'; ++i) {
        name[i] = value[i];
    }
    name[value[i] == '\0' ? i : 0] = '\0';
#endif
}

// The best kernel set this processor runs, unless the environment names
// another that it runs.
const Kernels* Choose() {
    const Kernels* usable[5];
    int count = 0;
    usable[count++] = &kScalarKernels;
#if defined(VARDIMOX_BATCH_HAVE_SSE2)
    usable[count++] = &kSse2Kernels;
#endif
#if defined(VARDIMOX_BATCH_X86) &&                                                                 \
    (defined(VARDIMOX_BATCH_HAVE_AVX2) || defined(VARDIMOX_BATCH_HAVE_AVX512))
    bool avx2 = false;
    bool avx512 = false;
    X86Features(avx2, avx512);
#endif
#if defined(VARDIMOX_BATCH_HAVE_AVX2)
    if (avx2) {
        usable[count++] = &kAvx2Kernels;
    }
#endif
#if defined(VARDIMOX_BATCH_HAVE_AVX512)
    if (avx512) {
        usable[count++] = &kAvx512Kernels;
    }
#endif
#if defined(VARDIMOX_BATCH_HAVE_NEON)
    usable[count++] = &kNeonKernels;
#endif
    char name[16];
    RequestedName(name, sizeof name);
    for (int i = 0; i < count; ++i) {
        if (SameName(name, usable[i]->name)) {
            return usable[i];
        }
    }
    return usable[count - 1];
}

// The choice, made by the first call on any thread; a second thread that
// makes it at the same moment makes the same one.
const Kernels* g_kernels = nullptr;

const Kernels* Current() {
#if defined(__GNUC__) || defined(__clang__)
    const Kernels* k = __atomic_load_n(&g_kernels, __ATOMIC_ACQUIRE);
    if (k == nullptr) {
        k = Choose();
        __atomic_store_n(&g_kernels, k, __ATOMIC_RELEASE);
    }
#else
    const Kernels* k = *static_cast<const Kernels* volatile*>(&g_kernels);
    if (k == nullptr) {
        k = Choose();
        *static_cast<const Kernels* volatile*>(&g_kernels) = k;
    }
#endif
    return k;
}

// Whether the caller has unmasked a floating-point exception: then an
// operation of a lane whose result is dropped could trap where the scalar
// routine would not, and every element goes through the scalar routine.
bool TrapsUnmasked() {
#if defined(VARDIMOX_BATCH_X86)
    return (_mm_getcsr() & 0x1f80u) != 0x1f80u;
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
    unsigned long long fpcr = 0;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    // IOE, DZE, OFE, UFE, IXE (bits 8 to 12) and IDE (bit 15).
    return (fpcr & 0x9f00u) != 0u;
#else
    return false;
#endif
}

const Kernels* ForThisCall() {
    return TrapsUnmasked() ? &kScalarKernels : Current();
}

} // namespace

extern const Kernels kScalarKernels = {"scalar", ScalarValid, ScalarType, ScalarCircles,
                                       ScalarLine};

} // namespace batch
} // namespace vardimox

using vardimox::batch::ForThisCall;

extern "C" {

VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL
vardimox_valid_points_n(size_t n, const double* x1, const double* y1, const double* r1,
                        const double* x2, const double* y2, const double* r2, int* result) {
    if (n != 0) {
        ForThisCall()->valid_points(n, x1, y1, r1, x2, y2, r2, result);
    }
}

VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL vardimox_type_intersect_circles_n(
    size_t n, const double* x1, const double* y1, const double* r1, const double* x2,
    const double* y2, const double* r2, int* result) {
    if (n != 0) {
        ForThisCall()->type_intersect_circles(n, x1, y1, r1, x2, y2, r2, result);
    }
}

VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL vardimox_intersect_circles_n(
    size_t n, const double* x1, const double* y1, const double* r1, const double* x2,
    const double* y2, const double* r2, const double* ref_x, const double* ref_y, double* out_x,
    double* out_y, int* result) {
    if (n != 0) {
        ForThisCall()->intersect_circles(n, x1, y1, r1, x2, y2, r2, ref_x, ref_y, out_x, out_y,
                                         result);
    }
}

VARDIMOX_BATCH_API void VARDIMOX_BATCH_CALL vardimox_intersect_circle_line_n(
    size_t n, const double* cx, const double* cy, const double* r, const double* x1,
    const double* y1, const double* x2, const double* y2, const double* ref_x, const double* ref_y,
    double* out0_x, double* out0_y, double* out1_x, double* out1_y, int* result) {
    if (n != 0) {
        const vardimox::batch::Kernels* k = ForThisCall();
#if (defined(__i386__) || defined(_M_IX86)) && defined(VARDIMOX_BATCH_HAVE_AVX512)
        // 32-bit x86 has eight vector registers instead of 32: the AVX-512
        // line kernel spills and is slower there than the AVX2 one
        // (bench/README.md), which every AVX-512 processor runs.
        if (k == &vardimox::batch::kAvx512Kernels) {
            k = &vardimox::batch::kAvx2Kernels;
        }
#endif
        k->intersect_circle_line(n, cx, cy, r, x1, y1, x2, y2, ref_x, ref_y, out0_x, out0_y, out1_x,
                                 out1_y, result);
    }
}

VARDIMOX_BATCH_API const char* VARDIMOX_BATCH_CALL vardimox_batch_isa(void) {
    return vardimox::batch::Current()->name;
}
}
