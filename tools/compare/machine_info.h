// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Whose atan and cos a side of a comparison calls, and on which machine: a
// recording's (its trace header) or a library's in its worker. Two sides
// that differ here may rightly differ in the crossings that go through atan
// and cos (the C runtime's share); on one runtime and CPU they may not.
#ifndef VARDIMOX_TOOLS_COMPARE_MACHINE_INFO_H
#define VARDIMOX_TOOLS_COMPARE_MACHINE_INFO_H

#include "trace_reader.h"

#include <cstdint>
#include <string>

namespace vxcompare {

struct Shared;

struct MachineInfo {
    std::string platform, arch;
    bool known = false; // the rest was recorded (false: a version 1 trace)
    uint32_t cpu = 0;
    std::string tunables, runtime_path, runtime_version;
    bool has_sha = false;
    unsigned char sha[32] = {};
};

// This process's platform and architecture.
std::string OwnPlatform();
std::string OwnArch();

// What a worker reported once its library had loaded; with `hash` the
// runtime's file is hashed here.
MachineInfo MachineOf(const Shared& sh, bool hash);
MachineInfo MachineOfHeader(const vxtrace::Header& h);

// Empty when the two sides' atan and cos are the same runtime on the same
// CPU features (or nothing says otherwise); else why not, in words naming
// the sides `an` and `bn`.
std::string RuntimeDiffers(const MachineInfo& a, const MachineInfo& b, const std::string& an,
                           const std::string& bn);

} // namespace vxcompare

#endif
