// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The processor's floating-point control and status registers, read and
// written as they are, and the meaning of their bits: on x86 MXCSR and the
// x87 control and status words, on aarch64 FPCR and FPSR, on s390x FPC, on
// ppc64le FPSCR. The recording library (which must leave a host's state as
// it found it) and vardimox-compare's environments (fp_state.h) both read
// and set the state through these functions and no others.
//
// Inline functions and constants only, with no runtime of any kind: the
// Windows recording library, which has no C or C++ runtime, includes it.
// Each access is one instruction in an asm volatile statement, so that the
// compiler neither drops it nor moves it across another.
#ifndef VARDIMOX_TOOLS_FP_VARDIMOX_FP_RAW_H
#define VARDIMOX_TOOLS_FP_VARDIMOX_FP_RAW_H

#include <stdint.h>

#include <vardimox_arch.h>

#if VXA_X86 && !VXA_GNU_ASM && defined(_MSC_VER)
// cl.exe: MXCSR through the compiler's intrinsics (stmxcsr/ldmxcsr), which
// need no runtime either.
#include <xmmintrin.h>
#endif

// Which registers this build reads and writes: VXFP_MXCSR on every x86
// compiler; VXFP_X87 (the x87 control and status words) with GNU-style
// assembly; VXFP_FPCR (aarch64), VXFP_FPC (s390x) and VXFP_FPSCR (ppc64)
// likewise. A 0 means the functions of that register are not declared.
#define VXFP_MXCSR VXA_X86
#define VXFP_X87 (VXA_X86 && VXA_GNU_ASM)
#define VXFP_FPCR (VXA_AARCH64 && VXA_GNU_ASM)
#define VXFP_FPC (VXA_S390X && VXA_GNU_ASM)
#define VXFP_FPSCR (VXA_PPC64 && VXA_GNU_ASM)

namespace vxfp {

// x86: MXCSR's six sticky exception flags and the x87 status word's are in
// one order, bit 0 up: invalid, denormal operand, divide-by-zero, overflow,
// underflow, precision (inexact). MXCSR's masks are the same six bits 7
// places up, the x87 control word's in place (a set mask bit means no trap).
constexpr uint32_t kX86Flags = 0x3fu;
constexpr uint32_t kMxcsrDaz = 0x0040u; // denormals-are-zero: operands
constexpr unsigned kMxcsrMaskShift = 7;
constexpr uint32_t kMxcsrMasks = kX86Flags << kMxcsrMaskShift; // 0x1f80
// The rounding of MXCSR (bits 13-14) and of the x87 unit (bits 10-11), one
// encoding: 0 to nearest, 1 downward, 2 upward, 3 toward zero.
constexpr unsigned kMxcsrRoundingShift = 13;
constexpr uint32_t kMxcsrRounding = 3u << kMxcsrRoundingShift;
constexpr uint32_t kMxcsrFtz = 0x8000u; // flush-to-zero: results
// Everything in MXCSR but the sticky flags: the state a call runs in.
constexpr uint32_t kMxcsrControl = 0xffc0u;
// What a process starts with: every exception masked, to nearest, neither
// flush-to-zero nor denormals-are-zero.
constexpr uint32_t kMxcsrDefault = kMxcsrMasks;
constexpr unsigned kX87RoundingShift = 10;
constexpr uint32_t kX87Rounding = 3u << kX87RoundingShift;
constexpr uint32_t kX87Precision = 0x0300u; // 0 single, 2 double, 3 extended
// The x87 control word's defined bits: masks, precision, rounding, and the
// infinity bit (12), which later processors keep but ignore.
constexpr uint32_t kX87Control = 0x1f3fu;
// The x87 control word of a Windows process (53-bit precision, which MSVC's
// C runtime and a host without one run with) and of a Linux or MinGW-w64
// one (64-bit precision).
constexpr uint16_t kX87Default53 = 0x027f;
constexpr uint16_t kX87Default64 = 0x037f;

#if VXFP_MXCSR
#if VXA_GNU_ASM
inline uint32_t ReadMxcsr() {
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v));
    return v;
}
inline void WriteMxcsr(uint32_t v) {
    __asm__ volatile("ldmxcsr %0" : : "m"(v));
}
#else
inline uint32_t ReadMxcsr() {
    return _mm_getcsr();
}
inline void WriteMxcsr(uint32_t v) {
    _mm_setcsr(v);
}
#endif
#endif

