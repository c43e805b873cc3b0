// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "trace_reader.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace vxtrace {

namespace {
std::string Field(const unsigned char* p, size_t n) {
    size_t len = 0;
    while (len < n && p[len] != 0) {
        ++len;
    }
    return std::string(reinterpret_cast<const char*>(p), len);
}
} // namespace

Reader::~Reader() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool Reader::Open(const std::string& path) {
    path_ = path;
    MakeCrc32c(&crc_, true);
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        error_ = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fseek(file_, 0, SEEK_END);
    size_ = static_cast<uint64_t>(std::ftell(file_));
    std::fseek(file_, 0, SEEK_SET);
    unsigned char fixed[kHeaderFixed];
    if (size_ < 16 || std::fread(fixed, 1, 16, file_) != 16 ||
        std::memcmp(fixed, kFileMagic, sizeof kFileMagic) != 0) {
        error_ = "'" + path + "' is not a Vardimox trace (no VXTRACE header)";
        return false;
    }
    header_.version = Get32(fixed + kHdrVersion);
    header_.bytes = Get32(fixed + kHdrBytes);
    if (header_.version > kFormatVersion) {
        error_ = "'" + path + "' is a trace of format version " + std::to_string(header_.version) +
                 ", newer than this reader's (" + std::to_string(kFormatVersion) +
                 "): read it with the tools of the recorder that wrote it, or newer";
        return false;
    }
    if (header_.version == 0 || header_.bytes < kHeaderFixed + 8 || header_.bytes > 4096 ||
        header_.bytes > size_) {
        error_ = "'" + path + "' has a damaged trace header";
        return false;
    }
    std::vector<unsigned char> h(header_.bytes);
    std::memcpy(h.data(), fixed, 16);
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
            if (at + 2 > end || at + 2 + Get16(&h[at]) > end) {
                return damaged();
            }
            const size_t n = Get16(&h[at]);
            *text = std::string(reinterpret_cast<const char*>(&h[at + 2]), n);
            at += 2 + n;
        }
        if (at + 40 > end) {
            return damaged();
        }
        header_.runtime_size = Get64(&h[at]);
        std::memcpy(header_.runtime_sha, &h[at + 8], 32);
        header_.has_machine = true;
    }
    offset_ = header_.bytes;
    return true;
}

bool Reader::NextBlock() {
    if (offset_ == size_) {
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
    if (magic != kBlockMagic || length > kMaxBlockPayload) {
        error_ = "'" + path_ + "': no valid block at offset " + std::to_string(offset_) +
                 " (damaged trace)";
        return false;
    }
    if (left < kBlockHeader + static_cast<uint64_t>(length)) {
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
    offset_ += kBlockHeader + length;
    block_thread_ = Get32(head + 8);
    block_records_ = Get32(head + 12);
    block_env_ = Get32(head + 16);
    seen_in_block_ = 0;
    at_ = 0;
    ++blocks_;
    return true;
}

bool Reader::Next(Record* r) {
    while (at_ >= block_.size()) {
        if (!block_.empty() && seen_in_block_ != block_records_) {
            error_ = "'" + path_ + "': a block holds " + std::to_string(seen_in_block_) +
                     " records, its header says " + std::to_string(block_records_);
            return false;
        }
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
    if (left < 8) {
        return damaged("cut short");
    }
    r->entry = p[0];
    r->flags = p[1];
    if (r->entry >= kEntries) {
        return damaged("unknown entry point");
    }
    if ((r->flags & ~(kRefMask | kOtherIsSelf | kShadowDiffers)) != 0 ||
        (!UsesRef(r->entry) && (r->flags & kRefMask) != 0) ||
        (r->entry == kIntersectCircles && (r->flags & kRefMask) == kRefIsSlot1)) {
        return damaged("unknown flags");
    }
    const Layout l = LayoutOf(r->entry, r->flags);
    if (Get16(p + 2) != l.size || l.size > left) {
        return damaged("wrong length");
    }
    r->layout = l;
    r->index = next_index_++;
    r->thread = block_thread_;
    r->env = block_env_;
    const Shape& s = kShapes[r->entry];
    for (unsigned i = 0; i < s.ints; ++i) {
        r->ints[i] = static_cast<int32_t>(Get32(p + l.ints + 4 * i));
    }
    for (unsigned i = 0; i < s.values; ++i) {
        r->values[i] = Get64(p + l.values + 8 * i);
    }
    for (unsigned i = 0; i < l.nbefore; ++i) {
        r->before[i] = Get64(p + l.before + 8 * i);
    }
    r->out = Record::Out();
    r->out.ret = static_cast<int32_t>(Get32(p + 4));
    for (unsigned i = 0; i < l.nresult; ++i) {
        r->out.res[i] = Get64(p + l.result + 8 * i);
    }
    for (unsigned i = 0; i < l.nafter; ++i) {
        r->out.after[i] = Get64(p + l.after + 8 * i);
    }
    r->shadow = Record::Out();
    if (r->shadow_differs()) {
        r->shadow.ret = static_cast<int32_t>(Get32(p + l.shadow));
        for (unsigned i = 0; i < l.nresult; ++i) {
            r->shadow.res[i] = Get64(p + l.shadow + 8 + 8 * i);
        }
        for (unsigned i = 0; i < l.nafter; ++i) {
            r->shadow.after[i] = Get64(p + l.shadow + 8 + 8 * l.nresult + 8 * i);
        }
    }
    at_ += l.size;
    ++seen_in_block_;
    return true;
}

std::string HexBits(uint64_t u) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016" PRIx64, u);
    return buf;
}

std::string DecimalBits(uint64_t u) {
    if ((u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL) {
        std::string s = (u >> 63) ? "-nan" : "nan";
        const uint64_t payload = u & 0x000fffffffffffffULL;
        s += (payload & 0x0008000000000000ULL) ? "" : " (signalling)";
        if ((payload & 0x0007ffffffffffffULL) != 0) {
            s += " payload " + HexBits(payload & 0x0007ffffffffffffULL);
        }
        return s;
    }
    double d;
    std::memcpy(&d, &u, sizeof d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

std::string Sha256Hex(const unsigned char sha[32]) {
    std::string s;
    char b[3];
    for (int i = 0; i < 32; ++i) {
        std::snprintf(b, sizeof b, "%02x", sha[i]);
        s += b;
    }
    return s;
}

} // namespace vxtrace
