// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// All fourteen entry points on as many threads as the machine has cores (at
// least eight), each thread on its own records, over a fixed set of random and
// adversarial inputs: every thread must get, bit for bit, what one thread got
// alone. The library shares nothing, so any difference is a fault.
#include <gtest/gtest.h>

#include <Vardimox.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Input {
    double v[9];
    int ref_mode; // 0 none, 1 own record, 2 the output record or slot 0, 3 slot 1
};

// Everything one input makes the library produce, as raw bytes.
struct Outcome {
    int ints[8];
    double points[8][2];
    double doubles[4];

    bool operator==(const Outcome& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

double Pick(std::mt19937_64& rng) {
    static const double kSpecial[] = {0.0,       -0.0, 1.0,           -1.0,
                                      2.0,       0.5,  3.0,           4.0,
                                      5.0,       1e-9, 1e200,         -1e200,
                                      1e-310,    1e39, 1e154,         HUGE_VAL,
                                      -HUGE_VAL, NAN,  0x1.ffffffp+0, 0x1.fffffefffffffp+0,
                                      1e10};
    switch (rng() % 4) {
    case 0:
        return kSpecial[rng() % (sizeof kSpecial / sizeof kSpecial[0])];
    case 1:
        return static_cast<double>(static_cast<int>(rng() % 21) - 10);
    case 2: {
        std::uniform_real_distribution<double> d(-10.0, 10.0);
        return d(rng);
    }
    default: {
        // Any bit pattern: NaN payloads, subnormals, huge and tiny values.
        const std::uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    }
}

std::vector<Input> MakeInputs(std::size_t n) {
    std::mt19937_64 rng(20261222);
    std::vector<Input> inputs(n);
    for (auto& in : inputs) {
        for (double& v : in.v) {
            v = Pick(rng);
        }
        in.ref_mode = static_cast<int>(rng() % 4);
    }
    return inputs;
}

void Keep(double (&slot)[2], const CFloatPoint& p) {
    slot[0] = p.x;
    slot[1] = p.y;
}

Outcome Compute(const Input& in) {
    Outcome o;
    std::memset(&o, 0xa5, sizeof o);
    const double* v = in.v;
    CFloatPoint p(v[0], v[1]);
    CFloatPoint q(v[2], v[3]);
    CFloatPoint d = p - q;
    Keep(o.points[0], d);
    o.doubles[0] = p.Distance(q);
    o.doubles[1] = p.GetModulo();
    o.doubles[2] = q.GetModuloSquare();
    o.ints[0] = p == q;
    CFloatPoint r;
    r = q;
    r.SetPoint(v[4], v[5]);
    Keep(o.points[1], r);
    // Integer coordinates from the low and high halves of one input's bits.
    std::uint64_t bits;
    std::memcpy(&bits, &v[0], sizeof bits);
    Keep(o.points[2], CFloatPoint(static_cast<std::int32_t>(bits & 0xffffffffu), 7,
                                  static_cast<std::int32_t>(bits >> 32)));

    o.ints[1] = ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
    o.ints[2] = TypeIntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]), v[5]);

    CFloatPoint out(v[8], v[7]);
    CFloatPoint ref(v[6], v[7]);
    CFloatPoint* ref_arg = in.ref_mode == 0 ? nullptr : in.ref_mode == 1 ? &ref : &out;
    o.ints[3] = IntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]), v[5], &out,
                                 ref_arg);
    Keep(o.points[3], out);

    CFloatPoint slots[2] = {CFloatPoint(v[8], v[0]), CFloatPoint(v[1], v[8])};
    CFloatPoint* line_ref = in.ref_mode == 0   ? nullptr
                            : in.ref_mode == 1 ? &ref
                            : in.ref_mode == 2 ? &slots[0]
                                               : &slots[1];
    o.ints[4] = IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], slots, line_ref);
    Keep(o.points[4], slots[0]);
    Keep(o.points[5], slots[1]);
    Keep(o.points[6], ref);
    return o;
}

TEST(Stress, EveryEntryPointOnAllCores) {
    const std::vector<Input> inputs = MakeInputs(20000);
    std::vector<Outcome> expected;
    expected.reserve(inputs.size());
    for (const auto& in : inputs) {
        expected.push_back(Compute(in));
    }

    const unsigned n = std::max(8u, std::thread::hardware_concurrency());
    std::vector<std::size_t> mismatches(n, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) {
        threads.emplace_back([&, t] {
            // Each thread starts at its own offset so that different threads
            // run different routines at the same moment.
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                const std::size_t i = (k + t * 997) % inputs.size();
                if (!(Compute(inputs[i]) == expected[i])) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (unsigned t = 0; t < n; ++t) {
        EXPECT_EQ(mismatches[t], 0u) << "thread " << t << " of " << n;
    }
}

} // namespace
