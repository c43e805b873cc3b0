// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The batch library against the scalar library of the same build, both
// linked as a host links them: every routine, with and without references,
// on the shared case tables and on generated elements (raw bit patterns,
// borders, crossing circles and cutting lines, same-y, same-x and vertical
// lines mixed within each vector block), at the kernel set VARDIMOX_BATCH_ISA
// names, under every rounding mode with flush-to-zero and
// denormals-are-zero off and on. Every result, every output bit (NaN
// payloads included) and every element left unwritten must be the scalar
// routine's: the outputs start as NaN of a distinct payload per element, so
// a write the scalar routine does not make shows. The sticky flags of each
// batch call must include those of the scalar calls. Array lengths 0 to 17
// and unaligned arrays cover the last, partial block.
//
// No C runtime: the Windows build runs as a freestanding console program.
#include <Vardimox.h>
#include <VardimoxBatch.h>

#include <case_table.h>
#include "check.h"
#include "console.h"
#include "random_run.h"

#if defined(_WIN32)
extern "C" __declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(
    const char* name, char* buffer, unsigned long size);
#else
#include <stdio.h>
#include <stdlib.h>
#endif

#include <vardimox_fp_raw.h>

#if VXFP_FPCR
#define PROOF_ARM64 1
#elif VXFP_MXCSR
#define PROOF_MXCSR 1
#else
// Other processors (s390x, ppc64le): the C library's rounding modes and
// flags; their flush-to-zero, where they have one, is not set.
#define PROOF_FENV 1
#include <fenv.h>
#endif

#if !defined(VARDIMOX_PROOF_ELEMENTS)
#define VARDIMOX_PROOF_ELEMENTS 10000000
#endif

