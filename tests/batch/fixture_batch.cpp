// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A test fixture, never shipped: the batch library with one bit changed.
// vardimox_intersect_circle_line_n moves the y of slot 0 by one unit in the
// last place for the elements that get two crossings without a reference
// point; the other names forward to the batch library as they are.
// vardimox-compare --batch must name IntersectCircleLine, and only it.
#include <VardimoxBatch.h>

#include <stdint.h>

#if defined(_WIN32)
// A DLL without a C runtime, as the batch DLL is: kernel32's two functions
// declared here.
extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
int _fltused = 0;
int __stdcall DllMain(void*, unsigned long, void*) {
    return 1;
}
}
#else
#include <dlfcn.h>
#endif

namespace {

// The batch library's own function of that name: the next one after this
// library's on Linux, the batch DLL's (VARDIMOX_FIXTURE_NEXT, found on the
// search path) on Windows.
template <typename F> F Next(const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<F>(GetProcAddress(LoadLibraryA(VARDIMOX_FIXTURE_NEXT), name));
#else
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
#endif
}

// One unit in the last place up, on the bits (no C runtime on Windows).
double Up(double d) {
    union {
        double d;
        uint64_t u;
    } v;
    v.d = d;
    if (v.u == 0x8000000000000000u) {
        v.u = 1; // -0 up is the least subnormal
    } else {
        v.u = (v.u >> 63) ? v.u - 1 : v.u + 1;
    }
    return v.d;
}

bool Finite(double d) {
    union {
        double d;
        uint64_t u;
    } v;
    v.d = d;
    return ((v.u >> 52) & 0x7ff) != 0x7ff;
}

} // namespace

extern "C" {

VARDIMOX_BATCH_API void vardimox_valid_points_n(size_t n, const double* x1, const double* y1,
                                                const double* r1, const double* x2,
                                                const double* y2, const double* r2, int* result) {
    Next<decltype(&vardimox_valid_points_n)>("vardimox_valid_points_n")(n, x1, y1, r1, x2, y2, r2,
                                                                        result);
}

VARDIMOX_BATCH_API void vardimox_type_intersect_circles_n(size_t n, const double* x1,
                                                          const double* y1, const double* r1,
                                                          const double* x2, const double* y2,
                                                          const double* r2, int* result) {
    Next<decltype(&vardimox_type_intersect_circles_n)>("vardimox_type_intersect_circles_n")(
        n, x1, y1, r1, x2, y2, r2, result);
}

VARDIMOX_BATCH_API void vardimox_intersect_circles_n(size_t n, const double* x1, const double* y1,
                                                     const double* r1, const double* x2,
                                                     const double* y2, const double* r2,
                                                     const double* ref_x, const double* ref_y,
                                                     double* out_x, double* out_y, int* result) {
    Next<decltype(&vardimox_intersect_circles_n)>("vardimox_intersect_circles_n")(
        n, x1, y1, r1, x2, y2, r2, ref_x, ref_y, out_x, out_y, result);
}

VARDIMOX_BATCH_API void vardimox_intersect_circle_line_n(
    size_t n, const double* cx, const double* cy, const double* r, const double* x1,
    const double* y1, const double* x2, const double* y2, const double* ref_x, const double* ref_y,
    double* out0_x, double* out0_y, double* out1_x, double* out1_y, int* result) {
    Next<decltype(&vardimox_intersect_circle_line_n)>("vardimox_intersect_circle_line_n")(
        n, cx, cy, r, x1, y1, x2, y2, ref_x, ref_y, out0_x, out0_y, out1_x, out1_y, result);
    for (size_t i = 0; ref_x == nullptr && i < n; ++i) {
        if (result[i] == 2 && Finite(out0_y[i])) {
            out0_y[i] = Up(out0_y[i]);
        }
    }
}

VARDIMOX_BATCH_API const char* vardimox_batch_isa(void) {
    return Next<decltype(&vardimox_batch_isa)>("vardimox_batch_isa")();
}
}
