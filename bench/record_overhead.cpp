// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the recording library costs a host: the same calls timed through
// the library alone and through the recorder (record or shadow mode, as the
// environment sets it up), on one thread and on every core.
//
//   record_overhead THREADS CALLS
//
// Each thread cycles through a fixed set of inputs for IntersectCircleLine
// (a crossing with a reference point: the largest record) and ValidPoints
// (the smallest), half each, and prints ns per call and calls per second.
// Run it once with the library and once with the recorder in its place.
#include <Vardimox.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

volatile int sink;

void Work(uint64_t calls) {
    CFloatPoint slots[2], ref(0.5, 2.0);
    int acc = 0;
    for (uint64_t i = 0; i < calls; i += 2) {
        const double t = static_cast<double>(i & 1023) * (1.0 / 1024.0);
        acc += IntersectCircleLine(0.0, 0.0, 2.0, -3.0, t, 3.0, 0.25 - t, slots, &ref);
        acc += ValidPoints(0.0, t, 1.0, 1.5, 0.0, 1.0);
    }
    sink = acc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: record_overhead THREADS CALLS\n");
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const uint64_t calls = std::strtoull(argv[2], nullptr, 10);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([calls] { Work(calls); });
    }
    for (std::thread& t : pool) {
        t.join();
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double total = static_cast<double>(calls) * threads;
    std::printf("%d threads, %" PRIu64 " calls each: %.2f ns per call per thread, %.1f million "
                "calls/s\n",
                threads, calls, s * 1e9 * threads / total, total / s / 1e6);
    return 0;
}
