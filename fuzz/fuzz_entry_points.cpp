// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// libFuzzer target over every entry point of the shared library. An input is
// one mode byte and up to nine little-endian doubles (missing bytes are zero):
//   mode bits 0-1  reference of IntersectCircles: none, own record, *PtOut
//   mode bits 2-3  reference of IntersectCircleLine: none, own, slot 0, slot 1
//   mode bits 4-5  rounding: to nearest, upward, downward, toward zero
//   mode bit 6     flush-to-zero, bit 7 denormals-are-zero (x86)
//   circles  centre (v0, v1) radius v2, centre (v3, v4) radius v5
//   line     circle (v0, v1) radius v2, through (v3, v4) and (v5, v6)
//   points   (v0, v1) and (v2, v3); references (v6, v7) and (v7, v8)
// Each input is checked against what must hold for every input: results in
// their sets, uncovered records unchanged bit for bit, the reference never
// written and not read where the result says so, the same bits twice, and,
// rounding to nearest, the distance and the pair tests unchanged by swapping
// the points or the circles (a directed mode rounds a - b and b - a to
// doubles of different size).
//
// With VARDIMOX_FUZZ_BASELINE naming another build of the library (the suite
// gives it the 1.0.0 release built with this preset), every routine's result
// must also be that build's, bit for bit, a NaN as a NaN of any sign and
// payload; with VARDIMOX_FUZZ_STRICT_NAN=1 of the same sign and payload too;
// and each call must raise the baseline's invalid, divide-by-zero and
// overflow flags (the exceptions a host may unmask), in the input's
// floating-point environment.
// (The release builds are held to the NaN bits of 1.0.0 by tests/baseline;
// this preset's sanitized code allocates registers otherwise.)
#include <Vardimox.h>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Raw {
    double x;
    double y;
};

void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void Require(bool ok, const char* what) {
    if (!ok) {
        Fail(what);
    }
}

bool SameBytes(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Equal bits, or both NaN.
bool Equiv(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || SameBytes(&a, &b, sizeof a);
}

CFloatPoint Make(Raw r) {
    CFloatPoint p;
    std::memcpy(&p, &r, sizeof p);
    return p;
}

using CirclesFn = int (*)(CFloatPoint, double, CFloatPoint, double, CFloatPoint*, CFloatPoint*);
using LineFn = int (*)(double, double, double, double, double, double, double, CFloatPoint*,
                       CFloatPoint*);
using TypeFn = int (*)(CFloatPoint, double, CFloatPoint, double);
using ValidFn = int (*)(double, double, double, double, double, double);

// The baseline build's routines, or none.
struct Baseline {
    CirclesFn circles = nullptr;
    LineFn line = nullptr;
    TypeFn type = nullptr;
    ValidFn valid = nullptr;
};

const Baseline& GetBaseline() {
    static const Baseline base = [] {
        Baseline b;
        const char* path = std::getenv("VARDIMOX_FUZZ_BASELINE");
        if (path == nullptr || *path == '\0') {
            return b;
        }
        void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            std::fprintf(stderr, "cannot load the baseline %s: %s\n", path, dlerror());
            std::abort();
        }
        b.circles = reinterpret_cast<CirclesFn>(dlsym(h, "IntersectCircles"));
        b.line = reinterpret_cast<LineFn>(dlsym(h, "IntersectCircleLine"));
        b.type = reinterpret_cast<TypeFn>(dlsym(h, "TypeIntersectCircles"));
        b.valid = reinterpret_cast<ValidFn>(dlsym(h, "ValidPoints"));
        if (!b.circles || !b.line || !b.type || !b.valid) {
            Fail("the baseline lacks an entry point");
        }
        if (b.circles == &IntersectCircles) {
            Fail("the baseline is the library under test itself");
        }
        return b;
    }();
    return base;
}

// The flags a host may trap on: each call's must be the baseline's.
constexpr int kTrapFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Runs `call` with the sticky flags cleared before it; the trap flags it
// raised.
template <typename F> int FlagsOf(F&& call) {
    std::feclearexcept(FE_ALL_EXCEPT);
    call();
    return std::fetestexcept(kTrapFlags);
}

bool StrictNaN() {
    static const bool strict = [] {
        const char* s = std::getenv("VARDIMOX_FUZZ_STRICT_NAN");
        return s != nullptr && s[0] == '1';
    }();
    return strict;
}

// The same records, bit for bit, or NaN where the other is NaN.
bool SameRecords(const CFloatPoint* a, const CFloatPoint* b, int n) {
    if (StrictNaN()) {
        return SameBytes(a, b, sizeof(CFloatPoint) * static_cast<std::size_t>(n));
    }
    for (int i = 0; i < n; ++i) {
        if (!Equiv(a[i].x, b[i].x) || !Equiv(a[i].y, b[i].y)) {
            return false;
        }
    }
    return true;
}

