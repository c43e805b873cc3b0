// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The generators lean toward the inputs that decide bits: signed zeros,
// infinities, NaN with payloads, subnormals, the overflow and underflow
// scales of the squares, the single-precision threshold of the pair test,
// tangency built on purpose, equal centres, shared coordinates, vertical and
// nearly vertical lines, references tied or nearly tied, PtRef aliasing an
// output record, and plain random values. The generators compute with
// operations IEEE 754 rounds exactly alike everywhere (+, -, *, /, sqrt,
// ldexp, nextafter, conversions), each draw from the stream in a statement of
// its own, never with a C library function whose last
// bit is the library's own (pow, exp, log), and are compiled like the
// library (SSE2, no contraction), so a seed gives the same cases on every
// platform (NaN bits, which the processor decides, are drawn afresh at the
// end); the digest of the stream (CaseDigest) shows it.
#include "cases.h"

#include <case_table.h> // the shared table, from the vardimox_cases target

#include <cmath>
#include <cstring>

namespace vxcompare {

const char* const kKindNames[kKinds] = {
#define VXC_SHOWN(id, shown, ...) shown,
    VARDIMOX_ENTRIES(VXC_SHOWN)
#undef VXC_SHOWN
};

namespace {

// splitmix64, as the test hosts' stream (tests/shared/random_run.h, which
// this tool cannot include: it calls the library through the header, and a
// MinGW build of the tool has only the C view of it).
struct Rng {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
    // Uniform in [0, 1) with 53 random bits.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
    double Uniform(double lo, double hi) { return lo + ((hi - lo) * Unit()); }
};

double FromBits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The bits of a NaN with a payload of its own, quiet or signalling, either
// sign.
uint64_t NaNBits(Rng& rng) {
    const uint64_t sign = (rng.Next() & 1) << 63;
    uint64_t payload = rng.Next() & 0x000fffffffffffffULL;
    if (rng.Below(2) == 0) {
        payload |= 0x0008000000000000ULL; // quiet
    } else {
        payload &= 0x0007ffffffffffffULL; // signalling
        payload |= 1;
    }
    return sign | 0x7ff0000000000000ULL | payload;
}

double NaNWithPayload(Rng& rng) {
    return FromBits(NaNBits(rng));
}

// Values on the borders the routines draw.
double Special(Rng& rng) {
    static const double kTable[] = {0.0,
                                    -0.0,
                                    1.0,
                                    -1.0,
                                    2.0,
                                    0.5,
                                    3.0,
                                    0.1,
                                    0.7,
                                    0.3,
                                    1e-9,
                                    1e10,
                                    3.4028234663852886e38,
                                    1e39,
                                    1.3407807929942596e154,
                                    1e154,
                                    1e-154,
                                    1.4916681462400413e-154,
                                    1e200,
                                    1e300,
                                    1.7976931348623157e308,
                                    2.2250738585072014e-308,
                                    4.9406564584124654e-324,
                                    1e-310,
                                    7.9e-163,
                                    1e-170,
                                    0x1.ffffffp+0,
                                    0x1.fffffefffffffp+0,
                                    0x1.0000010000001p+0,
                                    HUGE_VAL,
                                    -HUGE_VAL};
    const unsigned n = sizeof kTable / sizeof kTable[0];
    const unsigned pick = rng.Below(n + 2);
    if (pick >= n) {
        return NaNWithPayload(rng);
    }
    const double v = kTable[pick];
    return (rng.Below(4) == 0) ? -v : v;
}

double Pick(Rng& rng) {
    const unsigned r = rng.Below(100);
    if (r < 15) {
        return Special(rng);
    }
    if (r < 40) {
        return static_cast<double>(static_cast<int>(rng.Below(17)) - 8);
    }
    if (r < 60) {
        return rng.Uniform(-10.0, 10.0);
    }
    if (r < 75) {
        // Any binary scale from 2^-997 to 2^1000, made exactly: a power of
        // ten from the C library's pow would carry its last bit, and the
        // cases would differ between platforms. Each draw in a statement
        // of its own: the order in which a compiler evaluates two operands
        // is its own.
        const double mantissa = rng.Uniform(1.0, 2.0);
        const double m = std::ldexp(mantissa, static_cast<int>(rng.Below(1998)) - 997);
        return (rng.Below(2) == 0) ? m : -m;
    }
    if (r < 88) {
        return static_cast<double>(static_cast<int>(rng.Below(129)) - 64) / 8.0;
    }
    return FromBits(rng.Next());
}

double Radius(Rng& rng) {
    const unsigned r = rng.Below(10);
    if (r < 6) {
        const double n = static_cast<double>(1 + rng.Below(8));
        return n / ((rng.Below(2) == 0) ? 1.0 : 4.0);
    }
    if (r < 9) {
        return rng.Uniform(0.01, 10.0);
    }
    return Pick(rng);
}

// A direction: an axis (exact), a Pythagorean one (exact), or any.
void Direction(Rng& rng, double* ux, double* uy) {
    const unsigned r = rng.Below(4);
    if (r == 0) {
        *ux = (rng.Below(2) == 0) ? 1.0 : -1.0;
        *uy = 0.0;
    } else if (r == 1) {
        *ux = 0.0;
        *uy = (rng.Below(2) == 0) ? 1.0 : -1.0;
    } else if (r == 2) {
        *ux = (rng.Below(2) == 0) ? 0.6 : -0.6;
        *uy = (rng.Below(2) == 0) ? 0.8 : -0.8;
    } else {
        const double a = rng.Uniform(-1.0, 1.0);
        const double b = rng.Uniform(-1.0, 1.0);
        const double n = std::sqrt((a * a) + (b * b));
        *ux = (n > 0.0) ? (a / n) : 1.0;
        *uy = (n > 0.0) ? (b / n) : 0.0;
    }
}

// Multiplies every finite input by 2^k: exact, so tangency stays tangency
// while the squares move toward overflow or underflow.
void Rescale(Rng& rng, double* v, int count) {
    if (rng.Below(5) != 0) {
        return;
    }
    const int k = static_cast<int>(rng.Below(1041)) - 520;
    for (int i = 0; i < count; ++i) {
        v[i] = std::ldexp(v[i], k);
    }
}

// Values around the single-precision threshold of the pair test: the
// centre distance just below, at and above the float that the radius sum
// rounds to, and at the rounding boundary between two floats.
double NearFloat(Rng& rng, double sum) {
    const float f = static_cast<float>(sum);
    const double fd = static_cast<double>(f);
    switch (rng.Below(5)) {
    case 0:
        return fd;
    case 1:
        return static_cast<double>(std::nextafter(f, HUGE_VALF));
    case 2:
        return static_cast<double>(std::nextafter(f, -HUGE_VALF));
    default: {
        const double up = static_cast<double>(std::nextafter(f, HUGE_VALF));
        double mid = fd + ((up - fd) / 2.0);
        const int steps = static_cast<int>(rng.Below(5)) - 2;
        for (int i = 0; i < steps; ++i) {
            mid = std::nextafter(mid, HUGE_VAL);
        }
        for (int i = 0; i > steps; --i) {
            mid = std::nextafter(mid, -HUGE_VAL);
        }
        return mid;
    }
    }
}

void Reference(Rng& rng, Case& c, int at, double ax, double ay, double bx, double by) {
    const unsigned r = rng.Below(10);
    if (r < 3) {
        c.ref = kRefNone;
        c.v[at] = 0.0;
        c.v[at + 1] = 0.0;
        return;
    }
    c.ref = kRefSeparate;
    if (r < 5) {
        c.v[at] = Pick(rng);
        c.v[at + 1] = Pick(rng);
    } else if (r < 7) {
        // On the line through (ax, ay) and (bx, by): for two circles the
        // line of centres, equidistant from both crossings (a tie).
        const double t = rng.Uniform(-2.0, 3.0);
        c.v[at] = ax + ((bx - ax) * t);
        c.v[at + 1] = ay + ((by - ay) * t);
    } else if (r < 8) {
        // Nearly tied: a hair off that line.
        const double t = rng.Uniform(-2.0, 3.0);
        const double e = (rng.Below(2) == 0) ? 1e-9 : 1e-5;
        c.v[at] = ax + ((bx - ax) * t) - ((by - ay) * e);
        c.v[at + 1] = ay + ((by - ay) * t) + ((bx - ax) * e);
    } else if (r < 9) {
        c.ref = kRefIsOut;
        c.v[at] = Pick(rng);
        c.v[at + 1] = Pick(rng);
    } else {
        c.ref = (c.kind == kIntersectCircleLine) ? kRefIsSlot1 : kRefIsOut;
        c.v[at] = Pick(rng);
        c.v[at + 1] = Pick(rng);
    }
}

void Circles(Rng& rng, Case& c) {
    double* v = c.v;
    const double x1 = (rng.Below(3) == 0) ? Pick(rng) : rng.Uniform(-5.0, 5.0);
    const double y1 = (rng.Below(3) == 0) ? Pick(rng) : rng.Uniform(-5.0, 5.0);
    double r1 = Radius(rng);
    double r2 = Radius(rng);
    double ux, uy;
    Direction(rng, &ux, &uy);
    double x2, y2;
    switch (rng.Below(10)) {
    case 0: // anything
        x2 = Pick(rng);
        y2 = Pick(rng);
        r1 = Pick(rng);
        r2 = Pick(rng);
        break;
    case 1: // touching from outside
        x2 = x1 + ((r1 + r2) * ux);
        y2 = y1 + ((r1 + r2) * uy);
        break;
    case 2: // touching from inside
        x2 = x1 + (std::fabs(r1 - r2) * ux);
        y2 = y1 + (std::fabs(r1 - r2) * uy);
        break;
    case 3: // equal centres, sometimes identical circles
        x2 = x1;
        y2 = y1;
        if (rng.Below(2) == 0) {
            r2 = r1;
        }
        break;
    case 4: // same y
        x2 = x1 + rng.Uniform(-(r1 + r2), r1 + r2);
        y2 = y1;
        break;
    case 5: // same x
        x2 = x1;
        y2 = y1 + rng.Uniform(-(r1 + r2), r1 + r2);
        break;
    case 6: { // the pair test's single-precision threshold
        const double d = NearFloat(rng, r1 + r2);
        x2 = x1 + (d * ux);
        y2 = y1 + (d * uy);
        break;
    }
    case 7: { // nearly coincident centres
        const double d = std::ldexp(1.0, -int(520 + rng.Below(40)));
        x2 = x1 + (d * ux);
        y2 = y1 + (d * uy);
        if (rng.Below(2) == 0) {
            r2 = r1;
        }
        break;
    }
    default: { // crossing in general position
        const double d = rng.Uniform(std::fabs(r1 - r2), r1 + r2);
        x2 = x1 + (d * ux);
        y2 = y1 + (d * uy);
        break;
    }
    }
    v[0] = x1;
    v[1] = y1;
    v[2] = r1;
    v[3] = x2;
    v[4] = y2;
    v[5] = r2;
    if (rng.Below(8) == 0) {
        v[2] = -v[2];
    }
    Reference(rng, c, 6, x1, y1, x2, y2);
    Rescale(rng, v, 8);
}

void Line(Rng& rng, Case& c) {
    double* v = c.v;
    const double cx = (rng.Below(3) == 0) ? Pick(rng) : rng.Uniform(-5.0, 5.0);
    const double cy = (rng.Below(3) == 0) ? Pick(rng) : rng.Uniform(-5.0, 5.0);
    const double r = Radius(rng);
    double nx, ny;
    Direction(rng, &nx, &ny);
    const double tx = -ny;
    const double ty = nx;
    double dist; // of the line from the centre
    const unsigned mode = rng.Below(9);
    switch (mode) {
    case 0:
        dist = r; // tangent
        break;
    case 1:
        dist = 0.0; // through the centre
        break;
    case 2:
        dist = r * rng.Uniform(1.0, 3.0); // missing
        break;
    default:
        dist = r * rng.Uniform(0.0, 1.0); // cutting
        break;
    }
    const double px = cx + (dist * nx);
    const double py = cy + (dist * ny);
    const double a = rng.Uniform(0.1, 5.0);
    const double b = rng.Uniform(0.1, 5.0);
    double x1 = px - (a * tx);
    double y1 = py - (a * ty);
    double x2 = px + (b * tx);
    double y2 = py + (b * ty);
    switch (rng.Below(12)) {
    case 0: // anything
        x1 = Pick(rng);
        y1 = Pick(rng);
        x2 = Pick(rng);
        y2 = Pick(rng);
        break;
    case 1: // vertical: x1 == x2, sometimes at x = cx +- r
        x2 = x1 = (rng.Below(2) == 0) ? (cx + r) : x1;
        break;
    case 2: // vertical with a signed zero in dx
        x1 = 0.0;
        x2 = -0.0;
        break;
    case 3: // nearly vertical
        x2 = (rng.Below(2) == 0) ? std::nextafter(x1, HUGE_VAL) : (x1 + 1e-12);
        break;
    case 4: // so steep that m*m overflows
        x2 = x1 + 1e-160;
        y2 = y1 + 1.0;
        break;
    case 5: // the two points swapped
        std::swap(x1, x2);
        std::swap(y1, y2);
        break;
    default:
        break;
    }
    v[0] = cx;
    v[1] = cy;
    v[2] = (rng.Below(8) == 0) ? -r : r;
    v[3] = x1;
    v[4] = y1;
    v[5] = x2;
    v[6] = y2;
    // A reference on the normal through the centre is equidistant from the
    // two crossings.
    Reference(rng, c, 7, cx, cy, px, py);
    Rescale(rng, v, 9);
}

} // namespace

int InputCount(Kind kind) {
    const vxentry::Info& e = vxentry::kInfo[kind];
    if (vxentry::IsMember(kind)) {
        return e.before + e.values;
    }
    return e.values + (vxentry::UsesRef(kind) ? 2 : 0);
}

const char* InputName(Kind kind, int i) {
    const vxentry::Info& e = vxentry::kInfo[kind];
    if (vxentry::IsMember(kind)) {
        return i < e.before ? e.record_labels[i] : e.value_labels[i - e.before];
    }
    static const char* const kRef[] = {"PtRef.x", "PtRef.y"};
    return i < e.values ? e.value_labels[i] : kRef[i - e.values];
}

Case Generate(uint64_t seed, uint64_t index) {
    Rng rng{(seed * 0xd1342543de82ef95ULL) ^ (index * 0x9e3779b97f4a7c15ULL)};
    rng.Next();
    Case c{};
    const unsigned k = rng.Below(100);
    if (k < 32) {
        c.kind = kIntersectCircles;
        Circles(rng, c);
    } else if (k < 64) {
        c.kind = kIntersectCircleLine;
        Line(rng, c);
    } else if (k < 82) {
        c.kind = (k < 73) ? kTypeIntersectCircles : kValidPoints;
        Circles(rng, c);
        c.ref = kRefNone;
    } else {
        c.kind = static_cast<Kind>(rng.Below(kValidPoints));
        for (double& d : c.v) {
            d = Pick(rng);
        }
        for (int& n : c.n) {
            n = static_cast<int>(static_cast<uint32_t>(rng.Next()));
            if (rng.Below(2) == 0) {
                n %= 1000;
            }
        }
    }
    // Whether a value is a NaN is the same everywhere, but the bits of a NaN
    // that came out of the generators' own arithmetic are the processor's
    // (whose payload survives a sum, how a signalling NaN is quieted: x86
    // and aarch64 differ). Each NaN takes bits of its own from the stream
    // instead, so that the case is the same on every platform; they are
    // stored as bits, since a 32-bit x86 function returns a double through
    // the x87 unit, which quiets a signalling NaN.
    for (double& d : c.v) {
        if (d != d) {
            const uint64_t bits = NaNBits(rng);
            std::memcpy(&d, &bits, sizeof d);
        }
    }
    return c;
}

std::vector<Case> TableCases() {
    using namespace vxcases;
    std::vector<Case> out;
    auto add = [&](Kind kind, std::initializer_list<double> v, RefMode ref = kRefNone) {
        Case c{};
        c.kind = kind;
        int i = 0;
        for (double d : v) {
            c.v[i++] = d;
        }
        c.ref = ref;
        out.push_back(c);
    };
    for (const auto& m : kModuloCases) {
        add(kModulo, {m.p.x, m.p.y});
        add(kModuloSquare, {m.p.x, m.p.y});
        add(kCtorDD, {m.p.x, m.p.y});
        add(kSetPoint, {1.0, 2.0, m.p.x, m.p.y});
        add(kAssign, {1.0, 2.0, m.p.x, m.p.y});
    }
    for (const auto& d : kDistanceCases) {
        add(kDistance, {d.p.x, d.p.y, d.q.x, d.q.y});
        add(kDistance, {d.q.x, d.q.y, d.p.x, d.p.y});
    }
    for (const auto& s : kSubCases) {
        add(kSub, {s.a.x, s.a.y, s.b.x, s.b.y});
    }
    for (const auto& e : kEqualCases) {
        add(kEqual, {e.a.x, e.a.y, e.b.x, e.b.y});
        add(kEqual, {e.b.x, e.b.y, e.a.x, e.a.y});
    }
    for (const auto& i : kIntCtorCases) {
        Case c{};
        c.kind = kCtorIII;
        c.n[0] = i.a;
        c.n[1] = i.b;
        c.n[2] = i.c;
        out.push_back(c);
    }
    {
        Case c{};
        c.kind = kCtorVoid;
        out.push_back(c);
    }
    for (const auto& p : kPairCases) {
        add(kValidPoints, {p.c1.x, p.c1.y, p.r1, p.c2.x, p.c2.y, p.r2});
        add(kTypeIntersectCircles, {p.c1.x, p.c1.y, p.r1, p.c2.x, p.c2.y, p.r2});
    }
    for (const auto& k : kCirclesCases) {
        const RefMode ref =
            k.ref_kind == kNoRef ? kRefNone : (k.ref_kind == kRef ? kRefSeparate : kRefIsOut);
        add(kIntersectCircles, {k.c1.x, k.c1.y, k.r1, k.c2.x, k.c2.y, k.r2, k.ref.x, k.ref.y}, ref);
    }
    for (const auto& l : kLineCases) {
        RefMode ref = kRefNone;
        switch (l.ref_kind) {
        case kLineNoRef:
            ref = kRefNone;
            break;
        case kLineRef:
            ref = kRefSeparate;
            break;
        case kLineRefSlot0:
            ref = kRefIsOut;
            break;
        case kLineRefSlot1:
            ref = kRefIsSlot1;
            break;
        }
        add(kIntersectCircleLine,
            {l.c.x, l.c.y, l.r, l.p1.x, l.p1.y, l.p2.x, l.p2.y, l.ref.x, l.ref.y}, ref);
    }
    return out;
}

namespace {

uint64_t FillMix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

// What output record k of case `index` holds before the call, as a host's
// record may hold anything: from case to case an ordinary number, a NaN
// (quiet or signalling, with a payload of its own and either sign), an
// infinity, a zero or a subnormal of either sign. A library that leaves a
// record unwritten where it must write it, or reads a record it must only
// write, shows in whatever the record held; and the values change from case
// to case, so that no fixed value a library writes can pass for "untouched".
uint64_t RecordFill(uint64_t index, int k) {
    const uint64_t z = FillMix((index * 8) + static_cast<uint64_t>(k) + 0x632be59bd9b4e019ULL);
    const uint64_t sign = (z >> 63) << 63;
    const uint64_t low = z & 0x000fffffffffffffULL;
    switch ((z >> 52) % 6) {
    case 0: // a NaN with its own payload, quiet or signalling
        return sign | 0x7ff0000000000000ULL | (low == 0 ? 1 : low);
    case 1:
        return sign | 0x7ff0000000000000ULL; // an infinity
    case 2:
        return sign; // a zero
    case 3:
        return sign | (low == 0 ? 1 : low); // a subnormal
    default:                                // an ordinary number in [2, 4), either sign
        return sign | 0x4000000000000000ULL | low;
    }
}

uint64_t CaseDigest(uint64_t digest, const Case& c) {
    auto byte = [&digest](unsigned b) { digest = (digest ^ (b & 0xffu)) * 0x100000001b3ULL; };
    auto bytes = [&byte](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            byte(static_cast<unsigned>(v >> (8 * i)));
        }
    };
    byte(static_cast<unsigned>(c.kind));
    byte(static_cast<unsigned>(c.ref));
    for (int n : c.n) {
        bytes(static_cast<uint32_t>(n), 4);
    }
    for (const double& d : c.v) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        bytes(u, 8);
    }
    return digest;
}

} // namespace vxcompare
