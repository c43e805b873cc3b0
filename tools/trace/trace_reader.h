// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Reading a trace written by the recording library: its header, then its
// records one at a time, each block checked by its CRC-32C, its length and
// its record count before any of its records is handed out. A trace of
// format version 3 ends with an end record; one without it (a host killed,
// or a trace still being written) reads as incomplete, and a torn last
// block ends it without an error. A damaged block or length field, a count
// that does not fit its block, a record of a kind the header does not
// announce, a file that is not a regular file, a foreign file and a newer
// format are errors.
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
    // From format version 3 (on processors where the recorder reads them):
    // each record holds the sticky exception flags its call raised.
    bool has_fp_flags = false;
};

// What the end record of a version 3 trace says.
struct End {
    uint64_t blocks = 0, records = 0;
    // Calls not recorded, by reason: in a signal handler while the same
    // thread's record was in progress; after the thread's exit work; no
    // memory for a buffer; after the recording stopped (the size limit).
    uint64_t reentered = 0, after_exit = 0, no_memory = 0, stopped = 0;
    // Children forked without exec, whose calls are not recorded.
    uint64_t forks = 0;
    // Shadow calls after which the candidate had changed the floating-point
    // control state (the recorder put it back for the host).
    uint64_t candidate_fp = 0;
    // A shadow run in a helper process: the calls not compared (its queue
    // full, or the helper ended), and what became of it (ShadowState of the
    // recorder: 0 finished, 1 crashed with signal `shadow_detail`, 2 ended
    // its process, 3 hung and was ended).
    uint64_t shadow_skipped = 0;
    uint32_t shadow_state = 0, shadow_detail = 0;
    uint64_t not_recorded() const { return reentered + after_exit + no_memory + stopped; }
};

// One recorded call, decoded. Doubles are kept as their bit patterns.
struct Record {
    uint64_t index = 0; // the record's number in the trace, from 0
    uint32_t thread = 0;
    uint32_t env = 0; // the floating-point environment of the call (PackFpEnv)
    uint8_t entry = 0;
    uint8_t flags = 0;
    // The sticky exception flags the call raised (FpFlag), when the header
    // has_fp_flags; else 0.
    uint8_t fp_flags = 0;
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
    // Version 3 on: whether the end record was read (at the end of the
    // trace), and what it says.
    bool ended() const { return ended_; }
    const End& end() const { return end_; }
    // After the last record: "" for a trace read to its end mark (or a
    // version 1 or 2 trace read whole), else what is missing: "incomplete
    // (no end record): N blocks read", or the torn tail of an older trace.
    std::string Ending() const;

  private:
    bool NextBlock();
    bool ReadEnd(const unsigned char* head, uint32_t length);
    bool BlockFollows(uint64_t from);

    std::FILE* file_ = nullptr;
    std::string path_;
    Header header_;
    std::string error_, torn_;
    bool in_block_ = false, ended_ = false;
    End end_;
    uint64_t records_read_ = 0;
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
