// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The library as a host that loads it at run time sees it. This program is not
// linked against the library: it finds the four circle routines by their plain
// names, unloads the library, checks it is gone, and loads it again.
#include <gtest/gtest.h>

#include <dlfcn.h>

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

} // namespace
