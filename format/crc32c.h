// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// CRC-32C of the trace's blocks, as fast as the processor allows: with the
// SSE4.2 crc32 instruction where the processor has it (decided at run time
// by cpuid, so one build runs on every x86), the portable table of
// trace_format.h elsewhere. Both give the same CRC for every input.
//
// The instruction takes 3 cycles and can start one every cycle, so a single
// chain of it runs at a third of its speed. The fast form runs three chains
// over three adjacent stretches of equal length L and joins them: feeding a
// CRC state s through L more bytes gives Shift_L(s) xor the CRC from state
// 0 of those bytes, where Shift_L, the state carried over L zero bytes, is
// linear in s: a 32 by 32 bit matrix, applied as four tables of 256 entries.
//
// Nothing here allocates or needs a C runtime (the Windows recording library
// includes it), and no loop is one a compiler would turn into memset.
#ifndef VARDIMOX_FORMAT_CRC32C_H
#define VARDIMOX_FORMAT_CRC32C_H

#include <stddef.h>
#include <stdint.h>

#include <vardimox_arch.h>

#include "machine.h"
#include "trace_format.h"

// The SSE4.2 instruction where cpuid can tell whether the processor has it.
#if defined(VXT_HAS_CPUID)
#define VXTRACE_HW_CRC 1
#endif

namespace vxtrace {

// The state carried over a fixed number of zero bytes.
struct Crc32cShift {
    uint32_t t[4][256];
};

// The stretch lengths of the three chains: long ones for most of a block,
// short ones for what is left of it, then one chain for the last bytes.
constexpr size_t kCrcLong = 4096;
constexpr size_t kCrcShort = 256;

struct Crc32c {
    Crc32cTable table;
    Crc32cShift shift_long;
    Crc32cShift shift_short;
    bool hw;
};

inline uint32_t ApplyShift(const Crc32cShift& s, uint32_t c) {
    return s.t[0][c & 0xffu] ^ s.t[1][(c >> 8) & 0xffu] ^ s.t[2][(c >> 16) & 0xffu] ^
           s.t[3][c >> 24];
}

inline void MakeCrc32cShift(const Crc32cTable& table, size_t bytes, Crc32cShift* s) {
    // Column i of the matrix: the raw state 1 << i carried over the zeros.
    uint32_t column[32];
    for (unsigned i = 0; i < 32; ++i) {
        uint32_t c = 1u << i;
        for (size_t k = 0; k < bytes; ++k) {
            c = table.t[c & 0xffu] ^ (c >> 8);
        }
        column[i] = c;
    }
    for (unsigned byte = 0; byte < 4; ++byte) {
        for (unsigned v = 0; v < 256; ++v) {
            uint32_t r = 0;
            for (unsigned j = 0; j < 8; ++j) {
                r ^= ((v >> j) & 1u) != 0 ? column[8 * byte + j] : 0u;
            }
            s->t[byte][v] = r;
        }
    }
}

#if defined(VXTRACE_HW_CRC)
inline bool CpuHasSse42() {
    uint32_t r[4];
    Cpuid(1, 0, r);
    return ((r[2] >> 20) & 1u) != 0;
}

// The instruction reads its words in the machine's byte order, which is the
// format's on every x86.
#if VXA_X86_64
typedef uint64_t CrcWord;
__attribute__((target("sse4.2"))) inline uint32_t CrcStep(uint32_t c, const unsigned char* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return static_cast<uint32_t>(__builtin_ia32_crc32di(c, v));
}
#else
typedef uint32_t CrcWord;
__attribute__((target("sse4.2"))) inline uint32_t CrcStep(uint32_t c, const unsigned char* p) {
    uint32_t v;
    __builtin_memcpy(&v, p, 4);
    return __builtin_ia32_crc32si(c, v);
}
#endif

// Three chains over stretches of `len` bytes, for as long as 3 * len fit.
__attribute__((target("sse4.2"))) inline uint32_t CrcThreeWay(const Crc32cShift& shift, size_t len,
                                                              uint32_t c0, const unsigned char** pp,
                                                              size_t* pn) {
    const unsigned char* p = *pp;
    size_t n = *pn;
    while (n >= 3 * len) {
        uint32_t c1 = 0, c2 = 0;
        for (size_t i = 0; i < len; i += sizeof(CrcWord)) {
            c0 = CrcStep(c0, p + i);
            c1 = CrcStep(c1, p + len + i);
            c2 = CrcStep(c2, p + 2 * len + i);
        }
        c0 = ApplyShift(shift, ApplyShift(shift, c0) ^ c1) ^ c2;
        p += 3 * len;
        n -= 3 * len;
    }
    *pp = p;
    *pn = n;
    return c0;
}

__attribute__((target("sse4.2"))) inline uint32_t Crc32cHw(const Crc32c& k, uint32_t crc,
                                                           const unsigned char* p, size_t n) {
    uint32_t c = ~crc;
    c = CrcThreeWay(k.shift_long, kCrcLong, c, &p, &n);
    c = CrcThreeWay(k.shift_short, kCrcShort, c, &p, &n);
    while (n >= sizeof(CrcWord)) {
        c = CrcStep(c, p);
        p += sizeof(CrcWord);
        n -= sizeof(CrcWord);
    }
    while (n > 0) {
        c = __builtin_ia32_crc32qi(c, *p++);
        --n;
    }
    return ~c;
}
#endif

// Sets up the tables; `allow_hw` false keeps to the portable form.
inline void MakeCrc32c(Crc32c* k, bool allow_hw) {
    MakeCrc32cTable(&k->table);
    MakeCrc32cShift(k->table, kCrcLong, &k->shift_long);
    MakeCrc32cShift(k->table, kCrcShort, &k->shift_short);
    k->hw = false;
#if defined(VXTRACE_HW_CRC)
    k->hw = allow_hw && CpuHasSse42();
#else
    (void)allow_hw;
#endif
}

// Continues a CRC: start with crc 0.
inline uint32_t Crc32cUpdate(const Crc32c& k, uint32_t crc, const unsigned char* p, size_t n) {
#if defined(VXTRACE_HW_CRC)
    if (k.hw) {
        return Crc32cHw(k, crc, p, n);
    }
#endif
    return Crc32cPortable(k.table, crc, p, n);
}

} // namespace vxtrace

#endif
