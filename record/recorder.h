// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the parts of the recording library share: the target's and the
// candidate's entry points, the settings the recording runs with, the
// recording's state, the checksum and the floating-point environment.
//
// What a host sees is exactly what the target gave: the host's own records
// are passed to the target as they are (the recorder writes none of them),
// and the result is the target's. The recorder reads only what the library
// may read: the object and the argument object of a member, PtOut and the
// line's two slots (which must be writable, so readable), and PtRef when it is
// not null. A constructor's object is not read before the call.
#ifndef VARDIMOX_RECORD_RECORDER_H
#define VARDIMOX_RECORD_RECORDER_H

#include <Vardimox.h>

#include "crc32c.h"
#include "no_runtime.h"
#include "platform.h"
#include "settings.h"
#include "trace_format.h"
#include "vardimox_fp_raw.h"

// The recorder passes the host's doubles on bit for bit: it is built with
// SSE2 doubles, as the library is (record/CMakeLists.txt), and refuses to be
// built with doubles on the x87 unit (vardimox_arch.h says why).
#if VXA_WIDE_DOUBLES
#error "the recording library must be built with SSE2 doubles (/arch:SSE2, or -msse2 -mfpmath=sse)"
#endif

namespace vxrec {

using namespace vxtrace;

typedef CFloatPoint P;

// The target's entry points, typed as a host calls them
// (tools/entry/vardimox_entries.h).
struct Fns {
#define VXR_FIELD(id, field, ret, conv, params) ret(conv* field) params;
    VARDIMOX_ENTRY_TYPES(VXR_FIELD)
#undef VXR_FIELD
};

extern Fns g_target;
extern void* g_target_handle;
extern Fns g_cand;
extern Settings g_settings;
extern bool g_shadow;
// Set once the trace is open and its header written.
extern bool g_recording;
extern volatile long g_ready;
extern volatile long g_diffs[kEntries];
// Shadow calls after which the candidate had changed the floating-point
// control state (put back before the host goes on).
extern volatile long g_cand_fp_changed;
extern Crc32c g_crc;

inline uint32_t Crc(uint32_t crc, const unsigned char* p, size_t n) {
    return Crc32cUpdate(g_crc, crc, p, n);
}

// The floating-point state of the calling thread on x86 (GCC, clang and
// clang-cl): MXCSR and the x87 control word, read and written as they are
// (vardimox_fp_raw.h). Elsewhere nothing is read or set, and the trace
// records neither the environment nor the flags.
#if VXFP_MXCSR && VXFP_X87
#define VXR_FP_STATE 1
inline uint32_t ReadCsr() {
    return vxfp::ReadMxcsr();
}
inline void WriteCsr(uint32_t csr) {
    vxfp::WriteMxcsr(csr);
}
inline uint16_t ReadCw() {
    return vxfp::ReadX87Control();
}
inline void WriteCw(uint16_t cw) {
    vxfp::WriteX87Control(cw);
}
#else
#define VXR_FP_STATE 0
inline uint32_t ReadCsr() {
    return 0;
}
inline void WriteCsr(uint32_t) {}
inline uint16_t ReadCw() {
    return 0;
}
inline void WriteCw(uint16_t) {}
#endif
// MXCSR's sticky exception flags.
constexpr uint32_t kCsrSticky = vxfp::kX86Flags;

// Loads a build of the library and binds its entry points, or ends the
// host with a message.
void* LoadInto(const char* path, Fns* fns, const char* role);
// Opens the trace named by g_settings.trace as a new file (g_file, -1 with
// one message when it cannot be).
void OpenTrace();
// The name of the shadow's trace beside `trace`: NAME-shadow.trace.
void ShadowTraceName(const char* trace, char* out, size_t size);
struct ShadowResult;
// Writes the end record (under the write lock), with the shadow's outcome
// when a helper ran.
void WriteEnd(uint64_t reentered, const ShadowResult* shadow);

// Sets the recording up on the first call (or at load): loads the target,
// opens the trace.
void InitOnce();

inline void Ready() {
    if (!Load(&g_ready)) {
        CallOnce(InitOnce);
    }
}

} // namespace vxrec

#endif
