// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "trace_reader.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace vxtrace {

namespace {
// Reads a trace file block by block and yields its records one at a time, checking lengths, CRCs,
// counts and flags before a record is handed out. Open checks the header and leaves the file at
// the first block; Next decodes from the block in memory and calls NextBlock when that is used up,
// which passes an end record to ReadEnd. Next returns false for three outcomes, kept apart by
// error_ (damage), torn_ (a tail cut short) and ended_ (a matching end record). Blocks are read in
// sequence without seeking, so offset_ has to stay in step with the file position.
std::string Field(const unsigned char* p, size_t n) {
    size_t len = 0;
    // A text that fills its field has no terminating zero, so the search must also stop at n.
    while (len < n && p[len] != 0) {
        ++len;
    }
    return std::string(reinterpret_cast<const char*>(p), len);
}
} // namespace

Reader::~Reader() {
    // Also closes the file after an Open that failed on the header, since those paths return with
    // it still open.
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool Reader::Open(const std::string& path) {
    path_ = path;
    // Must come before the first Crc32cUpdate, which the header check below already needs.
    MakeCrc32c(&crc_, true);
    // A regular file only: a FIFO or a device would block the reader or
    // never end. On POSIX the file is opened without blocking and checked
    // by its descriptor, so that the check is of the file read.
#if defined(_WIN32)
    struct _stat64 st;
    // A path that cannot be examined falls through to fopen, whose failure then gives the message.
    if (_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) {
        error_ = "'" + path + "' is not a regular file";
        return false;
    }
    file_ = std::fopen(path.c_str(), "rb");
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            error_ = "'" + path + "' is not a regular file";
            return false;
        }
        // On success the stream owns the descriptor and fclose closes both; on failure it is still
        // ours to close.
        file_ = fdopen(fd, "rb");
        if (file_ == nullptr) {
            ::close(fd);
        }
    }
#endif
    if (file_ == nullptr) {
        error_ = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fseek(file_, 0, SEEK_END);
    // Taken once: the later bounds checks and the test for the end of the trace compare against
    // this size.
    size_ = static_cast<uint64_t>(std::ftell(file_));
    std::fseek(file_, 0, SEEK_SET);
    unsigned char fixed[kHeaderFixed];
    // Sixteen bytes hold the magic, the version and the header's length, which is needed before
    // the rest can be read.
    if (size_ < 16 || std::fread(fixed, 1, 16, file_) != 16 ||
        std::memcmp(fixed, kFileMagic, sizeof kFileMagic) != 0) {
        error_ = "'" + path + "' is not a Vardimox trace (no VXTRACE header)";
        return false;
    }
    header_.version = Get32(fixed + kHdrVersion);
    header_.bytes = Get32(fixed + kHdrBytes);
    // Tested before the length and the CRC, so that a newer trace is reported as newer and not as
    // damaged.
    if (header_.version > kFormatVersion) {
        error_ = "'" + path + "' is a trace of format version " + std::to_string(header_.version) +
                 ", newer than this reader's (" + std::to_string(kFormatVersion) +
                 "): read it with the tools of the recorder that wrote it, or newer";
        return false;
    }
    // The 8 bytes beyond the fixed part are the least a header needs: two 2-byte name lengths and
    // the 4-byte CRC. The cap of 4096 bounds the allocation below, made before the CRC has vouched
    // for the length.
    if (header_.version == 0 || header_.bytes < kHeaderFixed + 8 || header_.bytes > 4096 ||
        header_.bytes > size_) {
        error_ = "'" + path + "' has a damaged trace header";
        return false;
    }
    std::vector<unsigned char> h(header_.bytes);
    // These 16 bytes are already consumed from the file but are covered by the CRC, so they go
    // back in front.
    std::memcpy(h.data(), fixed, 16);
    // The CRC is the last 4 bytes and covers all before it: in a 300-byte header it covers bytes 0
    // to 295 and is stored at 296.
    if (std::fread(h.data() + 16, 1, header_.bytes - 16, file_) != header_.bytes - 16 ||
        Crc32cUpdate(crc_, 0, h.data(), header_.bytes - 4) != Get32(&h[header_.bytes - 4])) {
        error_ = "'" + path + "' has a damaged trace header (its CRC does not match)";
        return false;
    }
    header_.flags = Get32(&h[kHdrFlags]);
    header_.pointer_bytes = Get32(&h[kHdrPointer]);
    header_.start_us = Get64(&h[kHdrStartTime]);
    header_.target_size = Get64(&h[kHdrTargetSize]);
    std::memcpy(header_.target_sha, &h[kHdrTargetSha], 32);
    header_.recorder = Field(&h[kHdrRecorder], 16);
    header_.platform = Field(&h[kHdrPlatform], 16);
    header_.arch = Field(&h[kHdrArch], 16);
    size_t at = kHeaderFixed;
    std::string* names[2] = {&header_.target_name, &header_.candidate_name};
    for (std::string* name : names) {
        // Each name is a 2-byte length and then its bytes, so a 5-byte name moves the position by
        // 7. The length has to be in bounds before it is read, the text before it is copied, and
        // neither may reach into the CRC.
        if (at + 2 > header_.bytes - 4) {
            error_ = "'" + path + "' has a damaged trace header";
            return false;
        }
        const size_t n = Get16(&h[at]);
        if (at + 2 + n > header_.bytes - 4) {
            error_ = "'" + path + "' has a damaged trace header";
            return false;
        }
        *name = std::string(reinterpret_cast<const char*>(&h[at + 2]), n);
        at += 2 + n;
    }
    if (header_.version >= 2) {
        const size_t end = header_.bytes - 4;
        auto damaged = [&] {
            error_ = "'" + path + "' has a damaged trace header (the machine's part)";
            return false;
        };
        if (at + 4 > end) {
            return damaged();
        }
        header_.cpu = Get32(&h[at]);
        at += 4;
        std::string* texts[3] = {&header_.tunables, &header_.runtime_path,
                                 &header_.runtime_version};
        for (std::string* text : texts) {
            // The order matters: the first test makes sure the length can be read before the
            // second one reads it.
            if (at + 2 > end || at + 2 + Get16(&h[at]) > end) {
                return damaged();
            }
            const size_t n = Get16(&h[at]);
            *text = std::string(reinterpret_cast<const char*>(&h[at + 2]), n);
            at += 2 + n;
        }
        // 8 bytes of size and 32 of digest.
        if (at + 40 > end) {
            return damaged();
        }
        header_.runtime_size = Get64(&h[at]);
        std::memcpy(header_.runtime_sha, &h[at + 8], 32);
        header_.has_machine = true;
    }
    // The flag counts only from version 3 on, where a record has a byte for these flags.
    header_.has_fp_flags = header_.version >= 3 && (header_.flags & kFlagFpFlags) != 0;
    // The reads above consumed exactly the header, so the file position is here too.
    offset_ = header_.bytes;
    return true;
}

