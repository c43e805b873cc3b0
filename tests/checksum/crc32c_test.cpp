// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The recorder checksums every block with the crc32 instruction where the
// processor has it, in three chains joined by a shift table, and readers
// check it with the portable table: the two must agree on every length and
// alignment, including where the chains' stretches begin and end.
#include <crc32c.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using vxtrace::Crc32c;
using vxtrace::Crc32cUpdate;

Crc32c Made(bool allow_hw) {
    Crc32c c;
    vxtrace::MakeCrc32c(&c, allow_hw);
    return c;
}

// The instruction where the processor has it, and the table.
const Crc32c& Hw() {
    static const Crc32c k = Made(true);
    return k;
}
const Crc32c& Portable() {
    static const Crc32c k = Made(false);
    return k;
}

std::vector<unsigned char> Noise(size_t n, uint32_t seed) {
    std::vector<unsigned char> v(n);
    uint32_t s = seed;
    for (unsigned char& b : v) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(s >> 24);
    }
    return v;
}

// Published CRC-32C check values (the iSCSI test patterns and the usual
// "123456789"), through whichever form this processor runs.
TEST(Crc32c, KnownValues) {
    struct Case {
        const char* name;
        std::vector<unsigned char> data;
        uint32_t crc;
    };
    std::vector<unsigned char> up(32), down(32);
    for (int i = 0; i < 32; ++i) {
        up[i] = static_cast<unsigned char>(i);
        down[i] = static_cast<unsigned char>(31 - i);
    }
    const char* digits = "123456789";
    const Case cases[] = {
        {"empty", {}, 0x00000000u},
        {"123456789", std::vector<unsigned char>(digits, digits + 9), 0xe3069283u},
        {"32 zeros", std::vector<unsigned char>(32, 0x00), 0x8a9136aau},
        {"32 ones", std::vector<unsigned char>(32, 0xff), 0x62a8ab43u},
        {"0 to 31", up, 0x46dd794eu},
        {"31 to 0", down, 0x113fdb5cu},
    };
    for (const Case& c : cases) {
        for (const Crc32c* k : {&Hw(), &Portable()}) {
            EXPECT_EQ(c.crc, Crc32cUpdate(*k, 0, c.data.data(), c.data.size()))
                << c.name << (k->hw ? " (instruction)" : " (table)");
        }
    }
}

// Lengths around every boundary of the fast form: the word, the short and
// the long stretches of three chains, a block's header plus payload; at
// every alignment of the first byte.
TEST(Crc32c, InstructionAgreesWithTable) {
    if (!Hw().hw) {
        GTEST_SKIP() << "no SSE4.2 crc32 on this processor: the table alone is used";
    }
    const size_t s = vxtrace::kCrcShort, l = vxtrace::kCrcLong;
    const size_t lengths[] = {1,
                              3,
                              7,
                              8,
                              9,
                              15,
                              17,
                              3 * s - 1,
                              3 * s,
                              3 * s + 1,
                              3 * s + 7,
                              6 * s + 5,
                              3 * l - 1,
                              3 * l,
                              3 * l + 1,
                              3 * l + 3 * s + 9,
                              65536 - 88,
                              (1u << 20) + 24,
                              (1u << 20) + 5};
    const std::vector<unsigned char> data = Noise((1u << 20) + 64, 7);
    for (size_t n : lengths) {
        for (size_t at = 0; at < 8; ++at) {
            const unsigned char* p = data.data() + at;
            ASSERT_EQ(Crc32cUpdate(Portable(), 0, p, n), Crc32cUpdate(Hw(), 0, p, n))
                << n << " bytes at offset " << at;
        }
    }
}

// A CRC continued over a second piece is the CRC of the whole (the block's
// header is checksummed first, then its payload), split anywhere.
TEST(Crc32c, ContinuesAcrossPieces) {
    const std::vector<unsigned char> data = Noise(3 * vxtrace::kCrcLong + 1000, 11);
    for (const Crc32c* k : {&Hw(), &Portable()}) {
        const uint32_t whole = Crc32cUpdate(*k, 0, data.data(), data.size());
        for (size_t cut : {size_t{0}, size_t{1}, size_t{20}, size_t{777}, data.size() - 3}) {
            const uint32_t first = Crc32cUpdate(*k, 0, data.data(), cut);
            EXPECT_EQ(whole, Crc32cUpdate(*k, first, data.data() + cut, data.size() - cut))
                << "cut at " << cut << (k->hw ? " (instruction)" : " (table)");
        }
    }
}

// One flipped bit anywhere in a long buffer changes the fast form's CRC (a
// join that dropped a chain would not see it in that chain's stretch).
TEST(Crc32c, EveryChainCounts) {
    const size_t n = 3 * vxtrace::kCrcLong + 3 * vxtrace::kCrcShort + 5;
    std::vector<unsigned char> data = Noise(n, 13);
    for (const Crc32c* k : {&Hw(), &Portable()}) {
        const uint32_t base = Crc32cUpdate(*k, 0, data.data(), n);
        for (size_t at : {size_t{0}, vxtrace::kCrcLong + 3, 2 * vxtrace::kCrcLong + 8,
                          3 * vxtrace::kCrcLong + vxtrace::kCrcShort,
                          3 * vxtrace::kCrcLong + 2 * vxtrace::kCrcShort + 1, n - 1}) {
            data[at] ^= 0x10;
            EXPECT_NE(base, Crc32cUpdate(*k, 0, data.data(), n)) << "bit flipped at " << at;
            data[at] ^= 0x10;
        }
    }
}

} // namespace
