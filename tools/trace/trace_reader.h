// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Reading a trace written by the recording library: its header, then its
// records one at a time, each block checked by its CRC-32C before any of its
// records is handed out. A torn last block (a host killed while writing it)
// ends the trace without an error and is reported; a damaged block with
// complete blocks after it, a foreign file, and a newer format are errors.
#ifndef VARDIMOX_TOOLS_TRACE_READER_H
#define VARDIMOX_TOOLS_TRACE_READER_H

#include "crc32c.h"
#include "trace_format.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vxtrace {

struct Header {
    uint32_t version = 0;
    uint32_t flags = 0;
    uint32_t pointer_bytes = 0;
    uint64_t start_us = 0;
    uint64_t target_size = 0;
    unsigned char target_sha[32] = {};
    std::string recorder, platform, arch, target_name, candidate_name;
    uint32_t bytes = 0;
    // From format version 2 (empty or 0 in a version 1 trace): the CPU
    // features (machine.h), GLIBC_TUNABLES of the recording process, and the
    // C runtime the target's atan and cos came from.
    bool has_machine = false;
    uint32_t cpu = 0;
    std::string tunables, runtime_path, runtime_version;
    uint64_t runtime_size = 0;
    unsigned char runtime_sha[32] = {};
    // Whether the records carry the exception flags each call raised
    // (Record::fp_flags).
    bool has_fp_flags = false;
};

// One recorded call, decoded. Doubles are kept as their bit patterns.
struct Record {
    uint64_t index = 0; // the record's number in the trace, from 0
    uint32_t thread = 0;
    uint32_t env = 0;     // the floating-point environment of the call (PackFpEnv)
    uint8_t fp_flags = 0; // the target's sticky flags of the call (vxtrace::FpFlag bits)
    uint8_t entry = 0;
    uint8_t flags = 0;
    Layout layout{};
    int32_t ints[3] = {};
    uint64_t values[7] = {};
    uint64_t before[6] = {};
    // What the target gave (out) and, for a shadow difference, the
    // candidate (shadow).
    struct Out {
        int32_t ret = 0;
        uint64_t res[2] = {};
        uint64_t after[6] = {};
    } out, shadow;
    bool shadow_differs() const { return (flags & kShadowDiffers) != 0; }
    uint8_t ref() const { return flags & kRefMask; }
};

class Reader {
  public:
    ~Reader();
    // Opens the trace and reads its header; false with error() set.
    bool Open(const std::string& path);
    // The next record; false at the end of the trace or on an error (then
    // error() is set).
    bool Next(Record* r);

    const Header& header() const { return header_; }
    const std::string& error() const { return error_; }
    // Non-empty when the trace ends in a torn block.
    const std::string& torn() const { return torn_; }
    uint64_t blocks() const { return blocks_; }

  private:
    bool NextBlock();

    std::FILE* file_ = nullptr;
    std::string path_;
    Header header_;
    std::string error_, torn_;
    std::vector<unsigned char> block_;
    size_t at_ = 0;
    uint32_t block_records_ = 0, block_thread_ = 0, block_env_ = 0, seen_in_block_ = 0;
    uint64_t offset_ = 0, size_ = 0, blocks_ = 0, next_index_ = 0;
    Crc32c crc_;
};

std::string HexBits(uint64_t u);
std::string DecimalBits(uint64_t u);
std::string Sha256Hex(const unsigned char sha[32]);

} // namespace vxtrace

#endif