// Whether a block (or the end record) with a matching CRC starts anywhere
// at or after `from`: then a length field that runs past the end of the
// file is damage, not a torn tail.
bool Reader::BlockFollows(uint64_t from) {
    // Scanning in pieces keeps memory small however large the rest of the file is.
    std::vector<unsigned char> chunk(1u << 16);
    std::vector<unsigned char> payload;
    for (uint64_t base = from; base + kBlockHeader <= size_;) {
        std::fseek(file_, static_cast<long>(base), SEEK_SET);
        const size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
        // Also keeps the loop moving: with n at 3 the step below would be 0.
        if (n < 4) {
            break;
        }
        for (size_t i = 0; i + 4 <= n; ++i) {
            const uint32_t magic = Get32(&chunk[i]);
            // These bytes can occur by chance inside a payload, so a match is only a candidate
            // until its CRC agrees.
            if (magic != kBlockMagic && magic != kEndMagic) {
                continue;
            }
            const uint64_t at = base + i;
            unsigned char head[kBlockHeader];
            // Moves the file away from the chunk, which is harmless here because the next chunk
            // seeks for itself.
            std::fseek(file_, static_cast<long>(at), SEEK_SET);
            if (std::fread(head, 1, kBlockHeader, file_) != kBlockHeader) {
                continue;
            }
            const uint32_t length = Get32(head + 4);
            // Bounds the length before the buffer is sized by it, as it may be chance data.
            if (length > kMaxBlockPayload || at + kBlockHeader + length > size_) {
                continue;
            }
            payload.resize(length);
            if (std::fread(payload.data(), 1, length, file_) == length &&
                Crc32cUpdate(crc_, Crc32cUpdate(crc_, 0, head, 20), payload.data(), length) ==
                    Get32(head + 20)) {
                return true;
            }
        }
        // Steps back 3 bytes so that a magic lying across two chunks is found. A full chunk of
        // 65536 bytes tests starts 0 to 65532, and the next one begins at 65533.
        base += n - 3;
    }
    return false;
}

