// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "fp_state.h"

#include "trace_format.h"

#include <cfenv>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <csignal>
#include <ucontext.h>
#endif
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define VXC_X86 1
#include <xmmintrin.h>
#if defined(__GNUC__)
// The x87 unit is read and set with GCC's inline assembly (MinGW-w64 and
// Linux compilers); a build without it checks MXCSR alone.
#define VXC_X87 1
#endif
#endif

namespace vxcompare {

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
// The bits compared: MXCSR without its six sticky flags; the whole x87
// control word (exception masks, precision, rounding).
constexpr uint32_t kSseControl = 0xffc0;
constexpr uint32_t kX87Control = 0x1f3f;

// MXCSR's flags (bits 0-5) and the x87 status word's are in one order:
// invalid, denormal, divide-by-zero, overflow, underflow, precision. The
// masks are the same six bits 7 places up in MXCSR, in place in the x87
// control word.
uint8_t FromX86(uint32_t bits) {
    uint8_t f = 0;
    f |= (bits & 0x01) ? kFpInvalid : 0;
    f |= (bits & 0x02) ? kFpDenormal : 0;
    f |= (bits & 0x04) ? kFpDivByZero : 0;
    f |= (bits & 0x08) ? kFpOverflow : 0;
    f |= (bits & 0x10) ? kFpUnderflow : 0;
    f |= (bits & 0x20) ? kFpInexact : 0;
    return f;
}

uint32_t ToX86(uint8_t f) {
    uint32_t bits = 0;
    bits |= (f & kFpInvalid) ? 0x01 : 0;
    bits |= (f & kFpDenormal) ? 0x02 : 0;
    bits |= (f & kFpDivByZero) ? 0x04 : 0;
    bits |= (f & kFpOverflow) ? 0x08 : 0;
    bits |= (f & kFpUnderflow) ? 0x10 : 0;
    bits |= (f & kFpInexact) ? 0x20 : 0;
    return bits;
}

// The flags both raised and unmasked in an MXCSR and an x87 pair.
uint8_t Unmasked(uint32_t mxcsr, uint32_t x87_cw, uint32_t x87_sw) {
    const uint32_t sse = mxcsr & 0x3f & ~(mxcsr >> 7);
    const uint32_t x87 = x87_sw & 0x3f & ~x87_cw;
    return FromX86(sse | x87);
}

#if defined(VXC_X87)
uint16_t X87Control() {
    uint16_t cw = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}
void SetX87Control(uint16_t cw) {
    // A pending unmasked x87 exception would trap at the next x87
    // instruction once its mask is cleared: the flags go first.
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(cw));
}
#endif
#endif

#if defined(__aarch64__)
// FPCR: trap enables IOE..IXE (bits 8-12) and IDE (15) in FPSR's flag order
// (IOC, DZC, OFC, UFC, IXC at 0-4, IDC at 7); RMode at 22-23 (0 nearest,
// 1 upward, 2 downward, 3 toward zero), FZ at 24 (which flushes operands and
// results alike).
uint64_t ReadFpcr() {
    uint64_t v = 0;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
    return v;
}
void WriteFpcr(uint64_t v) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(v));
}
uint64_t ReadFpsr() {
    uint64_t v = 0;
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(v));
    return v;
}
void WriteFpsr(uint64_t v) {
    __asm__ __volatile__("msr fpsr, %0" : : "r"(v));
}
uint8_t FromArm(uint64_t bits) {
    uint8_t f = static_cast<uint8_t>(bits & 0x1f); // the portable order
    f |= (bits & 0x80) ? kFpDenormal : 0;
    return f;
}
uint64_t ToArm(uint8_t f) {
    return (f & 0x1f) | ((f & kFpDenormal) ? 0x80 : 0);
}
#endif

#if defined(__s390x__)
// FPC: the IEEE exception masks (a set bit enables the trap) at bits 27-31
// (invalid, divide-by-zero, overflow, underflow, inexact) and the quantum
// mask at 26, the sticky flags at 16-23, the data-exception code at 8-15,
// the decimal rounding at 4-6 and the binary rounding at 0-2 (0 nearest,
// 1 toward zero, 2 upward, 3 downward, 7 to prepare for shorter precision).
constexpr uint32_t kFpcControl = 0xfc000077u;
constexpr uint32_t kFpcTraps = 0xf8000000u;
uint32_t ReadFpc() {
    uint32_t v = 0;
    __asm__ __volatile__("efpc %0" : "=d"(v));
    return v;
}
#elif defined(__powerpc64__)
// FPSCR's low word: the status (exception summaries, sticky flags, result
// class) at bits 8-31, the trap enables at 3-7 (VE invalid, OE overflow, UE
// underflow, ZE divide-by-zero, XE inexact, from bit 7 down), NI (non-IEEE
// mode, which may flush subnormals) at 2, RN the rounding at 0-1 (0
// nearest, 1 toward zero, 2 upward, 3 downward).
constexpr uint32_t kFpscrControl = 0xffu;
constexpr uint32_t kFpscrTraps = 0xf8u;
uint32_t ReadFpscr() {
    double d = 0;
    __asm__ __volatile__("mffs %0" : "=f"(d));
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<uint32_t>(bits);
}
#endif

