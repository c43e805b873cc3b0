// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// vardimox-cli: asks the library about circles and lines given on the
// command line.
//
//   vardimox-cli pair    X1 Y1 R1 X2 Y2 R2
//   vardimox-cli circles X1 Y1 R1 X2 Y2 R2 [RX RY]
//   vardimox-cli line    CX CY R X1 Y1 X2 Y2 [RX RY]
#include <Vardimox.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns the exit code 2 itself, so that main can leave with `return Usage(argv[0])`. The text
// goes to stderr, which keeps stdout for results.
int Usage(const char* argv0) {
    std::fprintf(stderr,
                 "usage: %s pair    X1 Y1 R1 X2 Y2 R2\n"
                 "       %s circles X1 Y1 R1 X2 Y2 R2 [RX RY]\n"
                 "       %s line    CX CY R X1 Y1 X2 Y2 [RX RY]\n"
                 "  pair     how two circles (centre and radius each) stand to each other\n"
                 "  circles  where two circles cross, nearest the point (RX, RY) if given\n"
                 "  line     where a circle and the line through two points cross,\n"
                 "           the one nearest (RX, RY) first if given\n"
                 "Numbers are read as C doubles (decimal, hex-float, inf, nan).\n",
                 argv0, argv0, argv0);
    return 2;
}

// Parses all of argv[first .. first + n) as doubles; false on the first one
// that is not a number in full.
bool ParseNumbers(char** argv, int first, int n, double* out) {
    for (int i = 0; i < n; ++i) {
        const char* text = argv[first + i];
        char* end = nullptr;
        errno = 0;
        out[i] = std::strtod(text, &end);
        // strtod leaves end at text when it finds no number at all, as for an empty word, and
        // short of the terminator when something follows the number: "1.5x" stops at the x. Both
        // are refused, so a word counts only as a whole.
        if (end == text || *end != '\0') {
            std::fprintf(stderr, "vardimox-cli: not a number: '%s'\n", text);
            return false;
        }
    }
    return true;
}

const char* RelationName(int code) {
    switch (code) {
    case CR_OVERLAP:
        return "CR_OVERLAP";
    case CR_APART:
        return "CR_APART";
    case CR_IDENTICAL:
        return "CR_IDENTICAL";
    default:
        return "unknown";
    }
}

// The shortest decimal that reads back as the same double.
const char* Shortest(double v, char (&buf)[32]) {
    *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = '\0';
    // Handing the buffer back lets a call stand directly among printf's arguments.
    return buf;
}

// Each coordinate needs its own buffer, because both strings must still be intact when printf
// reads them.
void PrintPoint(const char* label, const CFloatPoint& p) {
    char bx[32];
    char by[32];
    std::printf("%s(%s, %s)\n", label, Shortest(p.x, bx), Shortest(p.y, by));
}

} // namespace

// Exits with 0 once the library has answered, even if the answer is that nothing crosses, and with
// 2 for a command line it cannot use.
int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage(argv[0]);
    }
    const char* command = argv[1];
    const int count = argc - 2;
    // Sized for the longest form, line with a reference point: 7 + 2 numbers.
    double v[9];

    if (std::strcmp(command, "pair") == 0) {
        // The count is tested first, so ParseNumbers runs only when argv holds that many words and
        // v has room for them.
        if (count != 6 || !ParseNumbers(argv, 2, 6, v)) {
            return Usage(argv[0]);
        }
        const int type =
            TypeIntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]), v[5]);
        // The two answers can differ: for `pair 0 0 1 2 0 1` the circles touch from outside, which
        // gives CR_APART but a common point.
        const int valid = ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
        std::printf("TypeIntersectCircles: %d %s\n", type, RelationName(type));
        std::printf("ValidPoints: %d (%s)\n", valid,
                    valid ? "the circles have a common point" : "no common point");
        return 0;
    }
    if (std::strcmp(command, "circles") == 0) {
        // Seven numbers are refused, since a reference point needs both coordinates.
        if ((count != 6 && count != 8) || !ParseNumbers(argv, 2, count, v)) {
            return Usage(argv[0]);
        }
        CFloatPoint out;
        // v[6] and v[7] are set only when eight numbers were given. Otherwise the zeros are mere
        // filler, as the call below then passes a null pointer instead of ref.
        CFloatPoint ref(count == 8 ? v[6] : 0.0, count == 8 ? v[7] : 0.0);
        const int found = IntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]),
                                           v[5], &out, count == 8 ? &ref : nullptr);
        std::printf("IntersectCircles: %d\n", found);
        if (found) {
            PrintPoint("crossing ", out);
        } else {
            std::printf("the circles do not cross\n");
        }
        return 0;
    }
    if (std::strcmp(command, "line") == 0) {
        if ((count != 7 && count != 9) || !ParseNumbers(argv, 2, count, v)) {
            return Usage(argv[0]);
        }
        CFloatPoint slots[2];
        CFloatPoint ref(count == 9 ? v[7] : 0.0, count == 9 ? v[8] : 0.0);
        const int n = IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], slots,
                                          count == 9 ? &ref : nullptr);
        std::printf("IntersectCircleLine: %d\n", n);
        if (n == 0) {
            std::printf("the line misses the circle\n");
        }
        // Reads only the n slots reported as crossings.
        for (int i = 0; i < n; ++i) {
            std::printf("crossing %d ", i + 1);
            PrintPoint("", slots[i]);
        }
        return 0;
    }
    std::fprintf(stderr, "vardimox-cli: unknown command '%s'\n", command);
    return Usage(argv[0]);
}