// Returns false even when the record is good, because no block follows it; success is told by
// ended_ alone.
bool Reader::ReadEnd(const unsigned char* head, uint32_t length) {
    if (length != kEndPayload) {
        error_ = "'" + path_ + "': the end record at offset " + std::to_string(offset_) +
                 " has a damaged length (damaged trace)";
        return false;
    }
    unsigned char p[kEndPayload];
    if (std::fread(p, 1, kEndPayload, file_) != kEndPayload) {
        error_ = "cannot read '" + path_ + "'";
        return false;
    }
    if (Crc32cUpdate(crc_, Crc32cUpdate(crc_, 0, head, 20), p, kEndPayload) != Get32(head + 20)) {
        error_ = "'" + path_ + "': the end record at offset " + std::to_string(offset_) +
                 " does not match its CRC (damaged trace)";
        return false;
    }
    end_.blocks = Get64(p + kEndBlocks);
    end_.records = Get64(p + kEndRecords);
    end_.reentered = Get64(p + kEndReentered);
    end_.after_exit = Get64(p + kEndAfterExit);
    end_.no_memory = Get64(p + kEndNoMemory);
    end_.stopped = Get64(p + kEndStopped);
    end_.forks = Get64(p + kEndForks);
    end_.candidate_fp = Get64(p + kEndCandidateFp);
    end_.shadow_skipped = Get64(p + kEndShadowSkipped);
    end_.shadow_state = Get32(p + kEndShadowState);
    end_.shadow_detail = Get32(p + kEndShadowState + 4);
    offset_ += kBlockHeader + kEndPayload;
    // The end record has to be the last thing in the file.
    if (offset_ != size_) {
        error_ = "'" + path_ + "': " + std::to_string(size_ - offset_) +
                 " bytes after the end record (damaged trace)";
        return false;
    }
    // Each block's CRC vouches only for that block, so a whole block lost from the middle shows up
    // only in these totals. They can be compared now because Next has used up the earlier blocks
    // before it asks for another.
    if (end_.blocks != blocks_ || end_.records != records_read_) {
        error_ = "'" + path_ + "': the end record counts " + std::to_string(end_.blocks) +
                 " blocks and " + std::to_string(end_.records) + " records, the trace holds " +
                 std::to_string(blocks_) + " and " + std::to_string(records_read_) +
                 " (damaged trace)";
        return false;
    }
    ended_ = true;
    return false;
}

bool Reader::NextBlock() {
    // Stopping exactly at a block boundary sets neither error_ nor torn_; from version 3 on,
    // Ending() still reports the missing end record.
    if (offset_ == size_ || ended_) {
        return false;
    }
    const uint64_t left = size_ - offset_;
    unsigned char head[kBlockHeader];
    if (left < kBlockHeader) {
        torn_ = "the last block is torn: " + std::to_string(left) +
                " bytes of a block header at offset " + std::to_string(offset_);
        return false;
    }
    if (std::fread(head, 1, kBlockHeader, file_) != kBlockHeader) {
        error_ = "cannot read '" + path_ + "'";
        return false;
    }
    const uint32_t magic = Get32(head);
    const uint32_t length = Get32(head + 4);
    // In an older trace this magic has no meaning and falls through to the damage message.
    if (magic == kEndMagic && header_.version >= 3) {
        return ReadEnd(head, length);
    }
    if (magic != kBlockMagic) {
        error_ = "'" + path_ + "': no valid block at offset " + std::to_string(offset_) +
                 " (damaged trace)";
        return false;
    }
    if (length > kMaxBlockPayload || left < kBlockHeader + static_cast<uint64_t>(length)) {
        // Past the end of the file: a torn last block, unless a whole block
        // follows, which a torn write cannot leave: then the length is
        // damaged.
        if (BlockFollows(offset_ + 4)) {
            error_ = "'" + path_ + "': the block at offset " + std::to_string(offset_) +
                     " has a damaged length field (" + std::to_string(length) +
                     " bytes; whole blocks follow it) (damaged trace)";
            return false;
        }
        // A length over the limit is damage even with no whole block after it, so this is not
        // reported as a torn tail.
        if (length > kMaxBlockPayload) {
            error_ = "'" + path_ + "': no valid block at offset " + std::to_string(offset_) +
                     " (damaged trace)";
            return false;
        }
        torn_ = "the last block is torn: " + std::to_string(left) + " of its " +
                std::to_string(kBlockHeader + length) + " bytes at offset " +
                std::to_string(offset_);
        return false;
    }
    block_.resize(length);
    if (std::fread(block_.data(), 1, length, file_) != length) {
        error_ = "cannot read '" + path_ + "'";
        return false;
    }
    const uint32_t crc = Crc32cUpdate(crc_, Crc32cUpdate(crc_, 0, head, 20), block_.data(), length);
    // Decides how a CRC mismatch is read: in the file's last block it is a write cut short, which
    // leaves the earlier records usable, while before other data it is damage.
    const bool last = offset_ + kBlockHeader + length == size_;
    if (crc != Get32(head + 20)) {
        if (last) {
            torn_ = "the last block (offset " + std::to_string(offset_) +
                    ") does not match its CRC: torn while it was written";
        } else {
            error_ = "'" + path_ + "': the block at offset " + std::to_string(offset_) +
                     " does not match its CRC (damaged trace)";
        }
        return false;
    }
    block_thread_ = Get32(head + 8);
    block_records_ = Get32(head + 12);
    block_env_ = Get32(head + 16);
    // A count its payload cannot hold (an empty block included) is damage.
    static const unsigned kMinRecord = [] {
        // The smallest record over the entry points, with no flags set; worked out once, on the
        // first block.
        unsigned m = kMaxRecord;
        for (uint8_t e = 0; e < kEntries; ++e) {
            m = LayoutOf(e, 0).size < m ? LayoutOf(e, 0).size : m;
        }
        return m;
    }();
    // Dividing avoids a product that could overflow. If the smallest record took 24 bytes, a
    // payload of 100 could claim at most 4. An empty payload allows 0, and 0 is refused as well,
    // so a block that passes holds at least one record.
    if (block_records_ == 0 || block_records_ > length / kMinRecord) {
        error_ = "'" + path_ + "': the block at offset " + std::to_string(offset_) + " claims " +
                 std::to_string(block_records_) + " records in " + std::to_string(length) +
                 " bytes (damaged trace)";
        return false;
    }
    // Moved only after the checks have passed, so the messages above name the start of the bad
    // block.
    offset_ += kBlockHeader + length;
    seen_in_block_ = 0;
    at_ = 0;
    in_block_ = true;
    ++blocks_;
    return true;
}

