// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The trace's header (trace_header.h, the layout in trace_format.h).
#include "trace_header.h"

#include "machine.h"
#include "writer.h"

namespace vxrec {

namespace {

void Platform(char out[16]) {
    Copy(out, 16, vxtrace::kOwnPlatform);
}

void Arch(char out[16]) {
    Copy(out, 16, vxtrace::kOwnArch);
}

// A string field of the header: u16 length, the bytes, at most `max`.
size_t PutString(unsigned char* at, const char* s, size_t max) {
    size_t n = Len(s);
    // A longer string is cut to its first `max` bytes, so the stored length matches the bytes that
    // follow.
    if (n > max) {
        n = max;
    }
    Put16(at, static_cast<uint16_t>(n));
    VXR_COPY(at + 2, s, n);
    // The length prefix counts too: a 5-byte name gives 7, an empty one 2.
    return 2 + n;
}

} // namespace

void WriteHeader() {
    static unsigned char h[kHeaderMax];
    for (size_t i = 0; i < sizeof h; ++i) {
        h[i] = 0;
    }
    for (int i = 0; i < 8; ++i) {
        h[kHdrMagic + i] = kFileMagic[i];
    }
    Put32(h + kHdrVersion, kFormatVersion);
    Put32(h + kHdrFlags, (g_shadow ? kFlagShadow : 0) | (VXR_FP_STATE ? kFlagFpFlags : 0));
    Put32(h + kHdrPointer, static_cast<uint32_t>(sizeof(void*)));
    Put64(h + kHdrStartTime, MicrosSinceEpoch());
    uint64_t size = 0;
    unsigned char sha[32] = {};
    HashFile(g_settings.target, &size, sha);
    Put64(h + kHdrTargetSize, size);
    for (int i = 0; i < 32; ++i) {
        h[kHdrTargetSha + i] = sha[i];
    }
    Copy(reinterpret_cast<char*>(h + kHdrRecorder), 16, VARDIMOX_RECORDER_VERSION);
    Platform(reinterpret_cast<char*>(h + kHdrPlatform));
    Arch(reinterpret_cast<char*>(h + kHdrArch));
    // From here the fields vary in length, so `at` runs along and each field starts where the last
    // one ended.
    size_t at = kHeaderFixed;
    // Without a shadow the second name is still written, as a zero length, so the fields after it
    // keep their order.
    const char* names[2] = {BaseName(g_settings.target),
                            g_shadow ? BaseName(g_settings.candidate) : ""};
    for (const char* name : names) {
        at += PutString(h + at, name, kNameMax);
    }
    // The machine and the C runtime the target's atan and cos come from:
    // what a replay elsewhere compares with its own.
    Put32(h + at, CpuFeatures());
    at += 4;
    static char text[kPathMax];
    if (!GetEnv("GLIBC_TUNABLES", text, sizeof text)) {
        text[0] = '\0';
    }
    at += PutString(h + at, text, kTunablesMax);
    static char runtime[kPathMax];
    char version[kVersionMax + 1];
    uint64_t runtime_size = 0;
    unsigned char runtime_sha[32] = {};
    // When this fails nothing is hashed, and the size and hash go out as zeros.
    if (MathRuntime(g_target_handle, runtime, sizeof runtime, version, sizeof version)) {
        HashFile(runtime, &runtime_size, runtime_sha);
    }
    at += PutString(h + at, runtime, kRuntimePathMax);
    at += PutString(h + at, version, kVersionMax);
    Put64(h + at, runtime_size);
    at += 8;
    for (int i = 0; i < 32; ++i) {
        h[at + i] = runtime_sha[i];
    }
    at += 32;
    // The total includes the checksum's own 4 bytes and must be stored first, since the checksum
    // covers it: with `at` at 300 it says 304, and the CRC of bytes 0 to 299 goes at 300.
    Put32(h + kHdrBytes, static_cast<uint32_t>(at + 4));
    Put32(h + at, Crc(0, h, at));
    at += 4;
    char err[256];
    if (!WriteAll(g_file, h, at, err, sizeof err)) {
        // StopLocked expects the write lock to be held; it also guards the static message buffer.
        Lock(&g_write_lock);
        static char why[kPathMax + 300];
        Copy(why, sizeof why, "cannot write the trace ");
        Cat(why, sizeof why, g_settings.trace);
        Cat(why, sizeof why, ": ");
        Cat(why, sizeof why, err);
        StopLocked(kStopWrite, why);
        Unlock(&g_write_lock);
    }
    // WriteBlock adds to this and checks it against g_limit, so the header counts towards the size
    // limit. After a failed write the value no longer matters there, as g_stopped keeps blocks
    // out.
    g_written = at;
}

} // namespace vxrec
