// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The crossings of IntersectCircles in general position, the one result that
// passes through the C library's atan and cos, written to a file on one
// machine and compared with the file of another:
//   vardimox-crossings write N FILE [SEED]   N crossing circle pairs
//   vardimox-crossings diff A B              how many crossings differ
// The file's byte order is fixed (little-endian), not the host's, so files
// from any two processors compare. Each record: a hash of the case's inputs,
// the result, the two coordinates' bits. diff exits 0 when every record is
// the same, 1 when crossings differ (with their count and the largest
// distance in units in the last place), 2 when the files hold different
// cases or cannot be read.
#include <Vardimox.h>

#include "random_run.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kMagic[8] = {'V', 'X', 'C', 'R', 'O', 'S', 'S', '1'};
constexpr size_t kRecord = 8 + 4 + 8 + 8;

// Uniform on [0, 1): exact, the same on every processor.
double Unit(vxrandom::Rng& rng) {
    return static_cast<double>(rng.Next() >> 11) * 0x1p-53;
}

uint64_t Bits(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

void Put(std::vector<unsigned char>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

uint64_t Get(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

// Two circles that cross, with centres apart in both coordinates: each
// radius between half the centre distance and the whole of it.
int Write(long long n, const char* path, uint64_t seed) {
    vxrandom::Rng rng{seed};
    std::vector<unsigned char> out(kMagic, kMagic + sizeof kMagic);
    Put(out, static_cast<uint64_t>(n), 8);
    for (long long i = 0; i < n; ++i) {
        CFloatPoint c1;
        CFloatPoint c2;
        double dx = 0.0;
        double dy = 0.0;
        while (dx == 0.0 || dy == 0.0) {
            dx = Unit(rng) * 20.0 - 10.0;
            dy = Unit(rng) * 20.0 - 10.0;
        }
        c1.x = Unit(rng) * 20.0 - 10.0;
        c1.y = Unit(rng) * 20.0 - 10.0;
        c2.x = c1.x + dx;
        c2.y = c1.y + dy;
        const double d = c1.Distance(c2);
        const double r1 = d * (Unit(rng) * 0.5 + 0.5);
        const double r2 = d * (Unit(rng) * 0.5 + 0.5);
        CFloatPoint p(0.0, 0.0);
        const int rc = IntersectCircles(c1, r1, c2, r2, &p, nullptr);
        uint64_t h = 0xcbf29ce484222325ULL;
        for (double v : {c1.x, c1.y, r1, c2.x, c2.y, r2}) {
            h = (h ^ Bits(v)) * 0x100000001b3ULL;
        }
        Put(out, h, 8);
        Put(out, static_cast<uint32_t>(rc), 4);
        Put(out, Bits(p.x), 8);
        Put(out, Bits(p.y), 8);
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "vardimox-crossings: cannot write '%s'\n", path);
        return 2;
    }
    std::printf("wrote %lld cases to %s\n", n, path);
    return 0;
}

bool Read(const char* path, std::vector<unsigned char>* data, long long* n) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "vardimox-crossings: cannot read '%s'\n", path);
        return false;
    }
    unsigned char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data->insert(data->end(), buf, buf + got);
    }
    std::fclose(f);
    if (data->size() < 16 || std::memcmp(data->data(), kMagic, sizeof kMagic) != 0) {
        std::fprintf(stderr, "vardimox-crossings: '%s' is not a file of crossings\n", path);
        return false;
    }
    *n = static_cast<long long>(Get(data->data() + 8, 8));
    if (data->size() != 16 + static_cast<size_t>(*n) * kRecord) {
        std::fprintf(stderr, "vardimox-crossings: '%s' is cut short or too long for %lld cases\n",
                     path, *n);
        return false;
    }
    return true;
}

// The distance between two finite doubles of one sign in units in the last
// place; the largest value for a change of sign or class.
uint64_t Ulps(uint64_t a, uint64_t b) {
    if ((a >> 63) != (b >> 63)) {
        return UINT64_MAX;
    }
    return a > b ? a - b : b - a;
}

int Diff(const char* path_a, const char* path_b) {
    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
    long long na = 0;
    long long nb = 0;
    if (!Read(path_a, &a, &na) || !Read(path_b, &b, &nb)) {
        return 2;
    }
    if (na != nb) {
        std::fprintf(stderr, "vardimox-crossings: %lld cases against %lld\n", na, nb);
        return 2;
    }
    long long crossings = 0;
    long long differ = 0;
    uint64_t worst = 0;
    long long first = -1;
    for (long long i = 0; i < na; ++i) {
        const unsigned char* ra = a.data() + 16 + i * kRecord;
        const unsigned char* rb = b.data() + 16 + i * kRecord;
        if (Get(ra, 8) != Get(rb, 8)) {
            std::fprintf(stderr,
                         "vardimox-crossings: case %lld has other inputs in the two files: "
                         "they were written from different case streams\n",
                         i);
            return 2;
        }
        const uint64_t rc_a = Get(ra + 8, 4);
        const uint64_t rc_b = Get(rb + 8, 4);
        crossings += rc_a == 1 ? 1 : 0;
        if (std::memcmp(ra + 8, rb + 8, kRecord - 8) == 0) {
            continue;
        }
        ++differ;
        if (first < 0) {
            first = i;
        }
        if (rc_a != rc_b) {
            worst = UINT64_MAX;
        } else {
            for (int k = 0; k < 2; ++k) {
                const uint64_t u = Ulps(Get(ra + 12 + 8 * k, 8), Get(rb + 12 + 8 * k, 8));
                worst = u > worst ? u : worst;
            }
        }
    }
    std::printf("cases %lld, crossings %lld, different %lld\n", na, crossings, differ);
    if (differ == 0) {
        std::printf("result: the same bits in every case\n");
        return 0;
    }
    if (worst == UINT64_MAX) {
        std::printf("largest difference: another result or sign\n");
    } else {
        std::printf("largest difference: %llu ulp\n", static_cast<unsigned long long>(worst));
    }
    std::printf("first different case: %lld\nresult: DIFFERENT\n", first);
    return 1;
}

int Usage() {
    std::fprintf(stderr, "usage: vardimox-crossings write N FILE [SEED]\n"
                         "       vardimox-crossings diff A B\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && argc <= 5 && std::strcmp(argv[1], "write") == 0) {
        char* end = nullptr;
        const long long n = std::strtoll(argv[2], &end, 10);
        if (*end != '\0' || n < 0) {
            return Usage();
        }
        uint64_t seed = 1;
        if (argc == 5) {
            seed = std::strtoull(argv[4], &end, 10);
            if (*end != '\0') {
                return Usage();
            }
        }
        return Write(n, argv[3], seed);
    }
    if (argc == 4 && std::strcmp(argv[1], "diff") == 0) {
        return Diff(argv[2], argv[3]);
    }
    return Usage();
}
