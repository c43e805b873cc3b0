// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The floating-point state a worker runs its library in, and what a call
// does to it: the control bits (rounding, flush-to-zero, denormals-are-zero,
// the exception masks; on x86 MXCSR and the x87 control word, on aarch64
// FPCR, on s390x FPC, on ppc64le FPSCR), the environments a comparison is named for
// (--environment), the sticky exception flags of one call in the portable bits of vxtrace::FpFlag,
// and which exception a trap was (a Linux SIGFPE, a Windows STATUS_FLOAT_* exception). Everything
// in the tool that reads or writes a processor's floating-point registers goes through here, and
// from here through the raw accesses of vardimox_fp_raw.h, which the recording library shares.
#ifndef VARDIMOX_TOOLS_COMPARE_FP_STATE_H
#define VARDIMOX_TOOLS_COMPARE_FP_STATE_H

#include <cstdint>
#include <string>
#include <vector>

namespace vxcompare {

// The control part of the floating-point environment: on x86 the SSE
// control bits of MXCSR (rounding, flush-to-zero, denormals-are-zero,
// exception masks) and the x87 control word; on aarch64, s390x and ppc64le
// the control bits of FPCR, FPC and FPSCR in `sse`. Never the sticky status
// flags, which an ordinary inexact result sets.
struct FpEnv {
    uint32_t sse;
    uint32_t x87;
    bool operator==(const FpEnv& o) const { return sse == o.sse && x87 == o.x87; }
    bool operator!=(const FpEnv& o) const { return !(*this == o); }
};
FpEnv ReadFpEnv();
// The platform's default environment, as a fresh process of a host starts with.
void SetDefaultFpEnv();
// The whole control state of this thread (MXCSR and the x87 control word
// as they are), to be put back after a call run in another.
struct SavedFpEnv {
    uint32_t mxcsr;
    uint16_t x87;
};
SavedFpEnv SaveFpEnv();
void RestoreFpEnv(const SavedFpEnv& s);
// Sets the state a trace recorded (PackFpEnv: the x87 control word, MXCSR's
// control bits; never a sticky flag) and returns it as ReadFpEnv reads it.
FpEnv ApplyPackedFpEnv(uint32_t packed);
// What changed from `from` to `to`: "turns on flush-to-zero", "changes the
// rounding to toward zero", ... and the register values.
std::string DescribeFpChange(const FpEnv& from, const FpEnv& to);
// True when `e` leaves any exception unmasked: a call run in it may trap.
bool TrapsUnmasked(const FpEnv& e);

// An environment a host may run the library in, by name: a rounding mode,
// flush-to-zero (results) and denormals-are-zero (operands), and the
// exceptions it unmasks (vxtrace::FpFlag bits), the rest of the state as
// the platform starts a program.
enum Rounding : uint8_t { kNearest, kUpward, kDownward, kTowardZero };
struct FpSpec {
    uint8_t rounding = kNearest;
    bool ftz = false;
    bool daz = false;
    uint8_t traps = 0;
    bool operator==(const FpSpec& o) const {
        return rounding == o.rounding && ftz == o.ftz && daz == o.daz && traps == o.traps;
    }
    // One word for the memory a worker shares with the tool.
    uint32_t Pack() const;
    static FpSpec Unpack(uint32_t packed);
};
// "nearest", "up+ftz+daz", "nearest+trap-invalid+trap-zero+trap-overflow":
// the words --environment takes, rounding first, each once.
std::string SpecName(const FpSpec& s);
// --environment's value: SPEC (words joined with '+'), "all" (every rounding
// mode with flush-to-zero and denormals-are-zero each off and on, as far as
// the processor has them), or a comma-separated list of these. False with
// *error set for a word it does not know or a state this processor cannot be
// put in.
bool ParseEnvironments(const std::string& text, std::vector<FpSpec>* out, std::string* error);
// Puts this thread in `s` from the platform's default state and returns the
// control bits as ReadFpEnv reads them. The sticky flags are cleared.
FpEnv SetSpec(const FpSpec& s);
// Whether the processor keeps `s`: "" or why not (a trap enable bit that
// reads back as 0, as on most aarch64 cores). Call after SetSpec.
std::string SpecKept(const FpSpec& s, const FpEnv& set);
// After a trap, before the state is set again: the floating-point unit
// cleared of what the abandoned call left in it (an x87 stack, a pending
// x87 exception, the sticky flags).
void ClearAfterTrap();

// The sticky exception flags: cleared before a call, read after it, as
// vxtrace::FpFlag bits (on x86 MXCSR's and the x87 status word's together).
void ClearFpFlags();
uint8_t ReadFpFlags();
// "invalid, overflow" ("none" for 0); as JSON, an array of the names.
std::string FlagsText(uint8_t flags);
std::string FlagsJson(uint8_t flags);
// The flags a comparison holds against each other: invalid, divide-by-zero
// and overflow, and with --strict-flags underflow, inexact and denormal too.
uint8_t ComparedFlags(bool strict);

// The exception a trap was: the flags both raised and unmasked, as
// vxtrace::FpFlag bits; 0 when the fault is not a floating-point trap.
// Linux: a SIGFPE's si_code and the ucontext_t the handler was given.
uint8_t TrapOfSignal(int si_code, const void* ucontext);
// Windows: the exception code and the CONTEXT of the faulting thread.
uint8_t TrapOfException(uint32_t code, const void* context);

} // namespace vxcompare

#endif
