// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "fp_state.h"

#include "trace_format.h"
#include "vardimox_fp_raw.h"

#include <cfenv>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <csignal>
#include <ucontext.h>
#endif
// The registers are read and set through vardimox_fp_raw.h: on x86 MXCSR
// always, and the x87 unit where the compiler has GNU-style assembly
// (MinGW-w64 and Linux compilers); a build without it checks MXCSR alone.
#if VXFP_MXCSR
#define VXC_X86 1
#if VXFP_X87
// Defined only inside the MXCSR branch, so VXC_X87 implies VXC_X86. The functions below rely on
// that when they nest their x87 step inside the x86 one.
#define VXC_X87 1
#endif
#endif

namespace vxcompare {

using namespace vxfp;

namespace {

using vxtrace::kFpDenormal;
using vxtrace::kFpDivByZero;
using vxtrace::kFpInexact;
using vxtrace::kFpInvalid;
using vxtrace::kFpOverflow;
using vxtrace::kFpUnderflow;

// A trap whose exception the platform did not say.
constexpr uint8_t kTrapUnknown = 0x80;

#if defined(VXC_X86)
// The flags both raised and unmasked in an MXCSR and an x87 pair.
uint8_t Unmasked(uint32_t mxcsr, uint32_t x87_cw, uint32_t x87_sw) {
    // A mask bit of 1 silences its exception, hence the complement, and the shift brings the masks
    // down onto the flag bits. For MXCSR 0x1d84 the masks shift to 0x3b, which leaves bit 2 open;
    // flag bit 2 is raised, so the result is 4, divide-by-zero.
    const uint32_t sse = mxcsr & kX86Flags & ~(mxcsr >> kMxcsrMaskShift);
    // The x87 control word keeps its masks at the same positions as the status word's flags, so no
    // shift is needed here.
    const uint32_t x87 = x87_sw & kX86Flags & ~x87_cw;
    return vxtrace::FpFlagsOfMxcsr(sse | x87);
}

#if defined(VXC_X87)
// The x87 control word is written through this function everywhere in this file, so that the order
// below holds for each change of environment.
void SetX87Control(uint16_t cw) {
    // A pending unmasked x87 exception would trap at the next x87
    // instruction once its mask is cleared: the flags go first.
    ClearX87Flags();
    WriteX87Control(cw);
}
#endif
#endif

#if VXFP_FPCR
// Serves both the FPSR flags and the FPCR trap enables once those are shifted down, since the two
// share one layout. Denormal sits apart at bit 7: 0x81 becomes invalid plus denormal. Other bits
// are dropped.
uint8_t FromArm(uint64_t bits) {
    uint8_t f = static_cast<uint8_t>(bits & 0x1f); // the portable order
    f |= (bits & 0x80) ? kFpDenormal : 0;
    return f;
}
// The inverse of FromArm; bits of f outside the six flags are dropped.
uint64_t ToArm(uint8_t f) {
    return (f & 0x1f) | ((f & kFpDenormal) ? 0x80 : 0);
}
#endif

#if !defined(VXC_X86) && !VXFP_FPCR
// Elsewhere the C library's <fenv.h> names them, where the processor has them.
struct FenvFlag {
    int fe;
    uint8_t flag;
};
// An exception the C library does not define has no row, and denormal has none at all. Both ToFenv
// and ReadFpFlags therefore pass over such flags silently.
const FenvFlag kFenvFlags[] = {
#if defined(FE_INVALID)
    {FE_INVALID, kFpInvalid},
#endif
#if defined(FE_DIVBYZERO)
    {FE_DIVBYZERO, kFpDivByZero},
#endif
#if defined(FE_OVERFLOW)
    {FE_OVERFLOW, kFpOverflow},
#endif
#if defined(FE_UNDERFLOW)
    {FE_UNDERFLOW, kFpUnderflow},
#endif
#if defined(FE_INEXACT)
    {FE_INEXACT, kFpInexact},
#endif
};
int ToFenv(uint8_t f) {
    int e = 0;
    for (const FenvFlag& x : kFenvFlags) {
        e |= (f & x.flag) ? x.fe : 0;
    }
    return e;
}
#endif

// ParseOne reads and SpecName writes the same table, so a printed environment name can be parsed
// again.
struct Word {
    const char* name;
    uint8_t trap; // the exception it unmasks, or 0
};
// The index is the value stored in FpSpec::rounding. It also indexes the tables in SetSpec, so the
// order here cannot change alone.
const char* const kRoundingNames[] = {"nearest", "up", "down", "zero"};
const Word kTrapWords[] = {
    {"trap-invalid", kFpInvalid},     {"trap-zero", kFpDivByZero},  {"trap-overflow", kFpOverflow},
    {"trap-underflow", kFpUnderflow}, {"trap-inexact", kFpInexact}, {"trap-denormal", kFpDenormal},
};
// Entry i names bit i of a flags byte; FlagsText and FlagsJson depend on this order.
const char* const kFlagNames[] = {"invalid",   "divide-by-zero", "overflow",
                                  "underflow", "inexact",        "denormal"};

} // namespace

// Keeps the control bits and, where a register also holds sticky flags, masks those out, so
// arithmetic that merely raises a flag does not look like a changed environment. The sse field
// carries the main control register on other processors too.
FpEnv ReadFpEnv() {
    FpEnv e{0, 0};
#if defined(VXC_X86)
    e.sse = ReadMxcsr() & kMxcsrControl;
#if defined(VXC_X87)
    e.x87 = ReadX87Control() & kX87Control;
#endif
#elif VXFP_FPCR
    // FPCR: rounding, flush-to-zero, default NaN, trap enables.
    e.sse = static_cast<uint32_t>(ReadFpcr());
#elif VXFP_FPC
    e.sse = ReadFpc() & kFpcControl;
#elif VXFP_FPSCR
    e.sse = ReadFpscr() & kFpscrControl;
#else
    // With no register access, sse holds the fenv rounding value, and under glibc x87 holds the
    // enabled traps, which TrapsUnmasked and SpecKept read back from there.
    e.sse = static_cast<uint32_t>(std::fegetround());
#if defined(__GLIBC__)
    e.x87 = static_cast<uint32_t>(fegetexcept());
#endif
#endif
    return e;
}

void SetDefaultFpEnv() {
#if defined(_WIN32)
    // What a Windows process starts with: all exceptions masked, round to
    // nearest, no flush-to-zero; the x87 unit at 53-bit precision.
    WriteMxcsr(kMxcsrDefault);
#if defined(VXC_X87)
    SetX87Control(kX87Default53);
#endif
#else
    std::fesetenv(FE_DFL_ENV);
#endif
}

// Unlike ReadFpEnv, this takes MXCSR whole, sticky flags included, so that RestoreFpEnv puts them
// back. Outside x86 it returns zeros and RestoreFpEnv changes nothing.
SavedFpEnv SaveFpEnv() {
    SavedFpEnv s{0, 0};
#if defined(VXC_X86)
    s.mxcsr = ReadMxcsr();
#if defined(VXC_X87)
    s.x87 = ReadX87Control();
#endif
#endif
    return s;
}

void RestoreFpEnv(const SavedFpEnv& s) {
#if defined(VXC_X86)
    WriteMxcsr(s.mxcsr);
#if defined(VXC_X87)
    // The x87 status word is not part of the saved state: its flags are cleared here, not
    // restored.
    SetX87Control(s.x87);
#endif
#else
    (void)s;
#endif
}

// The upper half of packed is MXCSR and the lower half the x87 control word: 0x1f80037f gives
// 0x1f80 and 0x037f. The return value is read back from the processor, so it shows what was really
// set. Outside x86 the argument is ignored and the current environment is returned.
FpEnv ApplyPackedFpEnv(uint32_t packed) {
#if defined(VXC_X86)
    // The sticky flags start clear, as the recorder never stores them.
    WriteMxcsr((packed >> 16) & kMxcsrControl);
#if defined(VXC_X87)
    SetX87Control(static_cast<uint16_t>(packed & 0xffffu));
#endif
#else
    (void)packed;
#endif
    return ReadFpEnv();
}

bool TrapsUnmasked(const FpEnv& e) {
#if defined(VXC_X86)
    // On x86 a mask bit of 0 lets the exception trap, so the complement is tested. The other
    // processors below have enable bits, where 1 means trap.
    bool any = (~e.sse & kMxcsrMasks) != 0;
#if defined(VXC_X87)
    any = any || (~e.x87 & kX86Flags) != 0;
#endif
    return any;
#elif VXFP_FPCR
    return (e.sse & kFpcrTraps) != 0;
#elif VXFP_FPC
    return (e.sse & kFpcTraps) != 0;
#elif VXFP_FPSCR
    return (e.sse & kFpscrTraps) != 0;
#else
    // x87 holds the result of fegetexcept under glibc; with other C libraries it stays 0 and the
    // answer is false.
    return e.x87 != 0;
#endif
}

// Compares the two states bit by bit with an exclusive or, names each field that differs and then
// appends the raw values. The callers pass states from ReadFpEnv's layout, since the bits are
// decoded per processor.
std::string DescribeFpChange(const FpEnv& from, const FpEnv& to) {
    std::string what;
    auto add = [&](const std::string& s) { what += (what.empty() ? "" : ", ") + s; };
#if defined(VXC_X86)
    const uint32_t d = from.sse ^ to.sse;
    if (d & kMxcsrFtz) {
        add((to.sse & kMxcsrFtz) ? "turns on flush-to-zero" : "turns off flush-to-zero");
    }
    if (d & kMxcsrDaz) {
        add((to.sse & kMxcsrDaz) ? "turns on denormals-are-zero" : "turns off denormals-are-zero");
    }
    if (d & kMxcsrRounding) {
        // Indexed by the hardware's own encoding, where 1 is downward and 2 upward, the reverse of
        // kRoundingNames. The tables for the other processors below follow their own encodings as
        // well.
        static const char* const kModes[] = {"to nearest", "downward", "upward", "toward zero"};
        add(std::string("changes the SSE rounding to ") +
            kModes[(to.sse >> kMxcsrRoundingShift) & 3]);
    }
    if (d & kMxcsrMasks) {
        add("changes the SSE exception masks");
    }
    if (from.x87 != to.x87) {
        add("changes the x87 control word");
    }
#elif VXFP_FPCR
    // FPCR: FZ (bit 24) flushes subnormals to zero, DN (bit 25) makes every
    // NaN result the default NaN, RMode (bits 22-23) is the rounding.
    const uint32_t d = from.sse ^ to.sse;
    if (d & kFpcrFz) {
        add((to.sse & kFpcrFz) ? "turns on flush-to-zero" : "turns off flush-to-zero");
    }
    if (d & kFpcrDn) {
        add((to.sse & kFpcrDn) ? "turns on default-NaN" : "turns off default-NaN");
    }
    if (d & kFpcrRounding) {
        static const char* const kModes[] = {"to nearest", "upward", "downward", "toward zero"};
        add(std::string("changes the rounding to ") + kModes[(to.sse >> kFpcrRoundingShift) & 3]);
    }
    if (d & kFpcrTraps) {
        add("changes the exception trap enables");
    }
#elif VXFP_FPC
    const uint32_t d = from.sse ^ to.sse;
    // The low three bits are the binary rounding mode; bits 4 to 6, tested next, are the separate
    // decimal one.
    if (d & 7u) {
        static const char* const kModes[] = {
            "to nearest", "toward zero", "upward", "downward",
            "mode 4",     "mode 5",      "mode 6", "prepare-for-shorter-precision"};
        add(std::string("changes the rounding to ") + kModes[to.sse & 7u]);
    }
    if (d & 0x70u) {
        add("changes the decimal rounding");
    }
    if (d & kFpcTraps) {
        add("changes the exception trap enables");
    }
#elif VXFP_FPSCR
    const uint32_t d = from.sse ^ to.sse;
    if (d & 3u) {
        static const char* const kModes[] = {"to nearest", "toward zero", "upward", "downward"};
        add(std::string("changes the rounding to ") + kModes[to.sse & 3u]);
    }
    if (d & 4u) {
        add((to.sse & 4u) ? "turns on non-IEEE mode" : "turns off non-IEEE mode");
    }
    if (d & kFpscrTraps) {
        add("changes the exception trap enables");
    }
#endif
    // Reached when the bits that differ belong to no field named above, and on the <fenv.h>
    // builds, which decode nothing. The sentence then still has a verb before the raw values.
    if (what.empty()) {
        add("changes the floating-point control bits");
    }
    // Large enough for either text below: the longer, with two full 32-bit values, is 43
    // characters.
    char regs[96];
    std::snprintf(regs, sizeof regs, " (control bits %#x -> %#x", from.sse, to.sse);
    what += regs;
    if (from.x87 != to.x87) {
        std::snprintf(regs, sizeof regs, ", x87 control word %#x -> %#x", from.x87, to.x87);
        what += regs;
    }
    return what + ")";
}

// Rounding takes bits 0-1, ftz bit 2, daz bit 3 and the traps start at bit 8. Upward rounding with
// ftz and the invalid trap is 1 | 4 | 0x100 = 0x105.
uint32_t FpSpec::Pack() const {
    return static_cast<uint32_t>(rounding & 3) | (ftz ? 4u : 0u) | (daz ? 8u : 0u) |
           (static_cast<uint32_t>(traps) << 8);
}

FpSpec FpSpec::Unpack(uint32_t packed) {
    FpSpec s;
    s.rounding = static_cast<uint8_t>(packed & 3);
    s.ftz = (packed & 4) != 0;
    s.daz = (packed & 8) != 0;
    // Six trap bits are kept; bits 4-7 and those above 13 are ignored, so any 32-bit value unpacks
    // to a spec with fields in range.
    s.traps = static_cast<uint8_t>((packed >> 8) & 0x3f);
    return s;
}

// The words come out in a fixed order whatever order they were typed in: "trap-invalid+ftz+up" is
// printed as "up+ftz+trap-invalid".
std::string SpecName(const FpSpec& s) {
    std::string name = kRoundingNames[s.rounding & 3];
    if (s.ftz) {
        name += "+ftz";
    }
    if (s.daz) {
        name += "+daz";
    }
    for (const Word& w : kTrapWords) {
        if (s.traps & w.trap) {
            name += std::string("+") + w.name;
        }
    }
    return name;
}

namespace {

// What the processor cannot be put in, or "".
std::string Unsupported(const FpSpec& s) {
#if defined(_WIN32) && !defined(__GNUC__)
    if (s.traps != 0) {
        return "this build of the tool cannot catch a trap (the suite's MinGW-w64 build can)";
    }
    return "";
#elif defined(VXC_X86)
    (void)s;
    return "";
#elif VXFP_FPCR
    // One FPCR bit controls both, so a request for just one of them could not be kept.
    if (s.ftz != s.daz) {
        return "this processor flushes operands and results together: ftz+daz, not one alone";
    }
    return "";
#else
    if (s.ftz || s.daz) {
        return "this processor has no flush-to-zero or denormals-are-zero mode";
    }
    if ((s.traps & kFpDenormal) != 0) {
        return "this processor has no denormal exception";
    }
    return "";
#endif
}

// Splits the text at each '+' and matches every word against the known names. *out is written only
// once the whole text has been accepted, and rounding stays at FpSpec's default if no word names
// it.
bool ParseOne(const std::string& text, FpSpec* out, std::string* error) {
    FpSpec s;
    bool rounding = false;
    size_t at = 0;
    for (;;) {
        const size_t plus = text.find('+', at);
        // Without another '+', the count is npos and substr takes the rest. For "up+ftz" the words
        // are "up" at 0 and "ftz" at 3. An empty word, as in "up+", matches nothing and is refused
        // as unknown.
        const std::string w = text.substr(at, plus == std::string::npos ? plus : plus - at);
        bool known = false;
        for (int r = 0; r < 4; ++r) {
            if (w == kRoundingNames[r]) {
                // Repeating the same mode, as in "up+up", is refused too, while a repeated ftz,
                // daz or trap word has no further effect.
                if (rounding) {
                    *error = "'" + text + "' names two rounding modes";
                    return false;
                }
                rounding = true;
                s.rounding = static_cast<uint8_t>(r);
                known = true;
            }
        }
        if (w == "ftz" || w == "daz") {
            (w == "ftz" ? s.ftz : s.daz) = true;
            known = true;
        }
        for (const Word& t : kTrapWords) {
            if (w == t.name) {
                s.traps |= t.trap;
                known = true;
            }
        }
        if (!known) {
            *error = "unknown word '" + w + "' in the environment '" + text +
                     "' (nearest, up, down, zero, ftz, daz, trap-invalid, trap-zero, "
                     "trap-overflow, trap-underflow, trap-inexact, trap-denormal, joined with "
                     "'+'; or all)";
            return false;
        }
        if (plus == std::string::npos) {
            break;
        }
        at = plus + 1;
    }
    // Checked after the last word, not per word, because support can depend on the combination:
    // with FPCR, ftz+daz is accepted but ftz alone is not.
    const std::string why = Unsupported(s);
    if (!why.empty()) {
        *error = "cannot run in '" + text + "': " + why;
        return false;
    }
    *out = s;
    return true;
}

} // namespace

// Items are appended in the order written and duplicates are kept. On failure *out may already
// hold the items before the bad one, so it is meaningful only when the result is true.
bool ParseEnvironments(const std::string& text, std::vector<FpSpec>* out, std::string* error) {
    out->clear();
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        const std::string one = text.substr(at, comma == std::string::npos ? comma : comma - at);
        // Recognised only as a complete item between commas; "all+ftz" goes to ParseOne, which
        // does not know the word "all".
        if (one == "all") {
            for (uint8_t r = 0; r < 4; ++r) {
                // z counts through the four ftz/daz pairs, giving 16 environments on x86, none
                // with traps.
                for (int z = 0; z < 4; ++z) {
                    FpSpec s;
                    s.rounding = r;
                    s.ftz = (z & 1) != 0;
                    s.daz = (z & 2) != 0;
                    // Combinations the processor lacks are skipped here without an error, whereas
                    // naming one explicitly fails. With FPCR, z = 0 and z = 3 remain, so "all"
                    // gives 8 environments.
                    if (Unsupported(s).empty()) {
                        out->push_back(s);
                    }
                }
            }
        } else {
            FpSpec s;
            if (!ParseOne(one, &s, error)) {
                return false;
            }
            out->push_back(s);
        }
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return true;
}

// Starts from the default environment so that nothing from the previous spec remains, then sets
// rounding, flushing and traps. The returned state is read back from the processor, for SpecKept
// to compare with the request.
FpEnv SetSpec(const FpSpec& s) {
    SetDefaultFpEnv();
#if defined(VXC_X86)
    // MXCSR rounding: 0 nearest, 1 downward, 2 upward, 3 toward zero; the
    // x87 control word's rounding control the same, at bits 10-11.
    static const uint32_t kX86Rounding[] = {0, 2, 1, 3};
    const uint32_t rc = kX86Rounding[s.rounding & 3];
    uint32_t csr = ReadMxcsr() & ~(kMxcsrRounding | kX86Flags);
    csr |= rc << kMxcsrRoundingShift;
    csr |= s.ftz ? kMxcsrFtz : 0u;
    csr |= s.daz ? kMxcsrDaz : 0u;
    // Clearing a mask bit enables the trap. For divide-by-zero, flag bit 4 shifted by 7 is 0x200,
    // which turns the masks 0x1f80 into 0x1d80.
    csr &= ~(vxtrace::MxcsrOfFpFlags(s.traps) << kMxcsrMaskShift);
    WriteMxcsr(csr);
#if defined(VXC_X87)
    uint16_t cw = ReadX87Control();
    // Replaces the rounding bits alone, so the precision control chosen by SetDefaultFpEnv
    // survives.
    cw = static_cast<uint16_t>((cw & ~0x0c00u) | (rc << 10));
    cw = static_cast<uint16_t>(cw & ~vxtrace::MxcsrOfFpFlags(s.traps));
    SetX87Control(cw);
#endif
#elif VXFP_FPCR
    static const uint64_t kArmRounding[] = {0, 1, 2, 3};
    uint64_t fpcr = ReadFpcr() & ~(kFpcrRounding | kFpcrFz | kFpcrTraps);
    fpcr |= kArmRounding[s.rounding & 3] << kFpcrRoundingShift;
    // Either request sets the single flush bit; Unsupported refuses a lone one when the text is
    // parsed.
    fpcr |= (s.ftz || s.daz) ? kFpcrFz : 0;
    fpcr |= ToArm(s.traps) << kFpcrTrapShift;
    WriteFpcr(fpcr);
#else
    static const int kFenvRounding[] = {
#if defined(FE_TONEAREST) && defined(FE_UPWARD) && defined(FE_DOWNWARD) && defined(FE_TOWARDZERO)
        FE_TONEAREST,
        FE_UPWARD,
        FE_DOWNWARD,
        FE_TOWARDZERO
#else
        0,
        0,
        0,
        0
#endif
    };
    std::fesetround(kFenvRounding[s.rounding & 3]);
#if defined(__GLIBC__)
    // feenableexcept adds to the enabled traps and removes none, so it relies on the default
    // environment set above having none enabled.
    feenableexcept(ToFenv(s.traps));
#endif
#endif
    // Comes last so that flags read later belong to the code that runs in this environment and not
    // to what ran before it.
    ClearFpFlags();
    return ReadFpEnv();
}

// Decodes the control bits back into a spec and compares it with the request. An empty string
// means the environment was kept; otherwise the text names both. On x86 only MXCSR is examined,
// not the x87 control word.
std::string SpecKept(const FpSpec& s, const FpEnv& set) {
    FpSpec got;
#if defined(VXC_X86)
    // Undoes kX86Rounding from SetSpec: the hardware's 1 is downward and its 2 is upward.
    static const uint8_t kFromX86[] = {kNearest, kDownward, kUpward, kTowardZero};
    got.rounding = kFromX86[(set.sse >> kMxcsrRoundingShift) & 3];
    got.ftz = (set.sse & kMxcsrFtz) != 0;
    got.daz = (set.sse & kMxcsrDaz) != 0;
    // Masks are inverted to get the enabled traps, then cut to the six flag bits, because the
    // complement also sets everything above them.
    got.traps = vxtrace::FpFlagsOfMxcsr(~(set.sse >> kMxcsrMaskShift) & kX86Flags);
#elif VXFP_FPCR
    got.rounding = static_cast<uint8_t>((set.sse >> kFpcrRoundingShift) & 3);
    got.ftz = got.daz = (set.sse & kFpcrFz) != 0;
    got.traps = FromArm((set.sse >> kFpcrTrapShift) & kFpsrFlags);
#elif VXFP_FPC
    static const uint8_t kFromFpc[] = {kNearest, kTowardZero, kUpward, kDownward};
    // Modes 4 to 7 have no FpSpec value. Without this test the two-bit lookup below would read
    // mode 7 as 3, downward.
    if ((set.sse & 4u) != 0) {
        return "the processor did not keep the environment '" + SpecName(s) +
               "' (its binary rounding field holds mode " + std::to_string(set.sse & 7u) + ")";
    }
    got.rounding = kFromFpc[set.sse & 3u];
    got.traps = static_cast<uint8_t>(
        ((set.sse & 0x80000000u) ? kFpInvalid : 0) | ((set.sse & 0x40000000u) ? kFpDivByZero : 0) |
        ((set.sse & 0x20000000u) ? kFpOverflow : 0) | ((set.sse & 0x10000000u) ? kFpUnderflow : 0) |
        ((set.sse & 0x08000000u) ? kFpInexact : 0));
#elif VXFP_FPSCR
    static const uint8_t kFromFpscr[] = {kNearest, kTowardZero, kUpward, kDownward};
    got.rounding = kFromFpscr[set.sse & 3u];
    got.ftz = got.daz = (set.sse & 4u) != 0;
    got.traps = static_cast<uint8_t>(
        ((set.sse & 0x80u) ? kFpInvalid : 0) | ((set.sse & 0x40u) ? kFpOverflow : 0) |
        ((set.sse & 0x20u) ? kFpUnderflow : 0) | ((set.sse & 0x10u) ? kFpDivByZero : 0) |
        ((set.sse & 0x08u) ? kFpInexact : 0));
#else
    // The rounding value from fegetround is not decoded, so the request is taken as kept, except
    // for the traps, which glibc can report.
    got = s;
#if defined(__GLIBC__)
    got.traps = 0;
    for (const FenvFlag& x : kFenvFlags) {
        got.traps |= (static_cast<int>(set.x87) & x.fe) ? x.flag : 0;
    }
#endif
#endif
    if (got == s) {
        return "";
    }
    return "the processor did not keep the environment '" + SpecName(s) + "' (it holds '" +
           SpecName(got) + "'" +
           (got.traps != s.traps ? ": it cannot trap on these exceptions" : "") + ")";
}

// A trap can leave the x87 unit with more than raised flags, such as values on its register stack,
// so the unit is reset before the flags are cleared.
void ClearAfterTrap() {
#if defined(VXC_X87)
    ResetX87();
#endif
    ClearFpFlags();
}

void ClearFpFlags() {
#if defined(VXC_X86)
    // Reads and writes back the register so that rounding, masks and flushing stay as they are.
    WriteMxcsr(ReadMxcsr() & ~kX86Flags);
#if defined(VXC_X87)
    ClearX87Flags();
#endif
#elif VXFP_FPCR
    WriteFpsr(ReadFpsr() & ~kFpsrFlags);
#else
    std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

uint8_t ReadFpFlags() {
#if defined(VXC_X86)
    uint32_t bits = ReadMxcsr() & kX86Flags;
#if defined(VXC_X87)
    // Code may compute in either unit, so the flags of both are merged; the result does not tell
    // which one raised them.
    bits |= ReadX87Status() & kX86Flags;
#endif
    return vxtrace::FpFlagsOfMxcsr(bits);
#elif VXFP_FPCR
    // FromArm picks out the six flag bits, so the register's other status bits need no mask here.
    return FromArm(ReadFpsr());
#else
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    uint8_t f = 0;
    for (const FenvFlag& x : kFenvFlags) {
        f |= (raised & x.fe) ? x.flag : 0;
    }
    return f;
#endif
}

std::string FlagsText(uint8_t flags) {
    // The marker lies above the six named bits, so the loop below would otherwise find nothing and
    // report "none".
    if (flags == kTrapUnknown) {
        return "an exception the platform did not name";
    }
    std::string s;
    for (int i = 0; i < 6; ++i) {
        if (flags & (1u << i)) {
            s += (s.empty() ? "" : ", ") + std::string(kFlagNames[i]);
        }
    }
    return s.empty() ? "none" : s;
}

// A value with bits 0 and 2 set gives ["invalid", "overflow"], and 0 gives an empty array. The
// unknown marker matches no bit in the loop and is added after it.
std::string FlagsJson(uint8_t flags) {
    std::string s = "[";
    for (int i = 0; i < 6; ++i) {
        if (flags & (1u << i)) {
            s += (s.size() > 1 ? ", \"" : "\"") + std::string(kFlagNames[i]) + "\"";
        }
    }
    if (flags == kTrapUnknown) {
        s += "\"unknown\"";
    }
    return s + "]";
}

// Returns a mask of the flags that count in a comparison: strict takes all six, otherwise the set
// is kFpTrapFlags.
uint8_t ComparedFlags(bool strict) {
    return strict ? static_cast<uint8_t>(0x3f) : vxtrace::kFpTrapFlags;
}

// Returns the exceptions behind a SIGFPE, or 0 when it was not a floating-point trap. The saved
// registers are tried first because they can show several exceptions at once, while si_code names
// one.
uint8_t TrapOfSignal(int si_code, const void* ucontext) {
#if defined(__linux__)
#if VXA_X86_64
    // The state the faulting instruction left, as the kernel saved it.
    const ucontext_t* u = static_cast<const ucontext_t*>(ucontext);
    if (u != nullptr && u->uc_mcontext.fpregs != nullptr) {
        const uint8_t f = Unmasked(u->uc_mcontext.fpregs->mxcsr, u->uc_mcontext.fpregs->cwd,
                                   u->uc_mcontext.fpregs->swd);
        // With nothing both raised and unmasked in the saved state, the decision falls to si_code.
        if (f != 0) {
            return f;
        }
    }
#else
    (void)ucontext;
#endif
    switch (si_code) {
    case FPE_FLTINV:
        return kFpInvalid;
    case FPE_FLTDIV:
        return kFpDivByZero;
    case FPE_FLTOVF:
        return kFpOverflow;
    case FPE_FLTUND:
        return kFpUnderflow;
    case FPE_FLTRES:
        return kFpInexact;
#if defined(FPE_FLTUNK)
    case FPE_FLTUNK:
        return kTrapUnknown;
#endif
    default:
        return 0; // an integer division, or a SIGFPE sent by another process
    }
#else
    (void)si_code;
    (void)ucontext;
    return 0;
#endif
}

uint8_t TrapOfException(uint32_t code, const void* context) {
#if defined(_WIN32)
    switch (code) {
    case 0xc000008d: // STATUS_FLOAT_DENORMAL_OPERAND
        return kFpDenormal;
    case 0xc000008e: // STATUS_FLOAT_DIVIDE_BY_ZERO
        return kFpDivByZero;
    case 0xc000008f: // STATUS_FLOAT_INEXACT_RESULT
        return kFpInexact;
    case 0xc0000090: // STATUS_FLOAT_INVALID_OPERATION
    // A stack check is an x87 register stack overflow or underflow, which the unit itself signals
    // as an invalid operation.
    case 0xc0000092: // STATUS_FLOAT_STACK_CHECK
        return kFpInvalid;
    case 0xc0000091: // STATUS_FLOAT_OVERFLOW
        return kFpOverflow;
    case 0xc0000093: // STATUS_FLOAT_UNDERFLOW
        return kFpUnderflow;
    case 0xc00002b4: // STATUS_FLOAT_MULTIPLE_FAULTS
    case 0xc00002b5: // STATUS_FLOAT_MULTIPLE_TRAPS: SSE, which says which in MXCSR
        break;
    default:
        // Any other code is not a floating-point exception, and 0 tells the caller so.
        return 0;
    }
    const CONTEXT* c = static_cast<const CONTEXT*>(context);
    uint8_t f = 0;
    if (c != nullptr) {
#if VXA_X86_64
        f = Unmasked(c->MxCsr, c->FltSave.ControlWord, c->FltSave.StatusWord);
#elif VXA_X86_32
        // Starts with everything masked and no flag raised, so if the context lacks the extended
        // registers, the SSE half adds nothing to the result.
        uint32_t mxcsr = kMxcsrDefault;
        // The constant combines a processor bit with the register-set bit, so the full value is
        // compared; a test for nonzero would pass on the processor bit alone.
        if ((c->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
            std::memcpy(&mxcsr, c->ExtendedRegisters + 24, sizeof mxcsr); // FXSAVE's MXCSR
        }
        f = Unmasked(mxcsr, c->FloatSave.ControlWord, c->FloatSave.StatusWord);
#endif
    }
    // The code has already shown that this was a floating-point trap, so finding no flag must not
    // return 0, which would mean it was none.
    return f != 0 ? f : kTrapUnknown;
#else
    (void)code;
    (void)context;
    return 0;
#endif
}

} // namespace vxcompare
