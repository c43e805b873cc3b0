// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recorded test host for Windows: four threads of host_work.h's calls,
// linked against Vardimox.dll in the ordinary way and built without the C
// runtime. Prints the digest of all the threads' results, in hex.
//   vardimox_record_winhost.exe [CALLS [WAIT_MS [THREADS]]]
// CALLS per thread (20000); with WAIT_MS the host makes one call of its own
// first, then waits, as a long-running host does between its set-up and its
// work (the shadow's helper, started on the first call, is ready then);
// THREADS from 1 to 4 (4).
//   vardimox_record_winhost.exe fpstate
// prints its whole floating-point state after each kind of call, in states
// of its own (host_work.h).
#include "../windows/host.h"
#include "host_work.h"

extern "C" {
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
__declspec(dllimport) void __stdcall Sleep(DWORD ms);
}

namespace {

constexpr int kThreads = 4;
uint64_t g_calls = 20000;
uint64_t g_digests[kThreads];

DWORD __stdcall Thread(void* arg) {
    const int t = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    g_digests[t] = vxrecordhost::Work(1000 + static_cast<uint64_t>(t), g_calls);
    return 0;
}

// The next number of the command line after `*p`, or `none`.
uint64_t NextNumber(const char** p, uint64_t none) {
    const char* s = *p;
    while (*s == ' ' || *s == '\t') {
        ++s;
    }
    if (*s < '0' || *s > '9') {
        return none;
    }
    uint64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + static_cast<uint64_t>(*s++ - '0');
    }
    *p = s;
    return v;
}

// "NAME MXCSR 0x1f80 x87 control 0x027f x87 flags 0x00" for one call.
void PrintFpState(const char* name, const vxrecordhost::FpState& f) {
    char line[128];
    unsigned n = 0;
    auto put = [&](const char* t) {
        while (*t != '\0' && n + 1 < sizeof line) {
            line[n++] = *t++;
        }
    };
    auto hex = [&](uint32_t v, int digits) {
        put("0x");
        for (int i = digits - 1; i >= 0 && n + 1 < sizeof line; --i) {
            const unsigned nibble = (v >> (4 * i)) & 0xfu;
            line[n++] = static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
        }
    };
    put(name);
    put(" MXCSR ");
    hex(f.mxcsr, 4);
    put(" x87 control ");
    hex(f.cw, 4);
    put(" x87 flags ");
    hex(f.flags, 2);
    put("\n");
    line[n] = '\0';
    vxhost::Print(line);
}

} // namespace

extern "C" void __cdecl mainCRTStartup() {
    const char* p = GetCommandLineA();
    const char end = *p == '"' ? '"' : ' ';
    p += *p == '"' ? 1 : 0;
    while (*p != '\0' && *p != end) {
        ++p;
    }
    p += *p == '"' ? 1 : 0;
    while (*p == ' ') {
        ++p;
    }
    const char* word = "fpstate";
    const char* q = p;
    while (*word != '\0' && *q == *word) {
        ++q;
        ++word;
    }
    if (*word == '\0') {
        for (const vxrecordhost::HostFp& s : vxrecordhost::kHostStates) {
            vxrecordhost::FpState host{s.mxcsr, s.cw, 0};
            PrintFpState("host", host);
            vxrecordhost::EveryKind(s, PrintFpState);
        }
        ExitProcess(0);
    }
    g_calls = NextNumber(&p, g_calls);
    const uint64_t wait = NextNumber(&p, 0);
    const uint64_t count = NextNumber(&p, kThreads);
    const int n = count >= 1 && count <= kThreads ? static_cast<int>(count) : kThreads;
    if (wait != 0) {
        ValidPoints(0, 0, 1, 3, 0, 1);
        Sleep(static_cast<DWORD>(wait));
    }
    HANDLE threads[kThreads];
    for (int t = 0; t < n; ++t) {
        threads[t] = CreateThread(nullptr, 0, Thread,
                                  reinterpret_cast<void*>(static_cast<intptr_t>(t)), 0, nullptr);
    }
    for (int t = 0; t < n; ++t) {
        WaitForSingleObject(threads[t], vxhost::kInfinite);
        CloseHandle(threads[t]);
    }
    vxrecordhost::Digest all;
    for (int t = 0; t < n; ++t) {
        all.Add(g_digests[t]);
    }
    char text[] = "digest 0x0000000000000000\n";
    for (int i = 0; i < 16; ++i) {
        const unsigned nibble = static_cast<unsigned>(all.h >> (60 - 4 * i)) & 0xfu;
        text[9 + i] = static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
    }
    vxhost::Print(text);
    ExitProcess(0);
}