#if !defined(VXC_X86) && !defined(__aarch64__)
// Elsewhere the C library's <fenv.h> names them, where the processor has them.
struct FenvFlag {
    int fe;
    uint8_t flag;
};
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

struct Word {
    const char* name;
    uint8_t trap; // the exception it unmasks, or 0
};
const char* const kRoundingNames[] = {"nearest", "up", "down", "zero"};
const Word kTrapWords[] = {
    {"trap-invalid", kFpInvalid},     {"trap-zero", kFpDivByZero},  {"trap-overflow", kFpOverflow},
    {"trap-underflow", kFpUnderflow}, {"trap-inexact", kFpInexact}, {"trap-denormal", kFpDenormal},
};
const char* const kFlagNames[] = {"invalid",   "divide-by-zero", "overflow",
                                  "underflow", "inexact",        "denormal"};

} // namespace

FpEnv ReadFpEnv() {
    FpEnv e{0, 0};
#if defined(VXC_X86)
    e.sse = _mm_getcsr() & kSseControl;
#if defined(VXC_X87)
    e.x87 = X87Control() & kX87Control;
#endif
#elif defined(__aarch64__)
    // FPCR: rounding, flush-to-zero, default NaN, trap enables.
    e.sse = static_cast<uint32_t>(ReadFpcr());
#elif defined(__s390x__)
    e.sse = ReadFpc() & kFpcControl;
#elif defined(__powerpc64__)
    e.sse = ReadFpscr() & kFpscrControl;
#else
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
    _mm_setcsr(0x1f80);
#if defined(VXC_X87)
    SetX87Control(0x027f);
#endif
#else
    std::fesetenv(FE_DFL_ENV);
#endif
}

SavedFpEnv SaveFpEnv() {
    SavedFpEnv s{0, 0};
#if defined(VXC_X86)
    s.mxcsr = _mm_getcsr();
#if defined(VXC_X87)
    s.x87 = X87Control();
#endif
#endif
    return s;
}

void RestoreFpEnv(const SavedFpEnv& s) {
#if defined(VXC_X86)
    _mm_setcsr(s.mxcsr);
#if defined(VXC_X87)
    SetX87Control(s.x87);
#endif
#else
    (void)s;
#endif
}

FpEnv ApplyPackedFpEnv(uint32_t packed) {
#if defined(VXC_X86)
    // The sticky flags start clear, as the recorder never stores them.
    _mm_setcsr((packed >> 16) & 0xffc0u);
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
    bool any = (~e.sse & 0x1f80u) != 0;
#if defined(VXC_X87)
    any = any || (~e.x87 & 0x3fu) != 0;
#endif
    return any;
#elif defined(__aarch64__)
    return (e.sse & 0x9f00u) != 0;
#elif defined(__s390x__)
    return (e.sse & kFpcTraps) != 0;
#elif defined(__powerpc64__)
    return (e.sse & kFpscrTraps) != 0;
#else
    return e.x87 != 0;
#endif
}

