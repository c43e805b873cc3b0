// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shared case tables under GoogleTest, through the linked shared library.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cfenv>
#include <limits>
#include <thread>
#include <vector>

#include "check.h"
#include "random_run.h"

namespace {

using vxcheck::Report;

template <typename Table> void RunTable(const Table& table) {
    for (const auto& c : table) {
        Report r;
        vxcheck::Check(c, r);
        EXPECT_TRUE(r.ok()) << r.text;
    }
}

TEST(Point, Modulo) {
    RunTable(vxcases::kModuloCases);
}
TEST(Point, Distance) {
    RunTable(vxcases::kDistanceCases);
}
TEST(Point, Difference) {
    RunTable(vxcases::kSubCases);
}
TEST(Point, Equality) {
    RunTable(vxcases::kEqualCases);
}
// operator== compares y only when the x values are equal. A signalling NaN
// in y then raises the invalid-operation flag only where y is looked at; a
// host that unmasks the exception would otherwise trap where x alone decides.
TEST(Point, EqualityLooksAtYOnlyWhenXIsEqual) {
    const double snan = std::numeric_limits<double>::signaling_NaN();
    struct Case {
        CFloatPoint a, b;
        int equal;
        bool invalid;
    } const cases[] = {
        {CFloatPoint(1.0, snan), CFloatPoint(2.0, 0.0), 0, false},
        {CFloatPoint(1.0, 0.0), CFloatPoint(2.0, snan), 0, false},
        // Proof that the check can see the flag: y is compared here.
        {CFloatPoint(1.0, snan), CFloatPoint(1.0, 0.0), 0, true},
    };
    for (const Case& c : cases) {
        CFloatPoint a = c.a;
        CFloatPoint b = c.b;
        std::feclearexcept(FE_ALL_EXCEPT);
        const int equal = a == b;
        const bool invalid = std::fetestexcept(FE_INVALID) != 0;
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(invalid, c.invalid)
            << "(" << c.a.x << ", " << c.a.y << ") == (" << c.b.x << ", " << c.b.y << ")";
    }
}

TEST(Point, IntConstructor) {
    RunTable(vxcases::kIntCtorCases);
}
TEST(Point, ConstructionCopyAndSet) {
    Report r;
    vxcheck::CheckPointBasics(r);
    EXPECT_TRUE(r.ok()) << r.text;
}

TEST(PairTests, Table) {
    RunTable(vxcases::kPairCases);
}

// Exhaustive over the float threshold below a radius sum of 2: every double
// in a window around 2 - 2^-24 must split exactly there.
TEST(PairTests, FloatThreshold) {
    const double threshold = 0x1.ffffffp+0;
    double d = threshold;
    for (int i = 0; i < 64; ++i) {
        d = __builtin_nextafter(d, 0.0);
    }
    for (int i = 0; i < 128; ++i, d = __builtin_nextafter(d, 4.0)) {
        const int want = d >= threshold ? CR_APART : CR_OVERLAP;
        EXPECT_EQ(TypeIntersectCircles(CFloatPoint(0, 0), 1, CFloatPoint(d, 0), 1), want)
            << std::hexfloat << d;
        EXPECT_EQ(ValidPoints(0, 0, 1, d, 0, 1), 1) << std::hexfloat << d;
    }
}

TEST(IntersectCircles, Table) {
    RunTable(vxcases::kCirclesCases);
}
TEST(IntersectCircleLine, Table) {
    RunTable(vxcases::kLineCases);
}

// The digest of every result over the shared random stream; the Windows host
// checks the same value, so the two builds agree bit for bit.
TEST(Random, SameBitsOnEveryPlatform) {
    const unsigned long long digest = vxrandom::Run(vxrandom::kSeed, vxrandom::kRounds);
    EXPECT_EQ(digest, vxrandom::kDigest) << std::hex << "digest 0x" << digest;
}

// A reference point the library must not read: the last record of a page
// with no access at all, so a read crashes the test.
class UnreadableReference : public ::testing::Test {
  protected:
    void SetUp() override {
        page_size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        page_ =
            mmap(nullptr, page_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(page_, MAP_FAILED);
        ref_ = reinterpret_cast<CFloatPoint*>(static_cast<char*>(page_) + page_size_ -
                                              sizeof(CFloatPoint));
        *ref_ = CFloatPoint(0.0, 0.0);
        ASSERT_EQ(mprotect(page_, page_size_, PROT_NONE), 0);
    }
    void TearDown() override { munmap(page_, page_size_); }

    void* page_ = nullptr;
    size_t page_size_ = 0;
    CFloatPoint* ref_ = nullptr;
};

// Every table with the reference on that page wherever the call must not read
// it: IntersectCircles that writes nothing, IntersectCircleLine with fewer
// than two crossings (vxcheck::Check chooses those cases).
TEST_F(UnreadableReference, NotReadWhereNothingIsChosen) {
    Report r;
    EXPECT_EQ(vxcheck::RunAll(r, ref_), 0) << r.text;
}

// The cores this process may run on (its affinity mask, which a container or
// taskset narrows), not the machine's.
unsigned AllowedCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return std::thread::hardware_concurrency();
    }
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// The library keeps no state: on all the cores at once (at least eight
// threads), every thread gets the shared random stream's digest, which covers
// all fourteen entry points, and every table's answers, as one thread alone.
TEST(Threads, SameBitsOnEveryCore) {
    const unsigned n = std::max(8u, AllowedCores());
    std::vector<unsigned long long> digests(n, 0);
    std::vector<int> failures(n, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t) {
        threads.emplace_back([t, &digests, &failures] {
            Report r;
            failures[t] = vxcheck::RunAll(r);
            digests[t] = vxrandom::Run(vxrandom::kSeed, vxrandom::kRounds);
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (unsigned t = 0; t < n; ++t) {
        EXPECT_EQ(digests[t], vxrandom::kDigest)
            << std::hex << "thread " << t << ": digest 0x" << digests[t];
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}

} // namespace
