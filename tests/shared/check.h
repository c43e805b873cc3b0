// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The checks behind the case tables, shared by every test host. Each Check
// function calls the library as a host does (through the public header, so
// through the exported names), compares the results bit for bit and writes
// what went wrong into a Report. No standard header: the Windows host has no
// C runtime.
#ifndef VARDIMOX_TESTS_SHARED_CHECK_H
#define VARDIMOX_TESTS_SHARED_CHECK_H

#include <Vardimox.h>

#include <case_table.h>

namespace vxcheck {

using namespace vxcases;

inline unsigned long long Bits(double v) {
    unsigned long long u;
    VXT_MEMCPY(&u, &v, sizeof u);
    return u;
}

// Writes a bit pattern into a double in memory. Never returned by value: on
// 32-bit x86 a double return passes through the x87 unit, which turns a
// signalling NaN into a quiet one.
inline void SetBits(double& d, unsigned long long u) {
    VXT_MEMCPY(&d, &u, sizeof d);
}

inline bool IsNaN(double v) {
    return v != v;
}

// Equivalent results: both NaN (any payload), or the same bit pattern, so
// that +0.0 and -0.0 differ.
inline bool Same(double got, double want) {
    if (IsNaN(want)) {
        return IsNaN(got);
    }
    return Bits(got) == Bits(want);
}

// For results that pass through the C library's atan and cos.
inline bool Near(double got, double want) {
    const double d = got - want;
    return (d <= 1e-12) && (d >= -1e-12);
}

// A record the library must leave alone: a signalling NaN with a payload no
// computation produces, so any write shows.
constexpr unsigned long long kCanaryBits = 0x7ff4a5a5deadbeefULL;

inline void SetCanary(CFloatPoint& p) {
    SetBits(p.x, kCanaryBits);
    SetBits(p.y, kCanaryBits ^ 1ULL);
}

inline bool IsCanary(const CFloatPoint& p) {
    return Bits(p.x) == kCanaryBits && Bits(p.y) == (kCanaryBits ^ 1ULL);
}

// A failure message built without a C runtime.
struct Report {
    char text[1024];
    int len = 0;

    Report() { text[0] = '\0'; }
    bool ok() const { return len == 0; }