bool Reader::Next(Record* r) {
    // Loads the first block as well as each later one, since in_block_ is set only by NextBlock.
    while (!in_block_ || at_ >= block_.size()) {
        // The payload ran out before the promised count; the opposite case, bytes left after the
        // count is reached, is caught below.
        if (in_block_ && seen_in_block_ != block_records_) {
            error_ = "'" + path_ + "': a block holds " + std::to_string(seen_in_block_) +
                     " records, its header says " + std::to_string(block_records_);
            return false;
        }
        in_block_ = false;
        block_.clear();
        at_ = 0;
        if (!NextBlock()) {
            return false;
        }
    }
    const unsigned char* p = block_.data() + at_;
    const size_t left = block_.size() - at_;
    auto damaged = [&](const char* what) {
        error_ =
            "'" + path_ + "': record " + std::to_string(next_index_) + " is damaged (" + what + ")";
        return false;
    };
    // The fixed start of a record: entry, flags, two bytes of length and exception flags, and the
    // 4-byte integer result.
    if (left < 8) {
        return damaged("cut short");
    }
    if (seen_in_block_ == block_records_) {
        return damaged("more records than its block's count");
    }
    r->entry = p[0];
    r->flags = p[1];
    // Has to precede UsesRef, LayoutOf and kShapes, which take the entry number.
    if (r->entry >= kEntries) {
        return damaged("unknown entry point");
    }
    // Refuses bits outside the known ones, a reference kind on an entry that takes no reference,
    // and slot 1 for kIntersectCircles.
    if ((r->flags & ~(kRefMask | kOtherIsSelf | kShadowDiffers)) != 0 ||
        (!UsesRef(r->entry) && (r->flags & kRefMask) != 0) ||
        (r->entry == kIntersectCircles && (r->flags & kRefMask) == kRefIsSlot1)) {
        return damaged("unknown flags");
    }
    if ((r->flags & kShadowDiffers) != 0 && (header_.flags & kFlagShadow) == 0) {
        return damaged("a shadow difference in a trace whose header announces no shadow run");
    }
    // The layout depends on the flags as well as the entry, so both are checked before it is asked
    // for.
    const Layout l = LayoutOf(r->entry, r->flags);
    // Up to version 2 the length is a u16; from 3 a u8, then the call's
    // exception flags.
    const unsigned length = header_.version >= 3 ? p[2] : Get16(p + 2);
    r->fp_flags = header_.version >= 3 ? p[3] : 0;
    // The stored length must equal the computed one and fit in what is left of the block; the
    // field reads below rely on this and check no bounds themselves.
    if (length != l.size || l.size > left) {
        return damaged("wrong length");
    }
    if ((r->fp_flags & ~kFpAll) != 0 || (r->fp_flags != 0 && !header_.has_fp_flags)) {
        return damaged("unknown exception flags");
    }
    r->layout = l;
    // Advanced only for a record that passed, so a damage message gives the index the bad record
    // would have had.
    r->index = next_index_++;
    r->thread = block_thread_;
    r->env = block_env_;
    const Shape& s = kShapes[r->entry];
    // Fills only the slots this entry uses; the rest of the caller's record keeps what it held, so
    // readers must stay within the shape's and layout's counts.
    for (unsigned i = 0; i < s.ints; ++i) {
        r->ints[i] = static_cast<int32_t>(Get32(p + l.ints + 4 * i));
    }
    for (unsigned i = 0; i < s.values; ++i) {
        r->values[i] = Get64(p + l.values + 8 * i);
    }
    for (unsigned i = 0; i < l.nbefore; ++i) {
        r->before[i] = Get64(p + l.before + 8 * i);
    }
    // Cleared first, so that a reused record shows no outputs of the call before.
    r->out = Record::Out();
    r->out.ret = static_cast<int32_t>(Get32(p + 4));
    for (unsigned i = 0; i < l.nresult; ++i) {
        r->out.res[i] = Get64(p + l.result + 8 * i);
    }
    for (unsigned i = 0; i < l.nafter; ++i) {
        r->out.after[i] = Get64(p + l.after + 8 * i);
    }
    r->shadow = Record::Out();
    // The shadow's outputs are stored only when they differ; otherwise r->shadow stays at its
    // defaults and must not be read as a result.
    if (r->shadow_differs()) {
        r->shadow.ret = static_cast<int32_t>(Get32(p + l.shadow));
        for (unsigned i = 0; i < l.nresult; ++i) {
            r->shadow.res[i] = Get64(p + l.shadow + 8 + 8 * i);
        }
        for (unsigned i = 0; i < l.nafter; ++i) {
            // The shadow part starts with 8 bytes for the integer result, then the result doubles,
            // then the records: with 2 result doubles these lie at 8 and 16, and the first "after"
            // value at 24.
            r->shadow.after[i] = Get64(p + l.shadow + 8 + 8 * l.nresult + 8 * i);
        }
    }
    at_ += l.size;
    ++seen_in_block_;
    ++records_read_;
    return true;
}

