// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The shared case tables against Vardimox.dll, linked through its import
// library: every member of CFloatPoint is reached under its MSVC-decorated
// name with __thiscall, the circle routines under their plain __cdecl names,
// exactly as a host built with the platform's compiler calls them.
#include "check.h"
#include "host.h"

extern "C" void mainCRTStartup() {
    vxcheck::Report report;
    const int failed = vxcheck::RunAll(report);
    vxhost::Print(report.text);
    if (failed != 0) {
        vxhost::Print("FAILED: case tables\n");
        ExitProcess(1);
    }
    vxhost::Print("case tables passed\n");
    ExitProcess(0);
}
