// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The layout of a Vardimox trace, shared by the recording library, which
// writes it, and the tools, which read it (docs/trace-format.md describes it
// for a host team's own readers). Every integer and every double is stored
// little-endian whatever the byte order of the machine, a double as the 64
// bits of its IEEE 754 pattern, so a trace written on one platform reads back
// on any other. Nothing here allocates or needs a C or C++ runtime: the
// Windows recording library includes it without either.
#ifndef VARDIMOX_FORMAT_TRACE_FORMAT_H
#define VARDIMOX_FORMAT_TRACE_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#include <vardimox_entries.h>
#include <vardimox_fp_raw.h>

namespace vxtrace {

// The format version this code writes and reads. A reader refuses a trace
// of a higher version rather than guess at a layout it does not know, and
// reads every lower one. Version 2 added the machine and the C runtime to
// the header; version 3 the sticky exception flags of each call (the
// record's byte 3, with kFlagFpFlags) and the end record.
constexpr uint32_t kFormatVersion = 3;

// "VXTRACE" and a NUL: the first eight bytes of every trace.
constexpr unsigned char kFileMagic[8] = {'V', 'X', 'T', 'R', 'A', 'C', 'E', 0};
// "VXBK": the first four bytes of every block.
constexpr uint32_t kBlockMagic = 0x4b425856u;
// "VXEN": the first four bytes of the end record, a block of its own with
// the block's header (thread, count and environment 0) that the recorder
// writes last, at a clean finish. A version 3 trace without it is
// incomplete: its host was killed, or is still writing it.
constexpr uint32_t kEndMagic = 0x4e455856u;

// The header's fixed part; the target's and the candidate's file names
// follow it (u16 length, the bytes), then from version 2 the machine: the
// CPU features (u32, machine.h), GLIBC_TUNABLES as the recording process
// had it, the file the target's atan comes from and that C runtime's
// version (each u16 length, the bytes), the runtime file's size (u64) and
// SHA-256 (32 bytes, zero where it could not be read); then the CRC-32C of
// everything before.
constexpr size_t kHeaderFixed = 120;
constexpr size_t kNameMax = 255;
constexpr size_t kTunablesMax = 1024;
constexpr size_t kRuntimePathMax = 1024;
constexpr size_t kVersionMax = 63;
constexpr size_t kHeaderMax = kHeaderFixed + 2 * (2 + kNameMax) + 4 + (2 + kTunablesMax) +
                              (2 + kRuntimePathMax) + (2 + kVersionMax) + 8 + 32 + 4;
constexpr size_t kBlockHeader = 24;
// A block's header: magic, payload length, thread number, record count, the
// floating-point environment every call of the block ran in (PackFpEnv), and
// the CRC-32C of the header's first 20 bytes followed by the payload.
// A block's payload never exceeds this: a reader takes a larger length for a
// torn or foreign block.
constexpr uint32_t kMaxBlockPayload = 1u << 20;

// Header offsets.
enum HeaderField : size_t {
    kHdrMagic = 0,       // 8 bytes
    kHdrVersion = 8,     // u32 format version
    kHdrBytes = 12,      // u32 header length, names and CRC included
    kHdrFlags = 16,      // u32: kFlagShadow
    kHdrPointer = 20,    // u32 the recording process's pointer size in bytes
    kHdrStartTime = 24,  // u64 microseconds since 1970-01-01 00:00 UTC
    kHdrTargetSize = 32, // u64 the target's file size in bytes
    kHdrTargetSha = 40,  // 32 bytes SHA-256 of the target's file
    kHdrRecorder = 72,   // 16 bytes the recorder's version, NUL padded
    kHdrPlatform = 88,   // 16 bytes "linux" or "windows", NUL padded
    kHdrArch = 104,      // 16 bytes "x86_64", "x86", "aarch64", ..., NUL padded
};
constexpr uint32_t kFlagShadow = 1;
// Version 3: each record's byte 3 holds the sticky exception flags its call
// raised (FpFlag); without the flag (processors where they are not read)
// that byte is 0.
constexpr uint32_t kFlagFpFlags = 2;

// The end record's payload: u64 counts, in this order.
enum EndField : size_t {
    kEndBlocks = 0,         // the blocks of records written before it
    kEndRecords = 8,        // the records in them
    kEndReentered = 16,     // calls not recorded: made while the same thread's
                            // record was in progress (a signal handler)
    kEndAfterExit = 24,     // calls not recorded: made by a thread after the
                            // recorder's thread-exit work (a later key destructor)
    kEndNoMemory = 32,      // calls not recorded: no memory for a thread's buffer
    kEndStopped = 40,       // calls not recorded: made after the recording stopped
                            // (the size limit)
    kEndForks = 48,         // children forked without exec; their calls are not
                            // recorded
    kEndCandidateFp = 56,   // shadow calls after which the candidate had changed
                            // the floating-point control state (put back)
    kEndShadowSkipped = 64, // shadow calls not compared: the helper's queue
                            // was full, or the helper had ended
    kEndShadowState = 72,   // u32 what became of the shadow's helper (0 it
                            // finished, 1 it crashed of a signal, 2 it exited,
                            // 3 it hung and was ended, 4 it crashed of an
                            // exception), u32 the signal or exception code
    kEndPayload = 80,
};

// The entry points, numbered as a record's first byte stores them
// (tools/entry/vardimox_entries.h lists them).
enum Entry : uint8_t {
#define VXT_ENUM(id, ...) k##id,
    VARDIMOX_ENTRIES(VXT_ENUM)
#undef VXT_ENUM
        kEntries
};

// A record's second byte.
enum RecordFlag : uint8_t {
    kRefMask = 3,       // where PtRef points (RefMode)
    kOtherIsSelf = 4,   // a member's argument is the object itself
    kShadowDiffers = 8, // the candidate's outputs follow: they differ
};
enum RefMode : uint8_t {
    kRefNone = 0,     // PtRef null
    kRefSeparate = 1, // a record of its own, stored before and after
    kRefIsOut = 2,    // PtRef is PtOut (slot 0 of the line)
    kRefIsSlot1 = 3,  // PtRef is slot 1 of the line
};

enum ResultKind : uint8_t { kResNone, kResInt, kResDouble, kResPoint };

// What a record of each entry point stores, after its 8-byte head (entry,
// flags, the record length, i32 result for kResInt, else 0; the length is a
// u16 up to version 2, a u8 followed by the call's FpFlag bits from 3):
//   ints     the int arguments, 4 bytes each, padded to 8;
//   values   the by-value double arguments, in parameter order (a point
//            argument as x then y);
//   records  the doubles of the records the call may read or write before
//            the call: this object, then the argument object; or PtOut (one
//            point, two for the line's slots); PtRef's two follow when it is a
//            record of its own;
//   result   a double result, or a returned point (x, y);
//   after    the same records after the call (a constructor has no before).
// operator='s int result is 1 when it returned this object.
// A shadow difference appends the candidate's result int (8 bytes, padded),
// result doubles and after-records in the same layout.
struct Shape {
    uint8_t ints;
    uint8_t values;
    uint8_t before;
    uint8_t after;
    ResultKind result;
};

constexpr Shape kShapes[kEntries] = {
#define VXT_SHAPE(id, shown, dem, ita, m86, m64, ints, values, before, after, result, ...)         \
    {ints, values, before, after, kRes##result},
    VARDIMOX_ENTRIES(VXT_SHAPE)
#undef VXT_SHAPE
};

constexpr const char* kEntryNames[kEntries] = {
#define VXT_NAME(id, shown, ...) shown,
    VARDIMOX_ENTRIES(VXT_NAME)
#undef VXT_NAME
};

inline bool UsesRef(uint8_t entry) {
    return entry == kIntersectCircles || entry == kIntersectCircleLine;
}

// The doubles of the records before (and after) a call with these flags.
inline unsigned RecordDoubles(uint8_t entry, unsigned count, uint8_t flags) {
    if (UsesRef(entry) && (flags & kRefMask) == kRefSeparate) {
        return count + 2;
    }
    return count;
}

inline unsigned ResultDoubles(ResultKind r) {
    return r == kResDouble ? 1 : (r == kResPoint ? 2 : 0);
}

// The offsets of a record's parts, in bytes from its first byte.
struct Layout {
    unsigned ints;   // offset of the int arguments
    unsigned values; // of the by-value doubles
    unsigned before; // of the records before
    unsigned result; // of the result doubles
    unsigned after;  // of the records after
    unsigned shadow; // of the candidate's part (shadow differences only)
    unsigned size;   // the whole record
    unsigned nbefore, nafter, nresult;
};

inline Layout LayoutOf(uint8_t entry, uint8_t flags) {
    const Shape& s = kShapes[entry];
    Layout l;
    l.nbefore = RecordDoubles(entry, s.before, flags);
    l.nafter = RecordDoubles(entry, s.after, flags);
    l.nresult = ResultDoubles(s.result);
    l.ints = 8;
    l.values = l.ints + ((s.ints * 4u + 7u) & ~7u);
    l.before = l.values + 8u * s.values;
    l.result = l.before + 8u * l.nbefore;
    l.after = l.result + 8u * l.nresult;
    l.shadow = l.after + 8u * l.nafter;
    l.size = l.shadow;
    if (flags & kShadowDiffers) {
        l.size += 8u + 8u * (l.nresult + l.nafter);
    }
    return l;
}

// The largest record: the line with a reference of its own and a shadow part.
constexpr unsigned kMaxRecord = 8 + 8 * 7 + 8 * 6 + 8 * 6 + 8 + 8 * 6;
static_assert(kMaxRecord < 256, "a record's length must fit its byte");

// The floating-point control state of the calling thread on x86: the x87
// control word in the low 16 bits (precision and rounding of the x87 unit,
// which a C library's atan and cos may use), MXCSR's control bits (6 to 15:
// DAZ, the exception masks, rounding, FTZ) in the high 16; 0 where it is not
// recorded (other processors). Never the sticky status flags.
inline uint32_t PackFpEnv(uint16_t x87, uint32_t mxcsr) {
    return (static_cast<uint32_t>(mxcsr & vxfp::kMxcsrControl) << 16) | x87;
}

// The sticky floating-point exception flags one call raised, in the same
// bits on every processor and in every file that carries them: a trace's
// records, the outcomes vardimox-compare's workers hand back. Each is the
// flag IEEE 754 names; kFpDenormal is x86's denormal-operand flag, which
// other processors do not have.
enum FpFlag : uint8_t {
    kFpInvalid = 1,
    kFpDivByZero = 2,
    kFpOverflow = 4,
    kFpUnderflow = 8,
    kFpInexact = 16,
    kFpDenormal = 32,
};
// The flags a host can trap on with the library's results unchanged; the
// others differ where the library skips an operation that cannot change a
// result.
constexpr uint8_t kFpTrapFlags = kFpInvalid | kFpDivByZero | kFpOverflow;
constexpr uint8_t kFpAll = 63;

// FpFlag from MXCSR's sticky bits (0 IE, 1 DE, 2 ZE, 3 OE, 4 UE, 5 PE), or
// from the x87 status word's, which are the same; and back.
constexpr uint8_t FpFlagsOfMxcsr(uint32_t mxcsr) {
    return static_cast<uint8_t>((mxcsr & 1u) | ((mxcsr >> 1) & 0x1eu) | ((mxcsr & 2u) << 4));
}
constexpr uint32_t MxcsrOfFpFlags(uint8_t f) {
    return (f & 1u) | ((f & 0x1eu) << 1) | ((f & 0x20u) >> 4);
}
constexpr bool FpFlagsRoundTrip() {
    for (unsigned f = 0; f <= kFpAll; ++f) {
        if (FpFlagsOfMxcsr(MxcsrOfFpFlags(static_cast<uint8_t>(f))) != f) {
            return false;
        }
    }
    return true;
}
static_assert(FpFlagsRoundTrip() && MxcsrOfFpFlags(kFpDenormal) == 2u,
              "every FpFlag is one x86 flag bit, and back");

// Little-endian stores and loads, byte by byte: the same bytes on every host.
inline void Put32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
inline void Put64(unsigned char* p, uint64_t v) {
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const unsigned char* p) {
    return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
inline uint16_t Get16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// CRC-32C (Castagnoli, reflected polynomial 0x82f63b78), as the SSE4.2
// crc32 instruction computes it; this is the portable form, byte by byte
// through a table made once.
struct Crc32cTable {
    uint32_t t[256];
};

inline void MakeCrc32cTable(Crc32cTable* table) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? (c >> 1) ^ 0x82f63b78u : c >> 1;
        }
        table->t[i] = c;
    }
}

// Continues a CRC: start with crc 0.
inline uint32_t Crc32cPortable(const Crc32cTable& table, uint32_t crc, const unsigned char* p,
                               size_t n) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc = table.t[(crc ^ p[i]) & 0xffu] ^ (crc >> 8);
    }
    return ~crc;
}

} // namespace vxtrace

#endif
