/* SPDX-License-Identifier: MIT
 * Copyright (c) 2026 The Vardimox authors
 *
 * The facts of the processor, the compiler and the calling conventions that
 * the tools and the recording library build on, each said once with its
 * reason: the processor family a trace header and a loader's message name,
 * the conventions a host calls the library's entry points with, the Windows
 * API's, and what a 32-bit x86 build must not do with doubles.
 *
 * Preprocessor facts only: C and C++, no runtime of any kind (the Windows
 * recording library, which has no C runtime, includes it). Every VXA_ fact is
 * 0 or 1 where it is a yes or a no, so that it reads in #if as it is. */
#ifndef VARDIMOX_TOOLS_ARCH_VARDIMOX_ARCH_H
#define VARDIMOX_TOOLS_ARCH_VARDIMOX_ARCH_H

/* The processor family: one of these is 1. VXA_ARCH_NAME is the string a
 * trace header records (the tools hold a replay's against it), VXA_ELF_MACHINE
 * the e_machine of a Linux library built for it (0 where it is not known),
 * VXA_PE_MACHINE the Machine field of a Windows DLL. */
#if defined(__x86_64__) || defined(_M_X64)
#define VXA_X86_64 1
#define VXA_ARCH_NAME "x86_64"
#define VXA_ELF_MACHINE 62
#define VXA_PE_MACHINE 0x8664
#elif defined(__i386__) || defined(_M_IX86)
#define VXA_X86_32 1
#define VXA_ARCH_NAME "x86"
#define VXA_ELF_MACHINE 3
#define VXA_PE_MACHINE 0x14c
#elif defined(__aarch64__) || defined(_M_ARM64)
#define VXA_AARCH64 1
#define VXA_ARCH_NAME "aarch64"
#define VXA_ELF_MACHINE 183
#define VXA_PE_MACHINE 0xaa64
#elif defined(__powerpc64__)
#define VXA_PPC64 1
/* Only the little-endian kind is one the project builds for. */
#if defined(__LITTLE_ENDIAN__)
#define VXA_ARCH_NAME "ppc64le"
#else
#define VXA_ARCH_NAME "unknown"
#endif
#define VXA_ELF_MACHINE 21
#elif defined(__s390x__)
#define VXA_S390X 1
#define VXA_ARCH_NAME "s390x"
#define VXA_ELF_MACHINE 22
#else
#define VXA_ARCH_NAME "unknown"
#define VXA_ELF_MACHINE 0
#endif
#if !defined(VXA_X86_64)
#define VXA_X86_64 0
#endif
#if !defined(VXA_X86_32)
#define VXA_X86_32 0
#endif
#if !defined(VXA_AARCH64)
#define VXA_AARCH64 0
#endif
#if !defined(VXA_PPC64)
#define VXA_PPC64 0
#endif
#if !defined(VXA_S390X)
#define VXA_S390X 0
#endif
#if !defined(VXA_PE_MACHINE)
#define VXA_PE_MACHINE 0
#endif
#define VXA_X86 (VXA_X86_64 || VXA_X86_32)

/* GNU-style inline assembly: GCC, clang, and clang-cl (which takes it
 * beside MSVC's options). cl.exe has none on x64 and its own __asm blocks
 * on x86; where a fact needs an instruction, cl.exe gets an intrinsic or
 * goes without. */
#if defined(__GNUC__) || defined(__clang__)
#define VXA_GNU_ASM 1
#else
#define VXA_GNU_ASM 0
#endif

/* The calling conventions.
 * - VXA_CDECL: the library's free functions, and any C function a Windows
 *   host or runtime exports (atan, cos, memcpy): __cdecl on Windows, where a
 *   32-bit caller and callee must agree on who pops the stack.
 * - VXA_WINAPI: the Windows API's own functions and callbacks (__stdcall;
 *   on x64 both are the one x64 convention, and the word is ignored).
 * - VXA_MEMBER, VXA_EDX, VXA_EDX_ARG: the members of CFloatPoint called
 *   through plain function pointers, the object as an explicit first
 *   argument. On 32-bit Windows the members are __thiscall (this in ECX, the
 *   callee pops the stack arguments, a returned point written through a
 *   hidden pointer that is the first stack argument); __fastcall with an
 *   unused second argument in EDX is the same convention, and every Windows
 *   compiler can name it for a free function pointer. A pointer type is
 *   written (P * VXA_EDX, ...) and a call f(self VXA_EDX_ARG, ...). */
#if defined(_WIN32)
#define VXA_CDECL __cdecl
#define VXA_WINAPI __stdcall
#else
#define VXA_CDECL
#define VXA_WINAPI
#endif
#if defined(_WIN32) && VXA_X86_32
#define VXA_MEMBER __fastcall
#define VXA_EDX , int
#define VXA_EDX_ARG , 0
#else
#define VXA_MEMBER
#define VXA_EDX
#define VXA_EDX_ARG
#endif

/* Doubles evaluated or copied wider than double: 1 where the compiler would.
 * A 32-bit x86 compiler that uses the x87 unit keeps intermediate results at
 * 64-bit precision (other bits than the library's) and copies doubles with
 * fld/fstp, which makes a signalling NaN quiet and raises the x87 invalid
 * flag in the host. Whatever must pass a host's doubles on bit for bit (the
 * recording library, its shadow helper) refuses to build so: it needs SSE2
 * doubles (-msse2 -mfpmath=sse, /arch:SSE2), as the library's build has them.
 * cl.exe says which through _M_IX86_FP (2: SSE2) and defines no
 * __FLT_EVAL_METHOD__; MinGW's g++ defines cl.exe's _M_IX86 but not
 * _M_IX86_FP, and says it through __FLT_EVAL_METHOD__ as GNU compilers do
 * (s390x's GCC reports 1 too, unless -fexcess-precision=fast, which the
 * exact-arithmetic build gives). */
#if defined(_M_IX86) && defined(_MSC_VER) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#define VXA_WIDE_DOUBLES 1
#elif defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#define VXA_WIDE_DOUBLES 1
#else
#define VXA_WIDE_DOUBLES 0
#endif

#endif
