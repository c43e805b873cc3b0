// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Whose atan and cos a build of the library calls, read from its file: the
// import table of a Windows DLL, the undefined dynamic symbols and needed
// libraries of an ELF shared object. Two builds that call different C
// runtimes may rightly differ in the crossings that go through atan and cos,
// so the summary names the runtime of each side.
#ifndef VARDIMOX_TOOLS_COMPARE_MATH_IMPORT_H
#define VARDIMOX_TOOLS_COMPARE_MATH_IMPORT_H

#include <string>

namespace vxcompare {

// "atan and cos from msvcrt.dll", "atan and cos from libm.so.6"; or what
// could not be told ("no import of atan or cos", "not a PE or ELF file").
std::string MathImport(const std::string& path);

} // namespace vxcompare

#endif
