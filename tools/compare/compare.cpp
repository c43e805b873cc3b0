// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// vardimox-compare: proof that two builds of the library give the same bits.
//
//   vardimox-compare A B [--cases N] [--seed S] [--show K] [--strict-nan]
//                        [--json] [--replay INDEX] [--svg-dir DIR]
//
// Runs every entry point of both libraries on the same inputs (the shared
// table of cases, then N generated ones) and compares every result bit for
// bit: return values, every record that must be written, and every record
// that must stay as it was. Exit status: 0 the same, 1 differences, 2 a
// usage error or a library that cannot be used.
#include "calls.h"
#include "cases.h"
#include "library.h"
#include "math_import.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#define VXC_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define VXC_ISATTY(fd) isatty(fd)
#endif

namespace vxcompare {
namespace {

const char kUsage[] =
    "usage: vardimox-compare A B [options]\n"
    "  A, B          two builds of the library (.so or .dll) exporting the 14 entry points\n"
    "  --cases N     generated cases after the shared table (default 100000000, about\n"
    "                a minute)\n"
    "  --seed S      seed of the generated cases (default 1)\n"
    "  --show K      print the first K differences in full (default 10)\n"
    "  --strict-nan  count NaN results that differ in sign or payload as differences\n"
    "  --json        write the summary and the differences as JSON on stdout\n"
    "  --replay I    run case I alone and print its inputs and both outputs\n"
    "  --svg-dir DIR draw each case shown as DIR/case-INDEX.svg: both builds' results\n"
    "                on one picture, the differing records marked, the hex of both\n"
    "  -h, --help    print this and exit\n"
    "Exit status: 0 the same bits, 1 differences found, 2 usage error or a library\n"
    "that cannot be loaded or lacks an entry point.\n";

constexpr uint64_t kCanary = 0x7ff4a5a5deadbeefULL; // a signalling NaN no result is

uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Writes a bit pattern into memory (never through a double value, which a
// 32-bit x86 return would pass through the x87 unit).
void SetBits(double* d, uint64_t u) {
    std::memcpy(d, &u, sizeof u);
}

void SetCanary(Point* p) {
    SetBits(&p->x, kCanary);
    SetBits(&p->y, kCanary ^ 1);
}

// What one call produced: its return value and the records it may touch.
struct Outcome {
    bool has_int = false;
    int ret = 0;
    int count = 0;
    uint64_t bits[8] = {};
    const char* labels[8] = {};

    void Put(const char* label, const double* d) {
        labels[count] = label;
        std::memcpy(&bits[count], d, sizeof(uint64_t));
        ++count;
    }
    void PutPoint(const char* lx, const char* ly, const Point& p) {
        Put(lx, &p.x);
        Put(ly, &p.y);
    }
};

void Run(const Library& lib, const Case& c, Outcome* o) {
    const double* v = c.v;
    Point self{v[0], v[1]};
    Point other{v[2], v[3]};
    switch (c.kind) {
    case kCtorVoid:
    case kCtorDD:
    case kCtorIII: {
        Point p;
        SetCanary(&p);
        if (c.kind == kCtorVoid) {
            lib.CtorVoid(&p);
        } else if (c.kind == kCtorDD) {
            lib.CtorDD(&p, v[0], v[1]);
        } else {
            lib.CtorIII(&p, c.n[0], c.n[1], c.n[2]);
        }
        o->PutPoint("x", "y", p);
        break;
    }
    case kAssign: {
        Point* r = lib.Assign(&self, &other);
        o->has_int = true;
        o->ret = (r == &self) ? 1 : 0; // the assigned-to point, as a reference
        o->PutPoint("x", "y", self);
        o->PutPoint("other.x (unchanged)", "other.y (unchanged)", other);
        break;
    }
    case kEqual:
        o->has_int = true;
        o->ret = lib.Equal(&self, &other);
        o->PutPoint("x (unchanged)", "y (unchanged)", self);
        o->PutPoint("other.x (unchanged)", "other.y (unchanged)", other);
        break;
    case kSub: {
        Point r;
        SetCanary(&r);
        lib.Sub(&self, &other, &r);
        o->PutPoint("result.x", "result.y", r);
        o->PutPoint("x (unchanged)", "y (unchanged)", self);
        o->PutPoint("other.x (unchanged)", "other.y (unchanged)", other);
        break;
    }
    case kDistance: {
        const double d = lib.Distance(&self, &other);
        o->Put("distance", &d);
        o->PutPoint("x (unchanged)", "y (unchanged)", self);
        o->PutPoint("other.x (unchanged)", "other.y (unchanged)", other);
        break;
    }
    case kModulo:
    case kModuloSquare: {
        const double d = (c.kind == kModulo) ? lib.Modulo(&self) : lib.ModuloSquare(&self);
        o->Put(c.kind == kModulo ? "modulo" : "square", &d);
        o->PutPoint("x (unchanged)", "y (unchanged)", self);
        break;
    }
    case kSetPoint:
        lib.SetPoint(&self, v[2], v[3]);
        o->PutPoint("x", "y", self);
        break;
    case kValidPoints:
        o->has_int = true;
        o->ret = lib.ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    case kTypeIntersectCircles:
        o->has_int = true;
        o->ret = lib.TypeIntersectCircles(Point{v[0], v[1]}, v[2], Point{v[3], v[4]}, v[5]);
        break;
    case kIntersectCircles: {
        Point out;
        Point ref{v[6], v[7]};
        Point* pref = nullptr;
        SetCanary(&out);
        if (c.ref == kRefSeparate) {
            pref = &ref;
        } else if (c.ref != kRefNone) {
            out = ref; // PtRef is PtOut, holding the reference
            pref = &out;
        }
        o->has_int = true;
        o->ret = lib.IntersectCircles(Point{v[0], v[1]}, v[2], Point{v[3], v[4]}, v[5], &out, pref);
        o->PutPoint("PtOut.x", "PtOut.y", out);
        if (c.ref == kRefSeparate) {
            o->PutPoint("PtRef.x (unchanged)", "PtRef.y (unchanged)", ref);
        }
        break;
    }
    case kIntersectCircleLine: {
        Point slots[2];
        Point ref{v[7], v[8]};
        Point* pref = nullptr;
        SetCanary(&slots[0]);
        SetCanary(&slots[1]);
        if (c.ref == kRefSeparate) {
            pref = &ref;
        } else if (c.ref == kRefIsOut) {
            slots[0] = ref;
            pref = &slots[0];
        } else if (c.ref == kRefIsSlot1) {
            slots[1] = ref;
            pref = &slots[1];
        }
        o->has_int = true;
        o->ret = lib.IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], slots, pref);
        o->PutPoint("slot0.x", "slot0.y", slots[0]);
        o->PutPoint("slot1.x", "slot1.y", slots[1]);
        if (c.ref == kRefSeparate) {
            o->PutPoint("PtRef.x (unchanged)", "PtRef.y (unchanged)", ref);
        }
        break;
    }
    default:
        break;
    }
}

bool IsNaN(uint64_t u) {
    return (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL;
}

// The same bits; NaN on both sides that differ only in sign or payload;
// or a real difference.
enum Verdict { kSame, kNaNOnly, kDifferent };

Verdict Compare(const Outcome& a, const Outcome& b) {
    Verdict v = kSame;
    if (a.has_int && a.ret != b.ret) {
        return kDifferent;
    }
    for (int i = 0; i < a.count; ++i) {
        if (a.bits[i] == b.bits[i]) {
            continue;
        }
        if (IsNaN(a.bits[i]) && IsNaN(b.bits[i])) {
            v = kNaNOnly;
        } else {
            return kDifferent;
        }
    }
    return v;
}

std::string Hex(uint64_t u) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016" PRIx64, u);
    return buf;
}

std::string Decimal(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    if (IsNaN(u)) {
        std::string s = (u >> 63) ? "-nan" : "nan";
        const uint64_t payload = u & 0x000fffffffffffffULL;
        s += (payload & 0x0008000000000000ULL) ? "" : " (signalling)";
        if ((payload & 0x0007ffffffffffffULL) != 0) {
            s += " payload " + Hex(payload & 0x0007ffffffffffffULL);
        }
        return s;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

std::string Value(uint64_t u) {
    return Hex(u) + " (" + Decimal(u) + ")";
}

const char* RefText(const Case& c) {
    switch (c.ref) {
    case kRefNone:
        return "PtRef null";
    case kRefSeparate:
        return "PtRef a record of its own";
    case kRefIsOut:
        return c.kind == kIntersectCircleLine ? "PtRef is slot 0, holding the reference"
                                              : "PtRef is PtOut, holding the reference";
    case kRefIsSlot1:
        return "PtRef is slot 1, holding the reference";
    }
    return "";
}

bool UsesRef(const Case& c) {
    return c.kind == kIntersectCircles || c.kind == kIntersectCircleLine;
}

struct Options {
    std::string a, b;
    uint64_t cases = 100000000;
    uint64_t seed = 1;
    int show = 10;
    bool strict_nan = false;
    bool json = false;
    bool replay = false;
    uint64_t replay_index = 0;
    std::string svg_dir;
};

std::string ReplayLine(const Options& o, uint64_t index) {
    return "vardimox-compare " + o.a + " " + o.b + " --seed " + std::to_string(o.seed) +
           " --replay " + std::to_string(index);
}

// The inputs a case passes: the reference point only when PtRef is set.
int PassedInputs(const Case& c) {
    return (UsesRef(c) && c.ref == kRefNone) ? InputCount(c.kind) - 2 : InputCount(c.kind);
}

// The inputs of a case, one per line, in hex and decimal.
void PrintInputs(const Case& c) {
    for (int i = 0; i < PassedInputs(c); ++i) {
        std::printf("    %-8s %s\n", InputName(c.kind, i), Value(Bits(c.v[i])).c_str());
    }
    if (c.kind == kCtorIII) {
        std::printf("    ints     %d, %d, %d\n", c.n[0], c.n[1], c.n[2]);
    }
    if (UsesRef(c)) {
        std::printf("    %s\n", RefText(c));
    }
}

void PrintOutcome(const char* side, const Outcome& me, const Outcome& them) {
    std::printf("  %s:", side);
    if (me.has_int) {
        std::printf(" result %d%s", me.ret, me.ret != them.ret ? "   <- differs" : "");
    }
    std::printf("\n");
    for (int i = 0; i < me.count; ++i) {
        const bool differs = me.bits[i] != them.bits[i];
        const bool canary = me.bits[i] == kCanary || me.bits[i] == (kCanary ^ 1);
        std::printf("    %-22s %s%s%s\n", me.labels[i], Value(me.bits[i]).c_str(),
                    canary ? " [untouched]" : "", differs ? "   <- differs" : "");
    }
}

void PrintCase(const Options& o, uint64_t index, const Case& c, const Outcome& a, const Outcome& b,
               Verdict v) {
    std::printf("case %" PRIu64 ": %s, %s\n", index, kKindNames[c.kind],
                v == kSame ? "the same bits"
                           : (v == kNaNOnly ? "NaN sign or payload differs" : "DIFFERENT"));
    std::printf("  inputs:\n");
    PrintInputs(c);
    PrintOutcome("A", a, b);
    PrintOutcome("B", b, a);
    std::printf("  replay: %s\n", ReplayLine(o, index).c_str());
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
        }
        out += ch;
    }
    return out + "\"";
}

std::string JsonOutcome(const Outcome& o) {
    std::string s = "{";
    if (o.has_int) {
        s += "\"result\": " + std::to_string(o.ret) + ", ";
    }
    s += "\"records\": {";
    for (int i = 0; i < o.count; ++i) {
        s += (i ? ", " : "") + JsonString(o.labels[i]) + ": " + JsonString(Hex(o.bits[i]));
    }
    return s + "}}";
}

std::string JsonCase(const Options& o, uint64_t index, const Case& c, const Outcome& a,
                     const Outcome& b, Verdict v) {
    std::string s = "{\"index\": " + std::to_string(index) +
                    ", \"entry_point\": " + JsonString(kKindNames[c.kind]) + ", \"verdict\": " +
                    JsonString(v == kSame ? "same" : (v == kNaNOnly ? "nan-only" : "different")) +
                    ", \"inputs\": {";
    for (int i = 0; i < PassedInputs(c); ++i) {
        s += (i ? ", " : "") + JsonString(InputName(c.kind, i)) +
             ": {\"hex\": " + JsonString(Hex(Bits(c.v[i]))) +
             ", \"decimal\": " + JsonString(Decimal(Bits(c.v[i]))) + "}";
    }
    if (c.kind == kCtorIII) {
        s += "\"ints\": [" + std::to_string(c.n[0]) + ", " + std::to_string(c.n[1]) + ", " +
             std::to_string(c.n[2]) + "]";
    }
    s += "}";
    if (UsesRef(c)) {
        s += ", \"reference\": " + JsonString(RefText(c));
    }
    s += ", \"a\": " + JsonOutcome(a) + ", \"b\": " + JsonOutcome(b) +
         ", \"replay\": " + JsonString(ReplayLine(o, index)) + "}";
    return s;
}

// Draws a case shown into the --svg-dir folder; false, with the reason on
// stderr, when the picture cannot be written.
bool Picture(const Options& o, uint64_t index, const Case& c, const Outcome& a, const Outcome& b) {
    if (o.svg_dir.empty()) {
        return true;
    }
    vxsvg::CompareCase p;
    p.index = index;
    p.entry = kKindNames[c.kind];
    for (int i = 0; i < PassedInputs(c); ++i) {
        p.input_names.push_back(InputName(c.kind, i));
        p.inputs.push_back(c.v[i]);
    }
    p.reference_text = UsesRef(c) ? RefText(c) : "";
    p.has_result = a.has_int;
    p.result_a = a.ret;
    p.result_b = b.ret;
    for (int i = 0; i < a.count; ++i) {
        p.labels.push_back(a.labels[i]);
        p.a.push_back(a.bits[i]);
        p.b.push_back(b.bits[i]);
    }
    p.replay = ReplayLine(o, index);
    vxsvg::File file;
    std::string error;
    const std::string path = o.svg_dir + "/case-" + std::to_string(index) + ".svg";
    if (!file.Open(path, &error) || !file.Write(vxsvg::Render(vxsvg::CompareScene(p)), &error)) {
        std::fprintf(stderr, "vardimox-compare: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool ParseCount(const char* text, uint64_t* out) {
    if (text == nullptr || *text == '\0' || *text == '-') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE) {
        return false;
    }
    *out = v;
    return true;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "vardimox-compare: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int Main(int argc, char** argv) {
    Options o;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](uint64_t* out) {
            if (i + 1 >= argc || !ParseCount(argv[i + 1], out)) {
                return false;
            }
            ++i;
            return true;
        };
        uint64_t n = 0;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--cases") {
            if (!value(&o.cases)) {
                return Usage("--cases takes a count");
            }
        } else if (a == "--seed") {
            if (!value(&o.seed)) {
                return Usage("--seed takes a number");
            }
        } else if (a == "--show") {
            if (!value(&n) || n > 1000000) {
                return Usage("--show takes a count");
            }
            o.show = static_cast<int>(n);
        } else if (a == "--replay") {
            if (!value(&o.replay_index)) {
                return Usage("--replay takes a case index");
            }
            o.replay = true;
        } else if (a == "--svg-dir") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                return Usage("--svg-dir takes a folder");
            }
            o.svg_dir = argv[++i];
        } else if (a == "--strict-nan") {
            o.strict_nan = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return Usage("unknown option '" + a + "'");
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2) {
        return Usage("two libraries to compare are needed, got " + std::to_string(paths.size()));
    }
    o.a = paths[0];
    o.b = paths[1];
    if (!o.svg_dir.empty()) {
        std::string error;
        if (!vxsvg::MakeFolder(o.svg_dir, &error)) {
            return Usage(error);
        }
    }

    Library la(o.a);
    if (!la.ok()) {
        std::fprintf(stderr, "vardimox-compare: %s\n", la.error().c_str());
        return 2;
    }
    Library lb(o.b);
    if (!lb.ok()) {
        std::fprintf(stderr, "vardimox-compare: %s\n", lb.error().c_str());
        return 2;
    }

    const std::vector<Case> table = TableCases();
    const uint64_t total = table.size() + o.cases;
    auto CaseAt = [&](uint64_t index) {
        return index < table.size() ? table[index] : Generate(o.seed, index - table.size());
    };

    if (o.replay) {
        const Case c = CaseAt(o.replay_index);
        Outcome a, b;
        Run(la, c, &a);
        Run(lb, c, &b);
        const Verdict v = Compare(a, b);
        if (o.json) {
            std::printf("%s\n", JsonCase(o, o.replay_index, c, a, b, v).c_str());
        } else {
            std::printf("A: %s\nB: %s\n", o.a.c_str(), o.b.c_str());
            PrintCase(o, o.replay_index, c, a, b, v);
        }
        if (!Picture(o, o.replay_index, c, a, b)) {
            return 2;
        }
        return (v == kDifferent || (v == kNaNOnly && o.strict_nan)) ? 1 : 0;
    }

    struct Tally {
        uint64_t cases = 0, same = 0, nan_only = 0, different = 0;
    };
    Tally tally[kKinds];
    std::vector<uint64_t> shown;
    const bool progress = !o.json && VXC_ISATTY(2);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    for (uint64_t index = 0; index < total; ++index) {
        const Case c = CaseAt(index);
        Outcome a, b;
        Run(la, c, &a);
        Run(lb, c, &b);
        const Verdict v = Compare(a, b);
        Tally& t = tally[c.kind];
        ++t.cases;
        if (v == kSame) {
            ++t.same;
        } else if (v == kNaNOnly) {
            ++t.nan_only;
        } else {
            ++t.different;
        }
        const bool counts = v == kDifferent || (v == kNaNOnly && o.strict_nan);
        if (counts && static_cast<int>(shown.size()) < o.show) {
            shown.push_back(index);
        }
        if (progress && (index & 0xffff) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last > std::chrono::milliseconds(250)) {
                last = now;
                std::fprintf(stderr, "\r  %" PRIu64 " of %" PRIu64 " cases (%.0f%%)", index, total,
                             100.0 * static_cast<double>(index) / static_cast<double>(total));
                std::fflush(stderr);
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (progress) {
        std::fprintf(stderr, "\r%60s\r", "");
    }

    Tally all;
    for (const Tally& t : tally) {
        all.cases += t.cases;
        all.same += t.same;
        all.nan_only += t.nan_only;
        all.different += t.different;
    }
    const uint64_t failing = all.different + (o.strict_nan ? all.nan_only : 0);
    // A picture that cannot be written makes the status 2 once the verdict
    // is printed; never 0.
    bool pictures = true;
    for (uint64_t index : shown) {
        const Case c = CaseAt(index);
        Outcome a, b;
        Run(la, c, &a);
        Run(lb, c, &b);
        pictures = Picture(o, index, c, a, b) && pictures;
    }
    const int status = !pictures ? 2 : (failing == 0 ? 0 : 1);
    const double rate = seconds > 0 ? static_cast<double>(total) / seconds : 0.0;

    if (o.json) {
        std::string s = "{\"a\": " + JsonString(o.a) + ", \"b\": " + JsonString(o.b) +
                        ", \"math\": {\"a\": " + JsonString(MathImport(o.a)) +
                        ", \"b\": " + JsonString(MathImport(o.b)) + "}" +
                        ", \"seed\": " + std::to_string(o.seed) +
                        ", \"table_cases\": " + std::to_string(table.size()) +
                        ", \"generated_cases\": " + std::to_string(o.cases) +
                        ", \"strict_nan\": " + (o.strict_nan ? "true" : "false") +
                        ", \"seconds\": " + std::to_string(seconds) + ", \"entry_points\": [";
        for (int k = 0; k < kKinds; ++k) {
            const Tally& t = tally[k];
            s += std::string(k ? ", " : "") + "{\"name\": " + JsonString(kKindNames[k]) +
                 ", \"cases\": " + std::to_string(t.cases) +
                 ", \"same\": " + std::to_string(t.same) +
                 ", \"nan_only\": " + std::to_string(t.nan_only) +
                 ", \"different\": " + std::to_string(t.different) + "}";
        }
        s += "], \"differences\": [";
        for (size_t i = 0; i < shown.size(); ++i) {
            const Case c = CaseAt(shown[i]);
            Outcome a, b;
            Run(la, c, &a);
            Run(lb, c, &b);
            s += (i ? ", " : "") + JsonCase(o, shown[i], c, a, b, Compare(a, b));
        }
        s += "], \"result\": " + JsonString(failing == 0 ? "same" : "different") + "}";
        std::printf("%s\n", s.c_str());
        return status;
    }

    // Whose atan and cos each side calls: the C runtime's share of the
    // crossings, which two runtimes may rightly round differently.
    std::printf("A: %s (%s)\nB: %s (%s)\n", o.a.c_str(), MathImport(o.a).c_str(), o.b.c_str(),
                MathImport(o.b).c_str());
    std::printf("%" PRIu64 " cases: %zu from the shared table, %" PRIu64
                " generated with seed %" PRIu64 "; %.1f s, %.2f million cases/s\n\n",
                total, table.size(), o.cases, o.seed, seconds, rate / 1e6);
    std::printf("%-42s %12s %12s %9s %10s\n", "entry point", "cases", "same", "NaN only",
                "different");
    for (int k = 0; k < kKinds; ++k) {
        const Tally& t = tally[k];
        std::printf("%-42s %12" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 "\n", kKindNames[k],
                    t.cases, t.same, t.nan_only, t.different);
    }
    std::printf("%-42s %12" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 "\n", "all", all.cases,
                all.same, all.nan_only, all.different);
    if (all.nan_only != 0) {
        std::printf("\nNaN only: both sides NaN, with another sign or payload (%s).\n",
                    o.strict_nan ? "counted as differences: --strict-nan" : "not a failure");
    }
    if (!shown.empty()) {
        std::printf("\nthe first %zu of %" PRIu64 " differing cases:\n\n", shown.size(), failing);
        for (uint64_t index : shown) {
            const Case c = CaseAt(index);
            Outcome a, b;
            Run(la, c, &a);
            Run(lb, c, &b);
            PrintCase(o, index, c, a, b, Compare(a, b));
            std::printf("\n");
        }
    }
    std::printf(failing == 0 ? "\nresult: the same bits from every entry point on every case\n"
                             : "result: DIFFERENT\n");
    return status;
}

} // namespace
} // namespace vxcompare

int main(int argc, char** argv) {
    return vxcompare::Main(argc, argv);
}