namespace {

using vxconsole::Exit;
using vxconsole::Print;

// An environment variable, or "".
void Env(const char* name, char* value, unsigned long size) {
    value[0] = '\0';
#if defined(_WIN32)
    const unsigned long n = GetEnvironmentVariableA(name, value, size);
    if (n == 0 || n >= size) {
        value[0] = '\0';
    }
#else
    const char* v = getenv(name);
    unsigned long i = 0;
    for (; v != nullptr && v[i] != '\0' && i + 1 < size; ++i) {
        value[i] = v[i];
    }
    value[i] = '\0';
#endif
}

bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

unsigned long long Bits(double v) {
    unsigned long long u;
    VXT_MEMCPY(&u, &v, sizeof u);
    return u;
}

double FromBits(unsigned long long u) {
    double v;
    VXT_MEMCPY(&v, &u, sizeof v);
    return v;
}

// ---------------------------------------------------------------------------
// The floating-point environment: rounding, flush-to-zero and
// denormals-are-zero, and the sticky flags.

struct Environment {
    const char* name;
    unsigned rounding; // 0 nearest, 1 down, 2 up, 3 toward zero
    bool ftz;
    bool daz;
    // Underflow and denormal traps unmasked: the batch must run the scalar
    // routines, with the same flags (x86 only; elements that raise neither).
    bool traps = false;
};

constexpr Environment kEnvironments[] = {
    {"nearest", 0, false, false},
    {"down", 1, false, false},
    {"up", 2, false, false},
    {"toward zero", 3, false, false},
    {"nearest, FTZ+DAZ", 0, true, true},
    {"down, FTZ+DAZ", 1, true, true},
    {"up, FTZ+DAZ", 2, true, true},
    {"toward zero, FTZ+DAZ", 3, true, true},
    {"nearest, FTZ", 0, true, false},
    {"nearest, DAZ", 0, false, true},
};

struct EnvironmentScope {
#if defined(PROOF_ARM64)
    uint64_t saved = vxfp::ReadFpcr();
    explicit EnvironmentScope(const Environment& e) {
        // FPCR's RMode: 0 nearest, 1 up (plus infinity), 2 down, 3 zero; FZ
        // flushes inputs and results alike (aarch64 has no separate DAZ).
        static const uint64_t kMode[] = {0, 2, 1, 3};
        uint64_t v = saved & ~(vxfp::kFpcrRounding | vxfp::kFpcrFz);
        v |= kMode[e.rounding] << vxfp::kFpcrRoundingShift;
        if (e.ftz || e.daz) {
            v |= vxfp::kFpcrFz;
        }
        vxfp::WriteFpcr(v);
    }
    ~EnvironmentScope() {
        vxfp::WriteFpcr(saved);
    }
#elif defined(PROOF_FENV)
    int saved = fegetround();
    explicit EnvironmentScope(const Environment& e) {
        static const int kMode[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
        fesetround(kMode[e.rounding]);
    }
    ~EnvironmentScope() {
        fesetround(saved);
    }
#else
    uint32_t saved = vxfp::ReadMxcsr();
    explicit EnvironmentScope(const Environment& e) {
        // MXCSR's rounding field counts 0 nearest, 1 down, 2 up, 3 toward
        // zero, as Environment does.
        uint32_t v = vxfp::kMxcsrDefault | (e.rounding << vxfp::kMxcsrRoundingShift);
        if (e.ftz) {
            v |= vxfp::kMxcsrFtz;
        }
        if (e.daz) {
            v |= vxfp::kMxcsrDaz;
        }
        if (e.traps) {
            // The denormal (bit 1) and underflow (bit 4) masks cleared.
            v &= ~(((1u << 1) | (1u << 4)) << vxfp::kMxcsrMaskShift);
        }
        vxfp::WriteMxcsr(v);
    }
    ~EnvironmentScope() {
        vxfp::WriteMxcsr(saved);
    }
#endif
};

void ClearFlags() {
#if defined(PROOF_ARM64)
    vxfp::WriteFpsr(vxfp::ReadFpsr() & ~vxfp::kFpsrFlags);
#elif defined(PROOF_FENV)
    feclearexcept(FE_ALL_EXCEPT);
#else
    vxfp::WriteMxcsr(vxfp::ReadMxcsr() & ~vxfp::kX86Flags);
#endif
}

unsigned Flags() {
#if defined(PROOF_ARM64)
    return static_cast<unsigned>(vxfp::ReadFpsr() & vxfp::kFpsrFlags);
#elif defined(PROOF_FENV)
    return static_cast<unsigned>(fetestexcept(FE_ALL_EXCEPT));
#else
    return vxfp::ReadMxcsr() & vxfp::kX86Flags;
#endif
}

// ---------------------------------------------------------------------------
// The elements: nine inputs, four coordinate outputs and a result for each
// side, with room for an offset that unaligns every array.

constexpr int kChunk = 4096;
constexpr int kRoom = kChunk + 16;

enum Routine { kValid, kType, kCircles, kLine, kRoutines };
const char* const kRoutineNames[] = {"vardimox_valid_points_n", "vardimox_type_intersect_circles_n",
                                     "vardimox_intersect_circles_n",
                                     "vardimox_intersect_circle_line_n"};

struct Arrays {
    double in[9][kRoom];
    double out[4][kRoom];
    int result[kRoom];
};

Arrays g_batch;
Arrays g_scalar;

struct Tally {
    unsigned long long elements = 0;
    unsigned long long mismatches = 0;
    unsigned long long extra_flags = 0;
    unsigned long long missing_flags = 0;
    unsigned long long calls = 0;
};

Tally g_tally[kRoutines];
int g_printed = 0;

void Mismatch(Routine routine, const Environment& env, const char* what, unsigned long long got,
              unsigned long long want, unsigned long long element) {
    ++g_tally[routine].mismatches;
    if (g_printed >= 12) {
        return;
    }
    ++g_printed;
    vxcheck::Report r;
    r.Put("MISMATCH ");
    r.Put(kRoutineNames[routine]);
    r.Put(" (");
    r.Put(env.name);
    r.Put(") element ");
    r.PutHex(element);
    r.Put(" ");
    r.Put(what);
    r.Put(": batch ");
    r.PutHex(got);
    r.Put(", scalar ");
    r.PutHex(want);
    r.Put("\n inputs");
    for (int a = 0; a < 9; ++a) {
        r.Put(" ");
        r.PutHex(Bits(g_scalar.in[a][element]));
    }
    r.Put("\n");
    Print(r.text);
}

// Outputs start as NaN whose payload names the element and the array.
void Prefill(size_t offset, size_t n, unsigned long long stamp) {
    for (int a = 0; a < 4; ++a) {
        for (size_t i = 0; i < n; ++i) {
            const double v = FromBits(0x7ff8000000000000ULL | (stamp << 24) |
                                      (static_cast<unsigned long long>(a) << 20) | (i + offset));
            g_batch.out[a][offset + i] = v;
            g_scalar.out[a][offset + i] = v;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        g_batch.result[offset + i] = -7;
        g_scalar.result[offset + i] = -7;
    }
}

void RunScalar(Routine routine, size_t offset, size_t n, bool with_ref) {
    Arrays& s = g_scalar;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = offset + k;
        CFloatPoint ref(s.in[7][i], s.in[8][i]);
        switch (routine) {
        case kValid:
            s.result[i] =
                ValidPoints(s.in[0][i], s.in[1][i], s.in[2][i], s.in[3][i], s.in[4][i], s.in[5][i]);
            break;
        case kType:
            s.result[i] = TypeIntersectCircles(CFloatPoint(s.in[0][i], s.in[1][i]), s.in[2][i],
                                               CFloatPoint(s.in[3][i], s.in[4][i]), s.in[5][i]);
            break;
        case kCircles: {
            CFloatPoint out(s.out[0][i], s.out[1][i]);
            s.result[i] = IntersectCircles(CFloatPoint(s.in[0][i], s.in[1][i]), s.in[2][i],
                                           CFloatPoint(s.in[3][i], s.in[4][i]), s.in[5][i], &out,
                                           with_ref ? &ref : nullptr);
            s.out[0][i] = out.x;
            s.out[1][i] = out.y;
            break;
        }
        default: {
            CFloatPoint slots[2] = {CFloatPoint(s.out[0][i], s.out[1][i]),
                                    CFloatPoint(s.out[2][i], s.out[3][i])};
            // The reference is in in[7], in[8] for the line as well; the
            // line's seven inputs are in[0] to in[6].
            s.result[i] =
                IntersectCircleLine(s.in[0][i], s.in[1][i], s.in[2][i], s.in[3][i], s.in[4][i],
                                    s.in[5][i], s.in[6][i], slots, with_ref ? &ref : nullptr);
            s.out[0][i] = slots[0].x;
            s.out[1][i] = slots[0].y;
            s.out[2][i] = slots[1].x;
            s.out[3][i] = slots[1].y;
            break;
        }
        }
    }
}

void RunBatch(Routine routine, size_t offset, size_t n, bool with_ref) {
    Arrays& b = g_batch;
    const double* rx = with_ref ? b.in[7] + offset : nullptr;
    const double* ry = with_ref ? b.in[8] + offset : nullptr;
#define P(a) (b.in[a] + offset)
#define O(a) (b.out[a] + offset)
    switch (routine) {
    case kValid:
        vardimox_valid_points_n(n, P(0), P(1), P(2), P(3), P(4), P(5), b.result + offset);
        break;
    case kType:
        vardimox_type_intersect_circles_n(n, P(0), P(1), P(2), P(3), P(4), P(5), b.result + offset);
        break;
    case kCircles:
        vardimox_intersect_circles_n(n, P(0), P(1), P(2), P(3), P(4), P(5), rx, ry, O(0), O(1),
                                     b.result + offset);
        break;
    default:
        vardimox_intersect_circle_line_n(n, P(0), P(1), P(2), P(3), P(4), P(5), P(6), rx, ry, O(0),
                                         O(1), O(2), O(3), b.result + offset);
        break;
    }
#undef P
#undef O
}

// Runs both sides on elements [offset, offset + n) and compares them.
void Compare(Routine routine, const Environment& env, size_t offset, size_t n, bool with_ref,
             unsigned long long stamp) {
    for (int a = 0; a < 9; ++a) {
        for (size_t i = 0; i < n; ++i) {
            g_batch.in[a][offset + i] = g_scalar.in[a][offset + i];
        }
    }
    Prefill(offset, n, stamp);
    unsigned batch_flags;
    unsigned scalar_flags;
    {
        EnvironmentScope scope(env);
        ClearFlags();
        RunBatch(routine, offset, n, with_ref);
        batch_flags = Flags();
        ClearFlags();
        RunScalar(routine, offset, n, with_ref);
        scalar_flags = Flags();
    }
    Tally& t = g_tally[routine];
    t.elements += n;
    ++t.calls;
    if (env.traps && batch_flags != scalar_flags) {
        Mismatch(routine, env, "sticky flags with traps unmasked", batch_flags, scalar_flags,
                 offset);
    } else if ((batch_flags & scalar_flags) != scalar_flags) {
        // Every flag the scalar calls raise, the batch call raises too.
        ++t.missing_flags;
        Mismatch(routine, env, "sticky flags", batch_flags, scalar_flags, offset);
    } else if (batch_flags != scalar_flags) {
        ++t.extra_flags;
    }
    for (size_t i = offset; i < offset + n; ++i) {
        if (g_batch.result[i] != g_scalar.result[i]) {
            Mismatch(routine, env, "result", static_cast<unsigned>(g_batch.result[i]),
                     static_cast<unsigned>(g_scalar.result[i]), i);
        }
        for (int a = 0; a < 4; ++a) {
            if (Bits(g_batch.out[a][i]) != Bits(g_scalar.out[a][i])) {
                Mismatch(routine, env, "output", Bits(g_batch.out[a][i]), Bits(g_scalar.out[a][i]),
                         i);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Inputs.

double Unit(vxrandom::Rng& rng) {
    return static_cast<double>(rng.Next() >> 11) * 0x1p-53;
}

// Element i of the scalar side's inputs, in one of several kinds, so that
// every vector block mixes them; `plain` keeps to crossing circles and cutting
// lines at unit scale, which raise no underflow or denormal flag.
void Generate(vxrandom::Rng& rng, Routine routine, size_t i, bool plain = false) {
    double v[9];
    const unsigned long long kind = plain ? ((rng.Next() & ~7ULL) | 3u) : rng.Next();
    switch (static_cast<unsigned>(kind) & 7u) {
    case 0:
    case 1:
    case 2: {
        // Raw values and the borders of random_run.h.
        for (double& x : v) {
            vxrandom::Pick(rng, x);
        }
        break;
    }
    case 7: {
        // Small integers: tangency, shared coordinates, exact zeros.
        for (double& x : v) {
            x = static_cast<double>(static_cast<int>(static_cast<unsigned>(rng.Next() >> 32) % 9u) -
                                    4);
        }
        break;
    }
    default: {
        // Crossing circles and cutting lines at unit scale.
        const double x1 = Unit(rng) * 20.0 - 10.0;
        const double y1 = Unit(rng) * 20.0 - 10.0;
        const double r1 = Unit(rng) * 5.0 + 0.5;
        const double r2 = Unit(rng) * 5.0 + 0.5;
        const double ux = Unit(rng) * 2.0 - 1.0;
        const double uy = Unit(rng) * 2.0 - 1.0;
        const double span = (r1 + r2) * (Unit(rng) * 1.1);
        if (routine == kLine) {
            v[0] = x1;
            v[1] = y1;
            v[2] = r1;
            v[3] = x1 + ux * r1 * 1.2;
            v[4] = y1 + uy * r1 * 1.2;
            v[5] = v[3] + (Unit(rng) * 2.0 - 1.0) * 4.0;
            v[6] = v[4] + (Unit(rng) * 2.0 - 1.0) * 4.0;
        } else {
            v[0] = x1;
            v[1] = y1;
            v[2] = r1;
            v[3] = x1 + ux * span;
            v[4] = y1 + uy * span;
            v[5] = r2;
            v[6] = Unit(rng) * 40.0 - 20.0;
        }
        v[7] = Unit(rng) * 40.0 - 20.0;
        v[8] = Unit(rng) * 40.0 - 20.0;
        break;
    }
    }
    // Shared coordinates: same y and same x for the circles, vertical lines.
    switch (static_cast<unsigned>(kind >> 8) % 6u) {
    case 0:
        if (routine == kLine) {
            v[5] = v[3];
        } else {
            v[4] = v[1];
        }
        break;
    case 1:
        if (routine == kLine) {
            v[6] = v[4];
        } else {
            v[3] = v[0];
        }
        break;
    default:
        break;
    }
    if (routine != kLine) {
        // The circle routines read no seventh input; the reference stays in
        // 7 and 8 for both.
        v[6] = 0.0;
    }
    for (int a = 0; a < 9; ++a) {
        g_scalar.in[a][i] = v[a];
    }
}

// The shared case tables, one element per case, from `offset` on; returns
// how many.
size_t TableElements(Routine routine, size_t offset, bool with_ref) {
    size_t n = 0;
    auto put = [&](const double* v) {
        for (int a = 0; a < 9; ++a) {
            g_scalar.in[a][offset + n] = v[a];
        }
        ++n;
    };
    if (routine == kValid || routine == kType) {
        for (const vxcases::PairCase& c : vxcases::kPairCases) {
            const double v[9] = {c.c1.x, c.c1.y, c.r1, c.c2.x, c.c2.y, c.r2, 0, 0, 0};
            put(v);
        }
    } else if (routine == kCircles) {
        for (const vxcases::CirclesCase& c : vxcases::kCirclesCases) {
            if (with_ref != (c.ref_kind != vxcases::kNoRef)) {
                continue;
            }
            const double v[9] = {c.c1.x, c.c1.y, c.r1, c.c2.x, c.c2.y, c.r2, 0, c.ref.x, c.ref.y};
            put(v);
        }
    } else {
        for (const vxcases::LineCase& c : vxcases::kLineCases) {
            if (with_ref != (c.ref_kind != vxcases::kLineNoRef)) {
                continue;
            }
            const double v[9] = {c.c.x,  c.c.y,  c.r,     c.p1.x, c.p1.y,
                                 c.p2.x, c.p2.y, c.ref.x, c.ref.y};
            put(v);
        }
    }
    return n;
}

// A count in decimal; the counts here stay below 2^32, and 32-bit division
// needs no C runtime helper on 32-bit Windows.
void PutCount(vxcheck::Report& r, unsigned long long count) {
    unsigned v = static_cast<unsigned>(count);
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10u);
        v /= 10u;
    } while (v != 0u);
    char one[2] = {0, 0};
    while (n > 0) {
        one[0] = digits[--n];
        r.Put(one);
    }
}

void Summary(const char* isa) {
    vxcheck::Report r;
    r.Put("kernel set ");
    r.Put(isa);
    r.Put("\n");
    Print(r.text);
    for (int k = 0; k < kRoutines; ++k) {
        const Tally& t = g_tally[k];
        vxcheck::Report s;
        s.Put(kRoutineNames[k]);
        s.Put(": ");
        PutCount(s, t.elements);
        s.Put(" elements in ");
        PutCount(s, t.calls);
        s.Put(" calls, ");
        PutCount(s, t.mismatches);
        s.Put(" mismatches; calls with flags beyond the scalar calls' ");
        PutCount(s, t.extra_flags);
        s.Put(", calls missing one of theirs ");
        PutCount(s, t.missing_flags);
        s.Put("\n");
        Print(s.text);
    }
}

} // namespace

VXCONSOLE_MAIN {
    char wanted[32];
    Env("VARDIMOX_BATCH_ISA", wanted, sizeof wanted);
    const char* isa = vardimox_batch_isa();
    if (wanted[0] != '\0' && !SameText(wanted, isa)) {
        Print("SKIPPED: kernel set ");
        Print(wanted);
        Print(" is not available on this processor (in use: ");
        Print(isa);
        Print(")\n");
        Exit(0);
    }

    // n = 0 reads and writes nothing, whatever the pointers.
    vardimox_valid_points_n(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    vardimox_type_intersect_circles_n(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
    vardimox_intersect_circles_n(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
    vardimox_intersect_circle_line_n(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr);

    vxrandom::Rng rng{20261224};
    unsigned long long stamp = 1;
    constexpr int kEnvCount = static_cast<int>(sizeof kEnvironments / sizeof kEnvironments[0]);
    for (int k = 0; k < kRoutines; ++k) {
        const Routine routine = static_cast<Routine>(k);
        for (int e = 0; e < kEnvCount; ++e) {
            const Environment& env = kEnvironments[e];
            for (int ref = 0; ref < 2; ++ref) {
                const bool with_ref = ref == 1;
                // The tables, then every length from 0 to 17 at every
                // offset of a 64-byte line.
                const size_t tables = TableElements(routine, 3, with_ref);
                Compare(routine, env, 3, tables, with_ref, stamp++);
                for (size_t n = 0; n <= 17; ++n) {
                    for (size_t offset = 0; offset < 8; ++offset) {
                        for (size_t i = 0; i < n; ++i) {
                            Generate(rng, routine, offset + i);
                        }
                        Compare(routine, env, offset, n, with_ref, stamp++);
                    }
                }
            }
            // Generated elements: the first environment gets the full count,
            // each other one a tenth of it.
            const unsigned long long total =
                e == 0 ? VARDIMOX_PROOF_ELEMENTS : VARDIMOX_PROOF_ELEMENTS / 10;
            for (unsigned long long done = 0; done < total; done += kChunk) {
                const size_t offset = static_cast<size_t>(done >> 12) & 15u;
                for (size_t i = 0; i < kChunk; ++i) {
                    Generate(rng, routine, offset + i);
                }
                Compare(routine, env, offset, kChunk, ((done >> 12) & 1) != 0, stamp++ & 0xfffff);
            }
        }
    }

#if defined(PROOF_MXCSR)
    // With traps unmasked every element goes through the scalar routine.
    Environment traps = {"underflow and denormal traps unmasked", 0, false, false};
    traps.traps = true;
    for (int k = 0; k < kRoutines; ++k) {
        for (int block = 0; block < 8; ++block) {
            for (size_t i = 0; i < kChunk; ++i) {
                Generate(rng, static_cast<Routine>(k), 5 + i, true);
            }
            Compare(static_cast<Routine>(k), traps, 5, kChunk, (block & 1) != 0, stamp++);
        }
    }
#endif

    Summary(isa);
    unsigned long long mismatches = 0;
    for (const Tally& t : g_tally) {
        mismatches += t.mismatches;
    }
    if (mismatches != 0) {
        Print("FAILED: the batch library differs from the scalar library\n");
        Exit(1);
    }
    Print("the batch library gives the scalar library's bits\n");
    Exit(0);
}
