// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The few helpers the recording library needs where a C library would give
// them: copies, string building and decimal numbers. The Windows recording
// library is built without a C runtime, so nothing here calls one, and no
// loop is one a compiler would turn into a call of memcpy or strlen on
// purpose (the Windows layer defines memcpy and memset for the copies a
// compiler makes of its own).
#ifndef VARDIMOX_RECORD_NO_RUNTIME_H
#define VARDIMOX_RECORD_NO_RUNTIME_H

#include <stddef.h>
#include <stdint.h>

#include <vardimox_arch.h>

#if defined(__GNUC__) || defined(__clang__)
#define VXR_COPY(d, s, n) __builtin_memcpy(d, s, n)
#define VXR_INLINE inline __attribute__((always_inline))
#define VXR_NOINLINE __attribute__((noinline))
#define VXR_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define VXR_INLINE __forceinline
#define VXR_NOINLINE __declspec(noinline)
#define VXR_UNLIKELY(x) (x)
extern "C" void* VXA_CDECL memcpy(void*, const void*, size_t);
#pragma intrinsic(memcpy)
#define VXR_COPY(d, s, n) memcpy(d, s, n)
#endif

namespace vxrec {

inline size_t Len(const char* s) {
    size_t n = 0;
    while (s[n] != '\0') {
        ++n;
    }
    return n;
}

// Appends `s` to the NUL-terminated `out` of capacity `size`.
inline void Cat(char* out, size_t size, const char* s) {
    size_t n = Len(out);
    while (*s != '\0' && n + 1 < size) {
        out[n++] = *s++;
    }
    out[n] = '\0';
}

// v / 10, leaving the remainder: in 16-bit steps, since a 64-bit division
// would call a helper of the C runtime on 32-bit x86.
inline uint32_t DivMod10(uint64_t* v) {
    uint64_t q = 0;
    uint32_t r = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        r = (r << 16) | static_cast<uint32_t>((*v >> shift) & 0xffffu);
        q = (q << 16) | (r / 10u);
        r %= 10u;
    }
    *v = q;
    return r;
}

inline void CatNum(char* out, size_t size, uint64_t v) {
    char buf[24];
    int i = 23;
    buf[i] = '\0';
    do {
        buf[--i] = static_cast<char>('0' + DivMod10(&v));
    } while (v != 0);
    Cat(out, size, buf + i);
}

inline void Copy(char* out, size_t size, const char* s) {
    out[0] = '\0';
    Cat(out, size, s);
}

inline bool IsAbsolute(const char* p) {
    return p[0] == '/' || p[0] == '\\' || (p[0] != '\0' && p[1] == ':');
}

inline const char* BaseName(const char* path) {
    const char* b = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            b = p + 1;
        }
    }
    return b;
}

} // namespace vxrec

#endif
