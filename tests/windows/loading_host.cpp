// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Vardimox.dll as a host that loads it at run time sees it: LoadLibrary,
// GetProcAddress of the four plain names, threads started and ended while the
// DLL is loaded (each one a thread attach and detach for its entry routine),
// FreeLibrary, and a second load. Not linked against the import library.
#include "host.h"

namespace {

struct Point {
    double x;
    double y;
};

using ValidPointsFn = int(__cdecl*)(double, double, double, double, double, double);
using TypeFn = int(__cdecl*)(Point, double, Point, double);
using CirclesFn = int(__cdecl*)(Point, double, Point, double, Point*, Point*);
using LineFn = int(__cdecl*)(double, double, double, double, double, double, double, Point*,
                             Point*);

using vxhost::Expect;
using vxhost::failures;

struct Functions {
    ValidPointsFn valid;
    TypeFn type;
    CirclesFn circles;
    LineFn line;
};

// Calls each routine once and checks the answers; run on every thread.
bool Exercise(const Functions& f) {
    bool ok = f.valid(0, 0, 1, 2, 0, 1) == 1;
    ok = ok && f.type(Point{0, 0}, 1, Point{2, 0}, 1) == 2;
    ok = ok && f.type(Point{3, 4}, 2, Point{3, 4}, 2) == 5;
    Point out{-1, -1};
    Point ref{0, -10};
    ok = ok && f.circles(Point{0, 0}, 5, Point{6, 0}, 4, &out, &ref) == 1;
    ok = ok && out.x == 3.75 && out.y == -0x1.a751f9447b724p+1;
    Point slots[2] = {};
    ok = ok && f.line(0, 0, 1, -2, 0, 2, 0, slots, nullptr) == 2;
    ok = ok && slots[0].x == 1.0 && slots[1].x == -1.0;
    return ok;
}

DWORD __stdcall Worker(void* arg) {
    const Functions& f = *static_cast<const Functions*>(arg);
    for (int i = 0; i < 1000; ++i) {
        if (!Exercise(f)) {
            return 1;
        }
    }
    return 0;
}

void LoadUseFree() {
    HMODULE dll = LoadLibraryA(VARDIMOX_DLL_NAME);
    Expect(dll != nullptr, "LoadLibrary");
    if (dll == nullptr) {
        return;
    }
    Functions f;
    f.valid = reinterpret_cast<ValidPointsFn>(GetProcAddress(dll, "ValidPoints"));
    f.type = reinterpret_cast<TypeFn>(GetProcAddress(dll, "TypeIntersectCircles"));
    f.circles = reinterpret_cast<CirclesFn>(GetProcAddress(dll, "IntersectCircles"));
    f.line = reinterpret_cast<LineFn>(GetProcAddress(dll, "IntersectCircleLine"));
    Expect(f.valid && f.type && f.circles && f.line, "GetProcAddress of the four plain names");
    Expect(GetProcAddress(dll, "DllMain") == nullptr, "DllMain is not exported");
    Expect(GetProcAddress(dll, "_fltused") == nullptr, "no data is exported");
    if (f.valid && f.type && f.circles && f.line) {
        Expect(Exercise(f), "results on the main thread");
        constexpr int kThreads = 8;
        HANDLE threads[kThreads];
        for (auto& t : threads) {
            t = CreateThread(nullptr, 0, Worker, &f, 0, nullptr);
            Expect(t != nullptr, "CreateThread");
        }
        for (auto& t : threads) {
            if (t != nullptr) {
                WaitForSingleObject(t, vxhost::kInfinite);
                DWORD code = 1;
                GetExitCodeThread(t, &code);
                Expect(code == 0, "results on a worker thread");
                CloseHandle(t);
            }
        }
    }
    Expect(FreeLibrary(dll) != 0, "FreeLibrary");
    Expect(GetModuleHandleA(VARDIMOX_DLL_NAME) == nullptr, "unloaded after FreeLibrary");
}

} // namespace

extern "C" void mainCRTStartup() {
    LoadUseFree();
    LoadUseFree();
    if (failures != 0) {
        ExitProcess(1);
    }
    vxhost::Print("load, threads, unload and reload passed\n");
    ExitProcess(0);
}
