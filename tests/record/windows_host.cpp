// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recorded test host for Windows: four threads of host_work.h's calls,
// linked against Vardimox.dll in the ordinary way and built without the C
// runtime. Prints the digest of all the threads' results, in hex.
#include "../windows/host.h"
#include "host_work.h"

namespace {

constexpr int kThreads = 4;
constexpr uint64_t kCalls = 20000;
uint64_t g_digests[kThreads];

DWORD __stdcall Thread(void* arg) {
    const int t = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    g_digests[t] = vxrecordhost::Work(1000 + static_cast<uint64_t>(t), kCalls);
    return 0;
}

} // namespace

extern "C" void __cdecl mainCRTStartup() {
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        threads[t] = CreateThread(nullptr, 0, Thread,
                                  reinterpret_cast<void*>(static_cast<intptr_t>(t)), 0, nullptr);
    }
    for (int t = 0; t < kThreads; ++t) {
        WaitForSingleObject(threads[t], vxhost::kInfinite);
        CloseHandle(threads[t]);
    }
    vxrecordhost::Digest all;
    for (int t = 0; t < kThreads; ++t) {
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