    void Put(const char* s) {
        while (*s != '\0' && len < static_cast<int>(sizeof text) - 1) {
            text[len++] = *s++;
        }
        text[len] = '\0';
    }
    void PutHex(unsigned long long u) {
        char buf[19];
        buf[0] = '0';
        buf[1] = 'x';
        for (int i = 0; i < 16; ++i) {
            buf[2 + i] = "0123456789abcdef"[(u >> (60 - 4 * i)) & 0xf];
        }
        buf[18] = '\0';
        Put(buf);
    }
    void PutInt(int v) {
        char buf[12];
        int n = 0;
        unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        do {
            buf[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0) {
            Put("-");
        }
        while (n > 0) {
            char c[2] = {buf[--n], '\0'};
            Put(c);
        }
    }
    // Records one failed comparison: "<case>: <what> got 0x... want 0x...".
    void Fail(const char* name, const char* what, unsigned long long got, unsigned long long want) {
        Put(name);
        Put(": ");
        Put(what);
        Put(" got ");
        PutHex(got);
        Put(" want ");
        PutHex(want);
        Put("\n");
    }
    void FailInt(const char* name, const char* what, int got, int want) {
        Put(name);
        Put(": ");
        Put(what);
        Put(" got ");
        PutInt(got);
        Put(" want ");
        PutInt(want);
        Put("\n");
    }
    void Expect(const char* name, const char* what, double got, double want) {
        if (!Same(got, want)) {
            Fail(name, what, Bits(got), Bits(want));
        }
    }
    void ExpectNear(const char* name, const char* what, double got, double want) {
        if (!Near(got, want)) {
            Fail(name, what, Bits(got), Bits(want));
        }
    }
    void ExpectInt(const char* name, const char* what, int got, int want) {
        if (got != want) {
            FailInt(name, what, got, want);
        }
    }
    void ExpectPoint(const char* name, const char* what, const CFloatPoint& got, P want,
                     bool approx = false) {
        char label[64];
        int n = 0;
        for (const char* s = what; *s != '\0' && n < 60; ++s) {
            label[n++] = *s;
        }
        label[n] = '.';
        label[n + 1] = 'x';
        label[n + 2] = '\0';
        if (approx) {
            ExpectNear(name, label, got.x, want.x);
        } else {
            Expect(name, label, got.x, want.x);
        }
        label[n + 1] = 'y';
        if (approx) {
            ExpectNear(name, label, got.y, want.y);
        } else {
            Expect(name, label, got.y, want.y);
        }
    }
    void ExpectCanary(const char* name, const char* what, const CFloatPoint& p) {
        if (!IsCanary(p)) {
            Put(name);
            Put(": ");
            Put(what);
            Put(" was written\n");
        }
    }
};

inline CFloatPoint Pt(P p) {
    return CFloatPoint(p.x, p.y);
}

// ---------------------------------------------------------------------------
// CFloatPoint

inline void Check(const ModuloCase& c, Report& r) {
    CFloatPoint p(c.p.x, c.p.y);
    r.Expect(c.name, "GetModuloSquare", p.GetModuloSquare(), c.square);
    r.Expect(c.name, "GetModulo", p.GetModulo(), c.modulo);
}

inline void Check(const DistanceCase& c, Report& r) {
    CFloatPoint p = Pt(c.p);
    CFloatPoint q = Pt(c.q);
    r.Expect(c.name, "p.Distance(q)", p.Distance(q), c.distance);
    r.Expect(c.name, "q.Distance(p)", q.Distance(p), c.distance);
    r.ExpectPoint(c.name, "p after", p, c.p);
    r.ExpectPoint(c.name, "q after", q, c.q);
}

inline void Check(const SubCase& c, Report& r) {
    CFloatPoint a = Pt(c.a);
    CFloatPoint b = Pt(c.b);
    CFloatPoint d = a - b;
    r.ExpectPoint(c.name, "a - b", d, c.diff);
    r.ExpectPoint(c.name, "a after", a, c.a);
    r.ExpectPoint(c.name, "b after", b, c.b);
}

inline void Check(const EqualCase& c, Report& r) {
    CFloatPoint a = Pt(c.a);
    CFloatPoint b = Pt(c.b);
    r.ExpectInt(c.name, "a == b", a == b, c.equal);
    r.ExpectInt(c.name, "b == a", b == a, c.equal);
    // A point holding NaN is not equal to itself; any other is.
    const int self = (IsNaN(c.a.x) || IsNaN(c.a.y)) ? 0 : 1;
    r.ExpectInt(c.name, "a == a", a == a, self);
}

inline void Check(const IntCtorCase& c, Report& r) {
    CFloatPoint p(c.a, c.b, c.c);
    r.ExpectPoint(c.name, "CFloatPoint(int, int, int)", p, c.p);
}

// The members that have no table: construction, copy and SetPoint must keep
// every bit, NaN payloads and signs of zero included.
inline void CheckPointBasics(Report& r) {
    CFloatPoint zero;
    r.Expect("default constructor", "x", zero.x, 0.0);
    r.Expect("default constructor", "y", zero.y, 0.0);

    const unsigned long long kPayload = 0x7ff0000000000123ULL; // signalling NaN
    double payload;
    SetBits(payload, kPayload);
    CFloatPoint p(payload, -0.0);
    if (Bits(p.x) != kPayload) {
        r.Fail("constructor from doubles", "x", Bits(p.x), kPayload);
    }
    r.Expect("constructor from doubles", "y", p.y, -0.0);

    CFloatPoint q(1.0, 2.0);
    CFloatPoint& ret = (q = p);
    if (&ret != &q) {
        r.Put("operator=: does not return the assigned-to point\n");
    }
    if (Bits(q.x) != kPayload) {
        r.Fail("operator=", "x", Bits(q.x), kPayload);
    }
    r.Expect("operator=", "y", q.y, -0.0);

    q.SetPoint(-1.25, 3.75);
    r.Expect("SetPoint", "x", q.x, -1.25);
    r.Expect("SetPoint", "y", q.y, 3.75);
    q.SetPoint(-0.0, payload);
    r.Expect("SetPoint signed zero", "x", q.x, -0.0);
    if (Bits(q.y) != kPayload) {
        r.Fail("SetPoint NaN payload", "y", Bits(q.y), kPayload);
    }
}

// ---------------------------------------------------------------------------
// Pair tests

inline void Check(const PairCase& c, Report& r) {
    r.ExpectInt(c.name, "ValidPoints", ValidPoints(c.c1.x, c.c1.y, c.r1, c.c2.x, c.c2.y, c.r2),
                c.valid);
    r.ExpectInt(c.name, "TypeIntersectCircles",
                TypeIntersectCircles(Pt(c.c1), c.r1, Pt(c.c2), c.r2), c.type);
}

// ---------------------------------------------------------------------------
// IntersectCircles

// When a call must not read its reference, `unreadable` (if not null) is
// passed instead of the case's own: a host may hand any pointer there.
inline void Check(const CirclesCase& c, Report& r, CFloatPoint* unreadable = nullptr) {
    CFloatPoint out;
    SetCanary(out);
    CFloatPoint ref = Pt(c.ref);
    CFloatPoint* ref_arg = nullptr;
    if (c.ref_kind == kRef) {
        ref_arg = &ref;
    } else if (c.ref_kind == kRefIsOut) {
        out = Pt(c.ref);
        ref_arg = &out;
    }
    if (c.result == 0 && unreadable != nullptr && c.ref_kind != kRefIsOut) {
        ref_arg = unreadable;
    }
    const int got = IntersectCircles(Pt(c.c1), c.r1, Pt(c.c2), c.r2, &out, ref_arg);
    r.ExpectInt(c.name, "IntersectCircles", got, c.result);
    if (c.result == 1) {
        r.ExpectPoint(c.name, "*PtOut", out, c.out, c.approx);
    } else if (c.ref_kind == kRefIsOut) {
        r.ExpectPoint(c.name, "*PtOut", out, c.ref);
    } else {
        r.ExpectCanary(c.name, "*PtOut", out);
    }
    if (c.ref_kind == kRef) {
        r.ExpectPoint(c.name, "*PtRef", ref, c.ref);
    }
}

// ---------------------------------------------------------------------------
// IntersectCircleLine

inline void Check(const LineCase& c, Report& r, CFloatPoint* unreadable = nullptr) {
    CFloatPoint slots[2];
    SetCanary(slots[0]);
    SetCanary(slots[1]);
    CFloatPoint ref = Pt(c.ref);
    CFloatPoint* ref_arg = nullptr;
    switch (c.ref_kind) {
    case kLineNoRef:
        break;
    case kLineRef:
        ref_arg = &ref;
        break;
    case kLineRefSlot0:
        slots[0] = Pt(c.ref);
        ref_arg = &slots[0];
        break;
    case kLineRefSlot1:
        slots[1] = Pt(c.ref);
        ref_arg = &slots[1];
        break;
    }
    if (c.count < 2 && unreadable != nullptr &&
        (c.ref_kind == kLineNoRef || c.ref_kind == kLineRef)) {
        ref_arg = unreadable;
    }
    const int got =
        IntersectCircleLine(c.c.x, c.c.y, c.r, c.p1.x, c.p1.y, c.p2.x, c.p2.y, slots, ref_arg);
    r.ExpectInt(c.name, "IntersectCircleLine", got, c.count);
    if (c.count >= 1) {
        r.ExpectPoint(c.name, "slot 0", slots[0], c.slot0);
    } else {
        r.ExpectCanary(c.name, "slot 0", slots[0]);
    }
    if (c.count == 2) {
        r.ExpectPoint(c.name, "slot 1", slots[1], c.slot1);
    } else {
        r.ExpectCanary(c.name, "slot 1", slots[1]);
    }
    if (c.ref_kind == kLineRef) {
        r.ExpectPoint(c.name, "*PtRef", ref, c.ref);
    }
}

// Runs every table once; returns the number of failed cases and appends
// their reports to r. Used by the hosts that have no test framework, and by
// the threaded run.
inline int RunAll(Report& r, CFloatPoint* unreadable = nullptr) {
    int failed = 0;
    auto tally = [&](const Report& one) {
        if (!one.ok()) {
            ++failed;
            r.Put(one.text);
        }
    };
    auto run = [&](const auto& table) {
        for (const auto& c : table) {
            Report one;
            Check(c, one);
            tally(one);
        }
    };
    auto run_guarded = [&](const auto& table) {
        for (const auto& c : table) {
            Report one;
            Check(c, one, unreadable);
            tally(one);
        }
    };
    run(kModuloCases);
    run(kDistanceCases);
    run(kSubCases);
    run(kEqualCases);
    run(kIntCtorCases);
    run(kPairCases);
    run_guarded(kCirclesCases);
    run_guarded(kLineCases);
    Report basics;
    CheckPointBasics(basics);
    tally(basics);
    return failed;
}

} // namespace vxcheck

#endif