// A record the library must never touch: the last one of a page without
// access. Reading it crashes the run.
CFloatPoint* Unreadable() {
    static CFloatPoint* guard = [] {
        const long page = sysconf(_SC_PAGESIZE);
        void* mem = mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) {
            Fail("mmap");
        }
        return reinterpret_cast<CFloatPoint*>(static_cast<char*>(mem) + page - sizeof(CFloatPoint));
    }();
    return guard;
}

void CheckPoints(const double* v, bool nearest) {
    CFloatPoint p = Make({v[0], v[1]});
    CFloatPoint q = Make({v[2], v[3]});
    const CFloatPoint p0 = p;
    const CFloatPoint q0 = q;

    const int eq = p == q;
    Require(eq == 0 || eq == 1, "operator== gives 1 or 0");
    Require(eq == (q == p), "operator== is symmetric");
    Require(eq == ((v[0] == v[2]) && (v[1] == v[3])), "operator== is exact IEEE equality");
    Require(!nearest || Equiv(p.Distance(q), q.Distance(p)), "Distance is the same both ways");
    Require(Equiv(p.GetModulo(), std::sqrt(p.GetModuloSquare())), "GetModulo is its sqrt");
    CFloatPoint d = p - q;
    Require(Equiv(d.x, v[0] - v[2]) && Equiv(d.y, v[1] - v[3]), "operator- is coordinatewise");
    Require(SameBytes(&p, &p0, sizeof p) && SameBytes(&q, &q0, sizeof q), "operands unchanged");

    // Copies keep every bit, NaN payloads included.
    CFloatPoint c;
    c = p;
    Require(SameBytes(&c, &p, sizeof c), "operator= copies bit for bit");
    c.SetPoint(q.x, q.y);
    Require(SameBytes(&c, &q, sizeof c), "SetPoint stores bit for bit");
    CFloatPoint fresh(v[0], v[1]);
    Require(SameBytes(&fresh, &p, sizeof p), "the constructor stores bit for bit");
    std::int32_t ints[3];
    std::memcpy(ints, v, sizeof ints);
    CFloatPoint fromInts(ints[0], ints[1], ints[2]);
    Require(fromInts.x == ints[0] && fromInts.y == ints[2], "int constructor takes x and z");
}

void CheckPairs(const double* v, bool nearest) {
    const int valid = ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
    Require(valid == 0 || valid == 1, "ValidPoints gives 1 or 0");
    Require(!nearest || valid == ValidPoints(v[3], v[4], v[5], v[0], v[1], v[2]),
            "ValidPoints is symmetric");
    const int type = TypeIntersectCircles(Make({v[0], v[1]}), v[2], Make({v[3], v[4]}), v[5]);
    Require(type == CR_OVERLAP || type == CR_APART || type == CR_IDENTICAL,
            "TypeIntersectCircles gives 1, 2 or 5");
    Require(!nearest ||
                type == TypeIntersectCircles(Make({v[3], v[4]}), v[5], Make({v[0], v[1]}), v[2]),
            "TypeIntersectCircles is symmetric");
    const Baseline& base = GetBaseline();
    if (base.valid != nullptr) {
        Require(valid == base.valid(v[0], v[1], v[2], v[3], v[4], v[5]),
                "ValidPoints gives the baseline's result");
        Require(type == base.type(Make({v[0], v[1]}), v[2], Make({v[3], v[4]}), v[5]),
                "TypeIntersectCircles gives the baseline's result");
        Require(FlagsOf([&] { ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]); }) ==
                    FlagsOf([&] { base.valid(v[0], v[1], v[2], v[3], v[4], v[5]); }),
                "ValidPoints raises the baseline's flags");
        const CFloatPoint c1 = Make({v[0], v[1]});
        const CFloatPoint c2 = Make({v[3], v[4]});
        Require(FlagsOf([&] { TypeIntersectCircles(c1, v[2], c2, v[5]); }) ==
                    FlagsOf([&] { base.type(c1, v[2], c2, v[5]); }),
                "TypeIntersectCircles raises the baseline's flags");
    }
}

struct CirclesRun {
    int result;
    CFloatPoint out;
    CFloatPoint ref;
};

CirclesRun RunCircles(const double* v, int mode, CFloatPoint* override_ref,
                      CirclesFn fn = &IntersectCircles) {
    CirclesRun run;
    run.out = Make({v[8], v[7]});
    run.ref = Make({v[6], v[7]});
    CFloatPoint* ref = mode == 1 ? &run.ref : mode == 2 ? &run.out : nullptr;
    if (override_ref != nullptr) {
        ref = override_ref;
    }
    run.result = fn(Make({v[0], v[1]}), v[2], Make({v[3], v[4]}), v[5], &run.out, ref);
    return run;
}

