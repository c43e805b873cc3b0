// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The text and the exit of a program that runs without the C runtime on
// Windows (the batch proof, the batch benchmark): through kernel32 there
// (tests/windows/host.h, target vardimox_windows_host), through the C
// library elsewhere.
#ifndef VARDIMOX_TESTS_SHARED_CONSOLE_H
#define VARDIMOX_TESTS_SHARED_CONSOLE_H

#if defined(_WIN32)
#include "host.h"
#else
#include <stdio.h>
#include <stdlib.h>
#endif

// The program's entry: mainCRTStartup without the C runtime's start-up on
// Windows, main elsewhere; it ends through Exit.
#if defined(_WIN32)
#define VXCONSOLE_MAIN extern "C" void mainCRTStartup()
#else
#define VXCONSOLE_MAIN int main()
#endif

namespace vxconsole {

// On standard output at once, so that a run cut short still shows its lines.
inline void Print(const char* text) {
#if defined(_WIN32)
    vxhost::Print(text);
#else
    fputs(text, stdout);
    fflush(stdout);
#endif
}

[[noreturn]] inline void Exit(int code) {
#if defined(_WIN32)
    ExitProcess(static_cast<unsigned>(code));
#else
    exit(code);
#endif
}

} // namespace vxconsole

#endif
