// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// A Windows host that loads Vardimox.dll itself (the recording library
// beside it), calls it, unloads it while a thread that called it still runs,
// then loads it again and calls it: the second load must be the recording
// library again, recording into a trace of its own. Built without the C
// runtime; prints "calls N" and "ok".
#include "../windows/host.h"

#include <Vardimox.h>

extern "C" __declspec(dllimport) void __stdcall Sleep(DWORD ms);

namespace {

typedef int(VARDIMOX_CALL* ValidFn)(double, double, double, double, double, double);
constexpr int kCalls = 3000;
volatile long g_release = 0;
volatile int g_sink = 0;

ValidFn Bind(HMODULE h) {
    return reinterpret_cast<ValidFn>(h != nullptr ? GetProcAddress(h, "ValidPoints") : nullptr);
}

void Calls(ValidFn f) {
    for (int i = 0; i < kCalls; ++i) {
        g_sink += f(0, 0, 1, static_cast<double>(i % 3), 0, 1);
    }
}

DWORD __stdcall CallAndWait(void* fn) {
    g_sink += reinterpret_cast<ValidFn>(fn)(0, 0, 1, 1, 0, 1);
    while (__atomic_load_n(&g_release, __ATOMIC_ACQUIRE) == 0) {
        Sleep(1);
    }
    return 0;
}

} // namespace

extern "C" void __cdecl mainCRTStartup() {
    HMODULE h = LoadLibraryA("Vardimox.dll");
    ValidFn f = Bind(h);
    vxhost::Expect(f != nullptr, "first load");
    Calls(f);
    HANDLE t = CreateThread(nullptr, 0, CallAndWait, reinterpret_cast<void*>(f), 0, nullptr);
    WaitForSingleObject(t, 50);
    FreeLibrary(h);
    __atomic_store_n(&g_release, 1, __ATOMIC_RELEASE);
    WaitForSingleObject(t, vxhost::kInfinite);
    CloseHandle(t);
    h = LoadLibraryA("Vardimox.dll");
    f = Bind(h);
    vxhost::Expect(f != nullptr, "second load");
    Calls(f);
    FreeLibrary(h);
    vxhost::Print("calls 6001\n");
    vxhost::Print(vxhost::failures == 0 ? "ok\n" : "FAILED\n");
    ExitProcess(vxhost::failures == 0 ? 0 : 1);
}