std::string DescribeFpChange(const FpEnv& from, const FpEnv& to) {
    std::string what;
    auto add = [&](const std::string& s) { what += (what.empty() ? "" : ", ") + s; };
#if defined(VXC_X86)
    const uint32_t d = from.sse ^ to.sse;
    if (d & 0x8000) {
        add((to.sse & 0x8000) ? "turns on flush-to-zero" : "turns off flush-to-zero");
    }
    if (d & 0x0040) {
        add((to.sse & 0x0040) ? "turns on denormals-are-zero" : "turns off denormals-are-zero");
    }
    if (d & 0x6000) {
        static const char* const kModes[] = {"to nearest", "downward", "upward", "toward zero"};
        add(std::string("changes the SSE rounding to ") + kModes[(to.sse >> 13) & 3]);
    }
    if (d & 0x1f80) {
        add("changes the SSE exception masks");
    }
    if (from.x87 != to.x87) {
        add("changes the x87 control word");
    }
#elif defined(__aarch64__)
    // FPCR: FZ (bit 24) flushes subnormals to zero, DN (bit 25) makes every
    // NaN result the default NaN, RMode (bits 22-23) is the rounding.
    const uint32_t d = from.sse ^ to.sse;
    if (d & (1u << 24)) {
        add((to.sse & (1u << 24)) ? "turns on flush-to-zero" : "turns off flush-to-zero");
    }
    if (d & (1u << 25)) {
        add((to.sse & (1u << 25)) ? "turns on default-NaN" : "turns off default-NaN");
    }
    if (d & (3u << 22)) {
        static const char* const kModes[] = {"to nearest", "upward", "downward", "toward zero"};
        add(std::string("changes the rounding to ") + kModes[(to.sse >> 22) & 3]);
    }
    if (d & 0x9f00u) {
        add("changes the exception trap enables");
    }
#elif defined(__s390x__)
    const uint32_t d = from.sse ^ to.sse;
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
#elif defined(__powerpc64__)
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
    if (what.empty()) {
        add("changes the floating-point control bits");
    }
    char regs[96];
    std::snprintf(regs, sizeof regs, " (control bits %#x -> %#x", from.sse, to.sse);
    what += regs;
    if (from.x87 != to.x87) {
        std::snprintf(regs, sizeof regs, ", x87 control word %#x -> %#x", from.x87, to.x87);
        what += regs;
    }
    return what + ")";
}

uint32_t FpSpec::Pack() const {
    return static_cast<uint32_t>(rounding & 3) | (ftz ? 4u : 0u) | (daz ? 8u : 0u) |
           (static_cast<uint32_t>(traps) << 8);
}

FpSpec FpSpec::Unpack(uint32_t packed) {
    FpSpec s;
    s.rounding = static_cast<uint8_t>(packed & 3);
    s.ftz = (packed & 4) != 0;
    s.daz = (packed & 8) != 0;
    s.traps = static_cast<uint8_t>((packed >> 8) & 0x3f);
    return s;
}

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
#elif defined(__aarch64__)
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

