// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The library as a host that loads it at run time sees it. This program is not
// linked against the library: it finds the four circle routines by their plain
// names, unloads the library, checks it is gone, and loads it again.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// The host's own view of a point record: two doubles, x then y.
struct Point {
    double x;
    double y;
};

using ValidPointsFn = int (*)(double, double, double, double, double, double);
using TypeFn = int (*)(Point, double, Point, double);
using CirclesFn = int (*)(Point, double, Point, double, Point*, Point*);
using LineFn = int (*)(double, double, double, double, double, double, double, Point*, Point*);

void LoadCallUnload() {
    // RTLD_LOCAL: each lookup comes from this handle alone.
    void* handle = dlopen(VARDIMOX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    auto valid = reinterpret_cast<ValidPointsFn>(dlsym(handle, "ValidPoints"));
    auto type = reinterpret_cast<TypeFn>(dlsym(handle, "TypeIntersectCircles"));
    auto circles = reinterpret_cast<CirclesFn>(dlsym(handle, "IntersectCircles"));
    auto line = reinterpret_cast<LineFn>(dlsym(handle, "IntersectCircleLine"));
    ASSERT_NE(valid, nullptr);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(circles, nullptr);
    ASSERT_NE(line, nullptr);

    EXPECT_EQ(valid(0, 0, 1, 2, 0, 1), 1);
    EXPECT_EQ(type(Point{0, 0}, 1, Point{2, 0}, 1), 2);
    EXPECT_EQ(type(Point{3, 4}, 2, Point{3, 4}, 2), 5);

    Point out{-1, -1};
    Point ref{0, -10};
    ASSERT_EQ(circles(Point{0, 0}, 5, Point{6, 0}, 4, &out, &ref), 1);
    EXPECT_EQ(out.x, 3.75);
    EXPECT_EQ(out.y, -0x1.a751f9447b724p+1);

    Point slots[2] = {};
    ASSERT_EQ(line(0, 0, 1, -2, 0, 2, 0, slots, nullptr), 2);
    EXPECT_EQ(slots[0].x, 1.0);
    EXPECT_EQ(slots[1].x, -1.0);

    ASSERT_EQ(dlclose(handle), 0) << dlerror();
    // Nothing of the library holds it in memory once the host lets go.
    EXPECT_EQ(dlopen(VARDIMOX_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(Loading, PlainNamesLoadUnloadReload) {
    LoadCallUnload();
    LoadCallUnload();
}

// Resident memory of the process in KiB, from /proc/self/status.
long ResidentKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return -1;
    }
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) {
            break;
        }
    }
    std::fclose(f);
    return kib;
}

// Loading and unloading cause no work and hold nothing: thousands of cycles,
// while other threads start and end all the time, neither fail nor grow the
// process. (Under AddressSanitizer its leak check at exit is the measure; its
// quarantine keeps freed memory resident.)
TEST(Loading, ThousandsOfCyclesWhileThreadsComeAndGo) {
    std::atomic<bool> stop{false};
    std::atomic<long> started{0};
    std::vector<std::thread> churn;
    for (int i = 0; i < 4; ++i) {
        churn.emplace_back([&] {
            while (!stop.load()) {
                std::thread([&] { started.fetch_add(1); }).join();
            }
        });
    }

    auto cycle = [] {
        void* handle = dlopen(VARDIMOX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return false;
        }
        auto valid = reinterpret_cast<ValidPointsFn>(dlsym(handle, "ValidPoints"));
        const bool ok = valid != nullptr && valid(0, 0, 1, 2, 0, 1) == 1;
        return dlclose(handle) == 0 && ok;
    };

    constexpr int kWarmUp = 500;
    constexpr int kCycles = 5000;
    int failures = 0;
    for (int i = 0; i < kWarmUp; ++i) {
        failures += cycle() ? 0 : 1;
    }
    const long before = ResidentKiB();
    for (int i = 0; i < kCycles; ++i) {
        failures += cycle() ? 0 : 1;
    }
    const long after = ResidentKiB();
    stop.store(true);
    for (auto& t : churn) {
        t.join();
    }

    EXPECT_EQ(failures, 0);
    EXPECT_GT(started.load(), 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(VARDIMOX_EMULATED)
    // Under qemu-user the resident size is the emulator's, which keeps the
    // code it translated for every mapping it saw: the sanitizers' runtimes
    // and an emulator are left out of the count.
    // A leak of even one page a cycle would show as some 20 MiB here.
    EXPECT_LT(after - before, 1024) << "resident memory grew from " << before << " to " << after
                                    << " KiB over " << kCycles << " load cycles";
#else
    (void)before;
    (void)after;
#endif
}

} // namespace
