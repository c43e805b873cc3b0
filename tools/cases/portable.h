// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the case tables and the test headers need of the compiler, with no C runtime
// behind them: GCC and clang (clang-cl included) have builtins for it;
// cl.exe has <limits> and a byte loop.
#ifndef VARDIMOX_TOOLS_CASES_PORTABLE_H
#define VARDIMOX_TOOLS_CASES_PORTABLE_H

#if defined(_MSC_VER) && !defined(__clang__)
#include <limits>
#define VXT_INF (std::numeric_limits<double>::infinity())
#define VXT_NAN (std::numeric_limits<double>::quiet_NaN())
namespace vxportable {
inline void CopyBytes(void* to, const void* from, unsigned n) {
    unsigned char* t = static_cast<unsigned char*>(to);
    const unsigned char* f = static_cast<const unsigned char*>(from);
    for (unsigned i = 0; i < n; ++i) {
        t[i] = f[i];
    }
}
} // namespace vxportable
#define VXT_MEMCPY(to, from, n) vxportable::CopyBytes((to), (from), (n))
#else
#define VXT_INF __builtin_inf()
#define VXT_NAN __builtin_nan("")
#define VXT_MEMCPY(to, from, n) __builtin_memcpy((to), (from), (n))
#endif

#endif
