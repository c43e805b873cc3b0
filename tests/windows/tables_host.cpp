// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shared case tables against Vardimox.dll, linked through its import
// library: every member of CFloatPoint is reached under its MSVC-decorated
// name with __thiscall, the circle routines under their plain __cdecl names,
// exactly as a host built with the platform's compiler calls them.
#include "check.h"
#include "random_run.h"
#include "host.h"

namespace {

// Sets the x87 control word, as a host's start-up code does: 0x27F asks for
// 53-bit precision (MSVC's C runtime, a freestanding host), 0x37F for 64-bit
// (MinGW's start-up). The library computes on SSE2 alone, so its results must
// not depend on it.
void SetX87ControlWord(unsigned short word) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__ volatile("fldcw %0" : : "m"(word));
#elif defined(_M_IX86)
    __asm fldcw word
#else
    (void)word; // cl.exe for x64 has no inline assembly; no x87 code runs there
#endif
}

} // namespace

extern "C" void mainCRTStartup() {
    // The case tables and the digest over the shared random stream, as on
    // Linux, under both precisions of the x87 unit. The tables hold the C
    // runtime's share (crossings through atan and cos) to 1e-12, the digest
    // leaves it out: everything else must be the same bits at both.
    const unsigned short words[] = {0x37f, 0x27f};
    int failed = 0;
    for (unsigned short word : words) {
        SetX87ControlWord(word);
        vxcheck::Report report;
        const int tables = vxcheck::RunAll(report);
        vxhost::Print(report.text);
        failed += tables;
        const unsigned long long digest = vxrandom::Run(vxrandom::kSeed, vxrandom::kRounds);
        vxcheck::Report r;
        r.Put("x87 control word ");
        r.PutHex(word);
        r.Put(tables == 0 ? ": case tables passed" : ": case tables FAILED");
        r.Put(", random stream digest ");
        r.PutHex(digest);
        if (digest != vxrandom::kDigest) {
            r.Put(" differs from Linux's ");
            r.PutHex(vxrandom::kDigest);
            r.Put("\n");
            vxhost::Print(r.text);
            ExitProcess(1);
        }
        r.Put(", as on Linux\n");
        vxhost::Print(r.text);
    }
    if (failed != 0) {
        vxhost::Print("FAILED: case tables\n");
        ExitProcess(1);
    }
    vxhost::Print("case tables passed\n");
    ExitProcess(0);
}