bool ParseOne(const std::string& text, FpSpec* out, std::string* error) {
    FpSpec s;
    bool rounding = false;
    size_t at = 0;
    for (;;) {
        const size_t plus = text.find('+', at);
        const std::string w = text.substr(at, plus == std::string::npos ? plus : plus - at);
        bool known = false;
        for (int r = 0; r < 4; ++r) {
            if (w == kRoundingNames[r]) {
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
    const std::string why = Unsupported(s);
    if (!why.empty()) {
        *error = "cannot run in '" + text + "': " + why;
        return false;
    }
    *out = s;
    return true;
}

} // namespace

bool ParseEnvironments(const std::string& text, std::vector<FpSpec>* out, std::string* error) {
    out->clear();
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        const std::string one = text.substr(at, comma == std::string::npos ? comma : comma - at);
        if (one == "all") {
            for (uint8_t r = 0; r < 4; ++r) {
                for (int z = 0; z < 4; ++z) {
                    FpSpec s;
                    s.rounding = r;
                    s.ftz = (z & 1) != 0;
                    s.daz = (z & 2) != 0;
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

FpEnv SetSpec(const FpSpec& s) {
    SetDefaultFpEnv();
#if defined(VXC_X86)
    // MXCSR rounding: 0 nearest, 1 downward, 2 upward, 3 toward zero; the
    // x87 control word's rounding control the same, at bits 10-11.
    static const uint32_t kX86Rounding[] = {0, 2, 1, 3};
    const uint32_t rc = kX86Rounding[s.rounding & 3];
    uint32_t csr = _mm_getcsr() & ~0x603fu;
    csr |= rc << 13;
    csr |= s.ftz ? 0x8000u : 0u;
    csr |= s.daz ? 0x0040u : 0u;
    csr &= ~(ToX86(s.traps) << 7);
    _mm_setcsr(csr);
#if defined(VXC_X87)
    uint16_t cw = X87Control();
    cw = static_cast<uint16_t>((cw & ~0x0c00u) | (rc << 10));
    cw = static_cast<uint16_t>(cw & ~ToX86(s.traps));
    SetX87Control(cw);
#endif
#elif defined(__aarch64__)
    static const uint64_t kArmRounding[] = {0, 1, 2, 3};
    uint64_t fpcr = ReadFpcr() & ~((3ull << 22) | (1ull << 24) | 0x9f00ull);
    fpcr |= kArmRounding[s.rounding & 3] << 22;
    fpcr |= (s.ftz || s.daz) ? (1ull << 24) : 0;
    fpcr |= ToArm(s.traps) << 8;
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
    feenableexcept(ToFenv(s.traps));
#endif
#endif
    ClearFpFlags();
    return ReadFpEnv();
}

std::string SpecKept(const FpSpec& s, const FpEnv& set) {
    FpSpec got;
#if defined(VXC_X86)
    static const uint8_t kFromX86[] = {kNearest, kDownward, kUpward, kTowardZero};
    got.rounding = kFromX86[(set.sse >> 13) & 3];
    got.ftz = (set.sse & 0x8000) != 0;
    got.daz = (set.sse & 0x0040) != 0;
    got.traps = FromX86(~(set.sse >> 7) & 0x3f);
#elif defined(__aarch64__)
    got.rounding = static_cast<uint8_t>((set.sse >> 22) & 3);
    got.ftz = got.daz = (set.sse & (1u << 24)) != 0;
    got.traps = FromArm((set.sse >> 8) & 0x9f);
#elif defined(__s390x__)
    static const uint8_t kFromFpc[] = {kNearest, kTowardZero, kUpward, kDownward};
    if ((set.sse & 4u) != 0) {
        return "the processor did not keep the environment '" + SpecName(s) +
               "' (its binary rounding field holds mode " + std::to_string(set.sse & 7u) + ")";
    }
    got.rounding = kFromFpc[set.sse & 3u];
    got.traps = static_cast<uint8_t>(
        ((set.sse & 0x80000000u) ? kFpInvalid : 0) | ((set.sse & 0x40000000u) ? kFpDivByZero : 0) |
        ((set.sse & 0x20000000u) ? kFpOverflow : 0) | ((set.sse & 0x10000000u) ? kFpUnderflow : 0) |
        ((set.sse & 0x08000000u) ? kFpInexact : 0));
#elif defined(__powerpc64__)
    static const uint8_t kFromFpscr[] = {kNearest, kTowardZero, kUpward, kDownward};
    got.rounding = kFromFpscr[set.sse & 3u];
    got.ftz = got.daz = (set.sse & 4u) != 0;
    got.traps = static_cast<uint8_t>(
        ((set.sse & 0x80u) ? kFpInvalid : 0) | ((set.sse & 0x40u) ? kFpOverflow : 0) |
        ((set.sse & 0x20u) ? kFpUnderflow : 0) | ((set.sse & 0x10u) ? kFpDivByZero : 0) |
        ((set.sse & 0x08u) ? kFpInexact : 0));
#else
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

void ClearAfterTrap() {
#if defined(VXC_X87)
    __asm__ __volatile__("fninit");
#endif
    ClearFpFlags();
}

void ClearFpFlags() {
#if defined(VXC_X86)
    _mm_setcsr(_mm_getcsr() & ~0x3fu);
#if defined(VXC_X87)
    __asm__ __volatile__("fnclex");
#endif
#elif defined(__aarch64__)
    WriteFpsr(ReadFpsr() & ~0x9full);
#else
    std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

uint8_t ReadFpFlags() {
#if defined(VXC_X86)
    uint32_t bits = _mm_getcsr() & 0x3f;
#if defined(VXC_X87)
    uint16_t sw = 0;
    __asm__ __volatile__("fnstsw %0" : "=m"(sw));
    bits |= sw & 0x3f;
#endif
    return FromX86(bits);
#elif defined(__aarch64__)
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

uint8_t ComparedFlags(bool strict) {
    return strict ? static_cast<uint8_t>(0x3f) : vxtrace::kFpTrapFlags;
}

uint8_t TrapOfSignal(int si_code, const void* ucontext) {
#if defined(__linux__)
#if defined(__x86_64__)
    // The state the faulting instruction left, as the kernel saved it.
    const ucontext_t* u = static_cast<const ucontext_t*>(ucontext);
    if (u != nullptr && u->uc_mcontext.fpregs != nullptr) {
        const uint8_t f = Unmasked(u->uc_mcontext.fpregs->mxcsr, u->uc_mcontext.fpregs->cwd,
                                   u->uc_mcontext.fpregs->swd);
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
        return 0;
    }
    const CONTEXT* c = static_cast<const CONTEXT*>(context);
    uint8_t f = 0;
    if (c != nullptr) {
#if defined(_M_X64) || defined(__x86_64__)
        f = Unmasked(c->MxCsr, c->FltSave.ControlWord, c->FltSave.StatusWord);
#elif defined(_M_IX86) || defined(__i386__)
        uint32_t mxcsr = 0x1f80;
        if ((c->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
            std::memcpy(&mxcsr, c->ExtendedRegisters + 24, sizeof mxcsr); // FXSAVE's MXCSR
        }
        f = Unmasked(mxcsr, c->FloatSave.ControlWord, c->FloatSave.StatusWord);
#endif
    }
    return f != 0 ? f : kTrapUnknown;
#else
    (void)code;
    (void)context;
    return 0;
#endif
}

} // namespace vxcompare
