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

extern "C" void mainCRTStartup() {
    vxcheck::Report report;
    const int failed = vxcheck::RunAll(report);
    vxhost::Print(report.text);
    // The digest over the shared random stream, as on Linux.
    const unsigned long long digest = vxrandom::Run(vxrandom::kSeed, vxrandom::kRounds);
    if (digest != vxrandom::kDigest) {
        vxcheck::Report r;
        r.Put("random stream: digest ");
        r.PutHex(digest);
        r.Put(" differs from Linux's ");
        r.PutHex(vxrandom::kDigest);
        r.Put("\n");
        vxhost::Print(r.text);
        ExitProcess(1);
    }
    if (failed != 0) {
        vxhost::Print("FAILED: case tables\n");
        ExitProcess(1);
    }
    vxhost::Print("case tables passed\n");
    ExitProcess(0);
}
