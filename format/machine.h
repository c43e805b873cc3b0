// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What of the machine a trace header records, shared by the recording
// library and the tools: the CPU features a C runtime picks its atan and cos
// by (glibc, for one, runs FMA variants where the CPU has FMA); which DLL a
// loaded module imports atan from is pe_imports.h's. Header-only and free
// of any runtime: the Windows recording library includes it without one.
#ifndef VARDIMOX_FORMAT_MACHINE_H
#define VARDIMOX_FORMAT_MACHINE_H

#include <stddef.h>
#include <stdint.h>

#include <vardimox_arch.h>

namespace vxtrace {

// The platform and the processor a trace header names (and the tools hold a
// replay's against): one string each, the same for the recording library
// and the tools built for one target.
#if defined(_WIN32)
constexpr const char* kOwnPlatform = "windows";
#elif defined(__linux__)
constexpr const char* kOwnPlatform = "linux";
#else
constexpr const char* kOwnPlatform = "unix";
#endif
constexpr const char* kOwnArch = VXA_ARCH_NAME;

// The features, as bits of the header's u32; a feature that needs the
// operating system's support (the AVX state) counts only with it.
enum CpuFeature : uint32_t {
    kCpuSse2 = 1u << 0,
    kCpuSse41 = 1u << 1,
    kCpuSse42 = 1u << 2,
    kCpuAvx = 1u << 3,
    kCpuAvx2 = 1u << 4,
    kCpuFma = 1u << 5,
    kCpuAvx512f = 1u << 6,
};
constexpr int kCpuFeatureCount = 7;
constexpr const char* kCpuFeatureNames[kCpuFeatureCount] = {"sse2", "sse4.1", "sse4.2", "avx",
                                                            "avx2", "fma",    "avx512f"};

#if VXA_X86 && VXA_GNU_ASM
inline void Cpuid(uint32_t leaf, uint32_t sub, uint32_t r[4]) {
    uint32_t a = leaf, b, c = sub, d;
    __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    r[0] = a;
    r[1] = b;
    r[2] = c;
    r[3] = d;
}
inline uint64_t Xgetbv0() {
    uint32_t lo, hi;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}
#define VXT_HAS_CPUID 1
#endif

// 0 where they cannot be told (other processors, a compiler without cpuid).
inline uint32_t CpuFeatures() {
#if defined(VXT_HAS_CPUID)
    uint32_t r[4];
    Cpuid(0, 0, r);
    const uint32_t max = r[0];
    Cpuid(1, 0, r);
    const uint32_t ecx = r[2], edx = r[3];
    uint32_t f = 0;
    if (edx & (1u << 26)) {
        f |= kCpuSse2;
    }
    if (ecx & (1u << 19)) {
        f |= kCpuSse41;
    }
    if (ecx & (1u << 20)) {
        f |= kCpuSse42;
    }
    // AVX and what builds on it only where the system saves the YMM state.
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const uint64_t xcr0 = osxsave ? Xgetbv0() : 0;
    const bool ymm = (xcr0 & 6u) == 6u;
    if (ymm && (ecx & (1u << 28))) {
        f |= kCpuAvx;
        if (ecx & (1u << 12)) {
            f |= kCpuFma;
        }
        if (max >= 7) {
            Cpuid(7, 0, r);
            if (r[1] & (1u << 5)) {
                f |= kCpuAvx2;
            }
            if ((r[1] & (1u << 16)) && (xcr0 & 0xe0u) == 0xe0u) {
                f |= kCpuAvx512f;
            }
        }
    }
    return f;
#else
    return 0;
#endif
}

// "sse2 sse4.1 sse4.2 avx avx2 fma" into `out` (NUL terminated); "unknown"
// for 0.
inline void CpuFeatureText(uint32_t f, char* out, size_t size) {
    size_t n = 0;
    auto put = [&](const char* s) {
        while (*s != '\0' && n + 1 < size) {
            out[n++] = *s++;
        }
    };
    if (f == 0) {
        put("unknown");
    }
    for (int i = 0; i < kCpuFeatureCount; ++i) {
        if (f & (1u << i)) {
            if (n != 0) {
                put(" ");
            }
            put(kCpuFeatureNames[i]);
        }
    }
    if (size != 0) {
        out[n] = '\0';
    }
}

} // namespace vxtrace

#endif