std::string Reader::Ending() const {
    // Also true after damage, so callers should look at error() first. A trace with one good block
    // and no end record gives "incomplete (no end record): 1 block read".
    if (header_.version >= 3 && !ended_) {
        return "incomplete (no end record): " + std::to_string(blocks_) +
               (blocks_ == 1 ? " block read" : " blocks read") +
               (torn_.empty() ? "" : "; " + torn_);
    }
    return torn_.empty() ? "" : "torn tail: " + torn_;
}

std::string HexBits(uint64_t u) {
    char buf[24];
    // Padded to 16 digits, so patterns have equal width: 1.0 is 0x3ff0000000000000.
    std::snprintf(buf, sizeof buf, "0x%016" PRIx64, u);
    return buf;
}

std::string DecimalBits(uint64_t u) {
    // With the sign removed, infinity is exactly 0x7ff0000000000000 and NaNs are the patterns
    // above it. They are spelled out here because printf's text for a NaN differs between C
    // libraries.
    if ((u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL) {
        std::string s = (u >> 63) ? "-nan" : "nan";
        const uint64_t payload = u & 0x000fffffffffffffULL;
        // The top mantissa bit marks a quiet NaN. 0x7ff0000000000001 has it clear and becomes "nan
        // (signalling) payload 0x0000000000000001"; 0x7ff8000000000000 is plain "nan".
        s += (payload & 0x0008000000000000ULL) ? "" : " (signalling)";
        if ((payload & 0x0007ffffffffffffULL) != 0) {
            s += " payload " + HexBits(payload & 0x0007ffffffffffffULL);
        }
        return s;
    }
    double d;
    std::memcpy(&d, &u, sizeof d);
    char buf[40];
    // 17 significant digits are enough to read back the same double; 0.1 prints as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

std::string Sha256Hex(const unsigned char sha[32]) {
    std::string s;
    // Two hex digits and the terminating zero; 32 bytes make 64 characters.
    char b[3];
    for (int i = 0; i < 32; ++i) {
        std::snprintf(b, sizeof b, "%02x", sha[i]);
        s += b;
    }
    return s;
}

} // namespace vxtrace
