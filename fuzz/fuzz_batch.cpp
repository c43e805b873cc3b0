// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// libFuzzer target over the batch library's entry points, each against the
// scalar library's routine called once per element, in one process. An input
// is two control bytes and then elements of nine little-endian doubles
// (missing bytes are zero):
//   byte 0 bits 0-1  rounding: nearest, down, up, toward zero
//   byte 0 bit 2     flush-to-zero; bit 3 denormals-are-zero
//   byte 0 bit 4     references for the crossing routines
//   byte 1           how many doubles the arrays start past a 64-byte line
//   element          the nine inputs of tests/batch/batch_proof.cpp: circles
//                    (v0, v1) v2 and (v3, v4) v5, or circle (v0, v1) v2 and
//                    the line through (v3, v4) and (v5, v6); reference
//                    (v7, v8)
// Every result and every output bit must be the scalar routine's, NaN
// payloads included, and an output the scalar routine leaves alone must keep
// its bits. The kernel set is the library's choice, or VARDIMOX_BATCH_ISA's.
#include <Vardimox.h>
#include <VardimoxBatch.h>

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMax = 40;
constexpr std::size_t kRoom = kMax + 8;

struct Side {
    alignas(64) double in[9][kRoom];
    alignas(64) double out[4][kRoom];
    int result[kRoom];
};

Side g_batch;
Side g_scalar;

void Require(bool ok, const char* what, std::size_t i) {
    if (!ok) {
        std::fprintf(stderr, "batch differs from scalar (%s): %s, element %zu\n",
                     vardimox_batch_isa(), what, i);
        std::abort();
    }
}

bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void Prefill(std::size_t at, std::size_t n) {
    for (int a = 0; a < 4; ++a) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t bits = 0x7ff8000000000000ULL | (std::uint64_t(a) << 16) | i;
            double v;
            std::memcpy(&v, &bits, sizeof v);
            g_batch.out[a][at + i] = v;
            g_scalar.out[a][at + i] = v;
        }
    }
}

void Scalar(int routine, std::size_t at, std::size_t n, bool with_ref) {
    Side& s = g_scalar;
    for (std::size_t i = at; i < at + n; ++i) {
        CFloatPoint ref(s.in[7][i], s.in[8][i]);
        CFloatPoint* r = with_ref ? &ref : nullptr;
        if (routine == 0) {
            s.result[i] =
                ValidPoints(s.in[0][i], s.in[1][i], s.in[2][i], s.in[3][i], s.in[4][i], s.in[5][i]);
        } else if (routine == 1) {
            s.result[i] = TypeIntersectCircles(CFloatPoint(s.in[0][i], s.in[1][i]), s.in[2][i],
                                               CFloatPoint(s.in[3][i], s.in[4][i]), s.in[5][i]);
        } else if (routine == 2) {
            CFloatPoint out(s.out[0][i], s.out[1][i]);
            s.result[i] =
                IntersectCircles(CFloatPoint(s.in[0][i], s.in[1][i]), s.in[2][i],
                                 CFloatPoint(s.in[3][i], s.in[4][i]), s.in[5][i], &out, r);
            s.out[0][i] = out.x;
            s.out[1][i] = out.y;
        } else {
            CFloatPoint slots[2] = {CFloatPoint(s.out[0][i], s.out[1][i]),
                                    CFloatPoint(s.out[2][i], s.out[3][i])};
            s.result[i] = IntersectCircleLine(s.in[0][i], s.in[1][i], s.in[2][i], s.in[3][i],
                                              s.in[4][i], s.in[5][i], s.in[6][i], slots, r);
            s.out[0][i] = slots[0].x;
            s.out[1][i] = slots[0].y;
            s.out[2][i] = slots[1].x;
            s.out[3][i] = slots[1].y;
        }
    }
}

void Batch(int routine, std::size_t at, std::size_t n, bool with_ref) {
    Side& b = g_batch;
    const double* rx = with_ref ? b.in[7] + at : nullptr;
    const double* ry = with_ref ? b.in[8] + at : nullptr;
    if (routine == 0) {
        vardimox_valid_points_n(n, b.in[0] + at, b.in[1] + at, b.in[2] + at, b.in[3] + at,
                                b.in[4] + at, b.in[5] + at, b.result + at);
    } else if (routine == 1) {
        vardimox_type_intersect_circles_n(n, b.in[0] + at, b.in[1] + at, b.in[2] + at, b.in[3] + at,
                                          b.in[4] + at, b.in[5] + at, b.result + at);
    } else if (routine == 2) {
        vardimox_intersect_circles_n(n, b.in[0] + at, b.in[1] + at, b.in[2] + at, b.in[3] + at,
                                     b.in[4] + at, b.in[5] + at, rx, ry, b.out[0] + at,
                                     b.out[1] + at, b.result + at);
    } else {
        vardimox_intersect_circle_line_n(n, b.in[0] + at, b.in[1] + at, b.in[2] + at, b.in[3] + at,
                                         b.in[4] + at, b.in[5] + at, b.in[6] + at, rx, ry,
                                         b.out[0] + at, b.out[1] + at, b.out[2] + at, b.out[3] + at,
                                         b.result + at);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const unsigned control = data[0];
    const std::size_t at = data[1] & 7u;
    data += 2;
    size -= 2;
    std::size_t n = (size + 71) / 72;
    n = n > kMax ? kMax : n;
    for (std::size_t i = 0; i < n; ++i) {
        double v[9] = {};
        const std::size_t from = i * 72;
        std::memcpy(v, data + from, size - from < 72 ? size - from : 72);
        for (int a = 0; a < 9; ++a) {
            g_batch.in[a][at + i] = v[a];
            g_scalar.in[a][at + i] = v[a];
        }
    }
    const bool with_ref = (control & 16u) != 0;
    const unsigned mode[] = {0x0000u, 0x2000u, 0x4000u, 0x6000u};
    unsigned csr = 0x1f80u | mode[control & 3u];
    csr |= (control & 4u) ? 0x8000u : 0u;
    csr |= (control & 8u) ? 0x40u : 0u;
    for (int routine = 0; routine < 4; ++routine) {
        Prefill(at, n);
        const unsigned saved = _mm_getcsr();
        _mm_setcsr(csr);
        Batch(routine, at, n, with_ref);
        Scalar(routine, at, n, with_ref);
        _mm_setcsr(saved);
        for (std::size_t i = at; i < at + n; ++i) {
            Require(g_batch.result[i] == g_scalar.result[i], "result", i - at);
            for (int a = 0; a < 4; ++a) {
                Require(Same(g_batch.out[a][i], g_scalar.out[a][i]), "output bits", i - at);
            }
        }
    }
    return 0;
}
