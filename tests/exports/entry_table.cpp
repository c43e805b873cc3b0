// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Prints the one list of entry points (tools/entry/vardimox_entries.h), a line
// for each: the Itanium name, MSVC's x86 and x64 names and the demangled
// member, separated by tabs, for check_entries.cmake to hold against the
// version script and the committed export lists.
#include <vardimox_entries.h>

#include <cstdio>

int main() {
    for (const vxentry::Info& e : vxentry::kInfo) {
        std::printf("%s\t%s\t%s\t%s\n", e.itanium, e.msvc_x86, e.msvc_x64, e.demangled);
    }
    return 0;
}