void CheckCircles(const double* v, int mode) {
    const CFloatPoint out0 = Make({v[8], v[7]});
    const CFloatPoint ref0 = Make({v[6], v[7]});
    const CirclesRun a = RunCircles(v, mode, nullptr);
    const CirclesRun b = RunCircles(v, mode, nullptr);
    Require(a.result == 0 || a.result == 1, "IntersectCircles gives 1 or 0");
    Require(a.result == b.result && SameBytes(&a.out, &b.out, sizeof a.out),
            "IntersectCircles gives the same bits twice");
    Require(SameBytes(&a.ref, &ref0, sizeof ref0), "IntersectCircles never writes *PtRef");
    if (GetBaseline().circles != nullptr) {
        const CirclesRun c = RunCircles(v, mode, nullptr, GetBaseline().circles);
        Require(a.result == c.result && SameRecords(&a.out, &c.out, 1),
                "IntersectCircles gives the baseline's bits");
        Require(FlagsOf([&] { RunCircles(v, mode, nullptr); }) ==
                    FlagsOf([&] { RunCircles(v, mode, nullptr, GetBaseline().circles); }),
                "IntersectCircles raises the baseline's flags");
    }
    const int type = TypeIntersectCircles(Make({v[0], v[1]}), v[2], Make({v[3], v[4]}), v[5]);
    if (type != CR_OVERLAP || (v[0] == v[3] && v[1] == v[4])) {
        Require(a.result == 0, "IntersectCircles finds nothing past its gate");
    }
    if (a.result == 0) {
        Require(SameBytes(&a.out, &out0, sizeof out0), "a result of 0 leaves *PtOut alone");
        if (mode != 2) {
            const CirclesRun g = RunCircles(v, mode, Unreadable());
            Require(g.result == 0, "a reference that is not read changes nothing");
        }
    }
}

struct LineRun {
    int count;
    CFloatPoint slots[2];
    CFloatPoint ref;
};

LineRun RunLine(const double* v, int mode, CFloatPoint* override_ref,
                LineFn fn = &IntersectCircleLine) {
    LineRun run;
    run.slots[0] = Make({v[7], v[8]});
    run.slots[1] = Make({v[8], v[6]});
    run.ref = Make({v[7], v[8]});
    CFloatPoint* ref = mode == 1   ? &run.ref
                       : mode == 2 ? &run.slots[0]
                       : mode == 3 ? &run.slots[1]
                                   : nullptr;
    if (override_ref != nullptr) {
        ref = override_ref;
    }
    run.count = fn(v[0], v[1], v[2], v[3], v[4], v[5], v[6], run.slots, ref);
    return run;
}

void CheckLine(const double* v, int mode) {
    const CFloatPoint slot0 = Make({v[7], v[8]});
    const CFloatPoint slot1 = Make({v[8], v[6]});
    const CFloatPoint ref0 = Make({v[7], v[8]});
    const LineRun a = RunLine(v, mode, nullptr);
    const LineRun b = RunLine(v, mode, nullptr);
    Require(a.count >= 0 && a.count <= 2, "IntersectCircleLine gives 0, 1 or 2");
    Require(a.count == b.count && SameBytes(a.slots, b.slots, sizeof a.slots),
            "IntersectCircleLine gives the same bits twice");
    Require(SameBytes(&a.ref, &ref0, sizeof ref0), "IntersectCircleLine never writes *PtRef");
    if (GetBaseline().line != nullptr) {
        const LineRun c = RunLine(v, mode, nullptr, GetBaseline().line);
        Require(a.count == c.count && SameRecords(a.slots, c.slots, 2),
                "IntersectCircleLine gives the baseline's bits");
        Require(FlagsOf([&] { RunLine(v, mode, nullptr); }) ==
                    FlagsOf([&] { RunLine(v, mode, nullptr, GetBaseline().line); }),
                "IntersectCircleLine raises the baseline's flags");
    }
    if (a.count < 1) {
        Require(SameBytes(&a.slots[0], &slot0, sizeof slot0), "slot 0 untouched for 0");
    }
    if (a.count < 2) {
        Require(SameBytes(&a.slots[1], &slot1, sizeof slot1), "slot 1 untouched below 2");
        const LineRun g = RunLine(v, mode, Unreadable());
        Require(g.count == a.count && SameBytes(g.slots, a.slots, sizeof a.slots),
                "a reference that is not read changes nothing");
    }
}

// Puts the thread in the environment of mode bits 4-7, as a host may run
// the library; every check of the input runs in it.
void SetEnvironment(int mode) {
    static const int kRounding[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    std::fesetround(kRounding[(mode >> 4) & 3]);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr((_mm_getcsr() & ~0x8040u) | ((mode & 0x40) ? 0x8000u : 0u) |
               ((mode & 0x80) ? 0x0040u : 0u));
#endif
}

void ResetEnvironment() {
    std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int mode = data[0];
    double v[9] = {};
    std::memcpy(v, data + 1, size - 1 < sizeof v ? size - 1 : sizeof v);
    SetEnvironment(mode);
    const bool nearest = ((mode >> 4) & 3) == 0;
    CheckPoints(v, nearest);
    CheckPairs(v, nearest);
    CheckCircles(v, mode & 3);
    CheckLine(v, (mode >> 2) & 3);
    ResetEnvironment();
    return 0;
}
