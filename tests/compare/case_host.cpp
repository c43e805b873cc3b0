// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A host that makes vardimox-compare's calls: the shared table, then the
// cases of one seed, each call with its records holding what the tool's
// worker hands that case (RecordFill) and PtRef where the case puts it, one
// call per case and no other (the points passed by value are copied in, not
// constructed). Recorded through the recording library, its trace holds the
// very calls of `vardimox-compare A B --seed S --cases N`, so that the two
// modes can be held to one verdict.
//
//   case_host SEED CASES
#include <Vardimox.h>

#include "cases.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using vxcompare::Case;

// Records as bits, never through a double value.
void Set(CFloatPoint* p, uint64_t x, uint64_t y) {
    std::memcpy(&p->x, &x, sizeof x);
    std::memcpy(&p->y, &y, sizeof y);
}

uint64_t Bits(const double* d) {
    uint64_t u;
    std::memcpy(&u, d, sizeof u);
    return u;
}

// A point holding two of the case's values, made without a constructor call.
CFloatPoint* At(void* storage, const double* v) {
    std::memcpy(storage, v, 2 * sizeof(double));
    return static_cast<CFloatPoint*>(storage);
}

uint64_t g_sink = 0;

void Keep(double d) {
    g_sink ^= Bits(&d);
}

void Run(const Case& c, uint64_t index) {
    const double* v = c.v;
    alignas(CFloatPoint) unsigned char s[4][sizeof(CFloatPoint)];
    const uint64_t k0 = vxcompare::RecordFill(index, 0);
    const uint64_t k1 = vxcompare::RecordFill(index, 1);
    const uint64_t k2 = vxcompare::RecordFill(index, 2);
    const uint64_t k3 = vxcompare::RecordFill(index, 3);
    switch (c.kind) {
    case vxcompare::kCtorVoid:
    case vxcompare::kCtorDD:
    case vxcompare::kCtorIII: {
        CFloatPoint* p = reinterpret_cast<CFloatPoint*>(s[0]);
        Set(p, k0, k1);
        if (c.kind == vxcompare::kCtorVoid) {
            p = new (s[0]) CFloatPoint();
        } else if (c.kind == vxcompare::kCtorDD) {
            p = new (s[0]) CFloatPoint(v[0], v[1]);
        } else {
            p = new (s[0]) CFloatPoint(c.n[0], c.n[1], c.n[2]);
        }
        Keep(p->x);
        break;
    }
    case vxcompare::kAssign:
    case vxcompare::kEqual:
    case vxcompare::kSub:
    case vxcompare::kDistance:
    case vxcompare::kModulo:
    case vxcompare::kModuloSquare:
    case vxcompare::kSetPoint: {
        CFloatPoint* self = At(s[0], v);
        CFloatPoint* other = At(s[1], v + 2);
        if (c.kind == vxcompare::kAssign) {
            Keep((*self = *other).x);
        } else if (c.kind == vxcompare::kEqual) {
            g_sink ^= static_cast<uint64_t>(*self == *other);
        } else if (c.kind == vxcompare::kSub) {
            Keep((*self - *other).y);
        } else if (c.kind == vxcompare::kDistance) {
            Keep(self->Distance(*other));
        } else if (c.kind == vxcompare::kModulo) {
            Keep(self->GetModulo());
        } else if (c.kind == vxcompare::kModuloSquare) {
            Keep(self->GetModuloSquare());
        } else {
            self->SetPoint(v[2], v[3]);
            Keep(self->x);
        }
        break;
    }
    case vxcompare::kValidPoints:
        g_sink ^= static_cast<uint64_t>(ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]));
        break;
    case vxcompare::kTypeIntersectCircles:
        g_sink ^=
            static_cast<uint64_t>(TypeIntersectCircles(*At(s[0], v), v[2], *At(s[1], v + 3), v[5]));
        break;
    case vxcompare::kIntersectCircles: {
        CFloatPoint* out = reinterpret_cast<CFloatPoint*>(s[2]);
        CFloatPoint* ref = nullptr;
        Set(out, k0, k1);
        if (c.ref == vxcompare::kRefSeparate) {
            ref = At(s[3], v + 6);
        } else if (c.ref != vxcompare::kRefNone) {
            Set(out, Bits(&v[6]), Bits(&v[7]));
            ref = out;
        }
        g_sink ^= static_cast<uint64_t>(
            IntersectCircles(*At(s[0], v), v[2], *At(s[1], v + 3), v[5], out, ref));
        break;
    }
    case vxcompare::kIntersectCircleLine: {
        alignas(CFloatPoint) unsigned char pair[2 * sizeof(CFloatPoint)];
        CFloatPoint* slots = reinterpret_cast<CFloatPoint*>(pair);
        CFloatPoint* ref = nullptr;
        Set(&slots[0], k0, k1);
        Set(&slots[1], k2, k3);
        if (c.ref == vxcompare::kRefSeparate) {
            ref = At(s[3], v + 7);
        } else if (c.ref == vxcompare::kRefIsOut) {
            Set(&slots[0], Bits(&v[7]), Bits(&v[8]));
            ref = &slots[0];
        } else if (c.ref == vxcompare::kRefIsSlot1) {
            Set(&slots[1], Bits(&v[7]), Bits(&v[8]));
            ref = &slots[1];
        }
        g_sink ^= static_cast<uint64_t>(
            IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], slots, ref));
        break;
    }
    default:
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: case_host SEED CASES\n");
        return 2;
    }
    const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    const uint64_t cases = std::strtoull(argv[2], nullptr, 10);
    const std::vector<Case> table = vxcompare::TableCases();
    for (uint64_t i = 0; i < table.size() + cases; ++i) {
        Run(i < table.size() ? table[i] : vxcompare::Generate(seed, i - table.size()), i);
    }
    std::printf("calls %" PRIu64 ", sink 0x%016" PRIx64 "\n", table.size() + cases, g_sink);
    return 0;
}