#if VXFP_X87
inline uint16_t ReadX87Control() {
    uint16_t v;
    __asm__ volatile("fnstcw %0" : "=m"(v));
    return v;
}
// Loads the control word as it is. A pending exception whose mask it clears
// traps at the next x87 instruction: ClearX87Flags first where that matters.
inline void WriteX87Control(uint16_t v) {
    __asm__ volatile("fldcw %0" : : "m"(v));
}
inline uint16_t ReadX87Status() {
    uint16_t v;
    __asm__ volatile("fnstsw %0" : "=m"(v));
    return v;
}
// The status word's sticky flags and pending exception cleared.
inline void ClearX87Flags() {
    __asm__ volatile("fnclex");
}
// The unit as at start-up: empty stack, no flags, the 64-bit default word.
inline void ResetX87() {
    __asm__ volatile("fninit");
}
#endif

// aarch64: FPCR holds the trap enables IOE..IXE (bits 8-12) and IDE (15) in
// FPSR's flag order (IOC, DZC, OFC, UFC, IXC at 0-4, IDC at 7), RMode at
// 22-23 (0 to nearest, 1 upward, 2 downward, 3 toward zero), FZ at 24
// (which flushes operands and results alike) and DN at 25 (every NaN result
// the default NaN).
constexpr uint64_t kFpsrFlags = 0x9fu;
constexpr unsigned kFpcrTrapShift = 8;
constexpr uint64_t kFpcrTraps = kFpsrFlags << kFpcrTrapShift; // 0x9f00
constexpr unsigned kFpcrRoundingShift = 22;
constexpr uint64_t kFpcrRounding = 3u << kFpcrRoundingShift;
constexpr uint64_t kFpcrFz = 1u << 24;
constexpr uint64_t kFpcrDn = 1u << 25;

#if VXFP_FPCR
inline uint64_t ReadFpcr() {
    uint64_t v;
    __asm__ volatile("mrs %0, fpcr" : "=r"(v));
    return v;
}
inline void WriteFpcr(uint64_t v) {
    __asm__ volatile("msr fpcr, %0" : : "r"(v));
}
inline uint64_t ReadFpsr() {
    uint64_t v;
    __asm__ volatile("mrs %0, fpsr" : "=r"(v));
    return v;
}
inline void WriteFpsr(uint64_t v) {
    __asm__ volatile("msr fpsr, %0" : : "r"(v));
}
#endif

// s390x: FPC holds the IEEE exception masks (a set bit enables the trap) at
// bits 27-31 (invalid, divide-by-zero, overflow, underflow, inexact) and the
// quantum mask at 26, the sticky flags at 16-23, the data-exception code at
// 8-15, the decimal rounding at 4-6 and the binary rounding at 0-2 (0 to
// nearest, 1 toward zero, 2 upward, 3 downward, 7 to prepare for shorter
// precision).
constexpr uint32_t kFpcControl = 0xfc000077u;
constexpr uint32_t kFpcTraps = 0xf8000000u;

#if VXFP_FPC
inline uint32_t ReadFpc() {
    uint32_t v;
    __asm__ volatile("efpc %0" : "=d"(v));
    return v;
}
#endif

// ppc64: FPSCR's low word holds the status (exception summaries, sticky
// flags, result class) at bits 8-31, the trap enables at 3-7 (VE invalid, OE
// overflow, UE underflow, ZE divide-by-zero, XE inexact, from bit 7 down), NI
// (non-IEEE mode, which may flush subnormals) at 2, RN the rounding at 0-1 (0
// to nearest, 1 toward zero, 2 upward, 3 downward).
constexpr uint32_t kFpscrControl = 0xffu;
constexpr uint32_t kFpscrTraps = 0xf8u;

#if VXFP_FPSCR
inline uint32_t ReadFpscr() {
    double d;
    __asm__ volatile("mffs %0" : "=f"(d));
    uint64_t bits;
    __builtin_memcpy(&bits, &d, sizeof bits);
    return static_cast<uint32_t>(bits);
}
#endif

} // namespace vxfp

#endif
