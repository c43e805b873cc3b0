// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The Windows entry routine. The library has nothing to set up or tear down,
// so every notification (process and thread attach and detach) succeeds with
// no work; thread notifications are left on, as hosts expect of a plain DLL.
#include <Vardimox.h>

extern "C" {

// The compiler references _fltused from every object that uses floating
// point; the C runtime's start-up code normally defines it.
int _fltused = 0;

int __stdcall DllMain(void* module, unsigned long reason, void* reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
}
