// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "replay.h"

#include "library.h"
#include "trace_info.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vxtrace {

using vxcompare::Library;
using vxcompare::Point;

namespace {

constexpr uint64_t kCanary = 0x7ff4a5a5deadbeefULL; // the recorder's, too

Point PointOf(const uint64_t* bits) {
    Point p;
    std::memcpy(&p.x, &bits[0], 8);
    std::memcpy(&p.y, &bits[1], 8);
    return p;
}

double D(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

void Take(Record::Out* o, unsigned i, const Point* p) {
    std::memcpy(&o->after[2 * i], &p->x, 8);
    std::memcpy(&o->after[2 * i + 1], &p->y, 8);
}

bool IsNaN(uint64_t u) {
    return (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL;
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VXT_FP_ENV 1
// The call runs in the floating-point environment the host's call ran in
// (the x87 control word, MXCSR's control bits): a C library's atan and cos
// may follow the x87 precision, and a host may have changed the rounding.
// The tool's own is put back after the call.
struct FpScope {
    uint16_t cw = 0;
    uint32_t csr = 0;
    bool set = false;
    explicit FpScope(uint32_t env) {
        if (env == 0) {
            return;
        }
        __asm__ volatile("fnstcw %0" : "=m"(cw));
        __asm__ volatile("stmxcsr %0" : "=m"(csr));
        const uint16_t want_cw = static_cast<uint16_t>(env & 0xffffu);
        const uint32_t want_csr = (env >> 16) & 0xffc0u; // no sticky flag
        __asm__ volatile("fldcw %0" : : "m"(want_cw));
        __asm__ volatile("ldmxcsr %0" : : "m"(want_csr));
        set = true;
    }
    ~FpScope() {
        if (set) {
            __asm__ volatile("fldcw %0" : : "m"(cw));
            __asm__ volatile("ldmxcsr %0" : : "m"(csr));
        }
    }
};
#else
struct FpScope {
    explicit FpScope(uint32_t) {}
};
#endif

} // namespace

void Replay(const Library& lib, const Record& r, Record::Out* o) {
    *o = Record::Out();
    FpScope fp(r.env);
    const uint64_t* v = r.values;
    switch (r.entry) {
    case kCtorVoid:
    case kCtorDD:
    case kCtorIII: {
        const uint64_t canary[2] = {kCanary, kCanary};
        Point p = PointOf(canary);
        if (r.entry == kCtorVoid) {
            lib.CtorVoid(&p);
        } else if (r.entry == kCtorDD) {
            lib.CtorDD(&p, D(v[0]), D(v[1]));
        } else {
            lib.CtorIII(&p, r.ints[0], r.ints[1], r.ints[2]);
        }
        Take(o, 0, &p);
        break;
    }
    case kAssign:
    case kEqual:
    case kSub:
    case kDistance: {
        Point self = PointOf(&r.before[0]);
        Point other = PointOf(&r.before[2]);
        Point* ps = &self;
        Point* po = (r.flags & kOtherIsSelf) ? &self : &other;
        if (r.entry == kAssign) {
            o->ret = lib.Assign(ps, po) == ps ? 1 : 0;
        } else if (r.entry == kEqual) {
            o->ret = lib.Equal(ps, po);
        } else if (r.entry == kSub) {
            const uint64_t canary[2] = {kCanary, kCanary};
            Point res = PointOf(canary);
            lib.Sub(ps, po, &res);
            std::memcpy(&o->res[0], &res.x, 8);
            std::memcpy(&o->res[1], &res.y, 8);
        } else {
            const double d = lib.Distance(ps, po);
            std::memcpy(&o->res[0], &d, 8);
        }
        Take(o, 0, ps);
        Take(o, 1, po);
        break;
    }
    case kModulo:
    case kModuloSquare: {
        Point self = PointOf(&r.before[0]);
        const double d = r.entry == kModulo ? lib.Modulo(&self) : lib.ModuloSquare(&self);
        std::memcpy(&o->res[0], &d, 8);
        Take(o, 0, &self);
        break;
    }
    case kSetPoint: {
        Point self = PointOf(&r.before[0]);
        lib.SetPoint(&self, D(v[0]), D(v[1]));
        Take(o, 0, &self);
        break;
    }
    case kValidPoints:
        o->ret = lib.ValidPoints(D(v[0]), D(v[1]), D(v[2]), D(v[3]), D(v[4]), D(v[5]));
        break;
    case kTypeIntersectCircles:
        o->ret = lib.TypeIntersectCircles(Point{D(v[0]), D(v[1])}, D(v[2]), Point{D(v[3]), D(v[4])},
                                          D(v[5]));
        break;
    case kIntersectCircles: {
        Point out = PointOf(&r.before[0]);
        Point ref{0, 0};
        Point* pref = nullptr;
        if (r.ref() == kRefSeparate) {
            ref = PointOf(&r.before[2]);
            pref = &ref;
        } else if (r.ref() == kRefIsOut) {
            pref = &out;
        }
        o->ret = lib.IntersectCircles(Point{D(v[0]), D(v[1])}, D(v[2]), Point{D(v[3]), D(v[4])},
                                      D(v[5]), &out, pref);
        Take(o, 0, &out);
        if (r.ref() == kRefSeparate) {
            Take(o, 1, &ref);
        }
        break;
    }
    case kIntersectCircleLine: {
        Point slots[2] = {PointOf(&r.before[0]), PointOf(&r.before[2])};
        Point ref{0, 0};
        Point* pref = nullptr;
        if (r.ref() == kRefSeparate) {
            ref = PointOf(&r.before[4]);
            pref = &ref;
        } else if (r.ref() == kRefIsOut) {
            pref = &slots[0];
        } else if (r.ref() == kRefIsSlot1) {
            pref = &slots[1];
        }
        o->ret = lib.IntersectCircleLine(D(v[0]), D(v[1]), D(v[2]), D(v[3]), D(v[4]), D(v[5]),
                                         D(v[6]), slots, pref);
        Take(o, 0, &slots[0]);
        Take(o, 1, &slots[1]);
        if (r.ref() == kRefSeparate) {
            Take(o, 2, &ref);
        }
        break;
    }
    default:
        break;
    }
}

Verdict Compare(const Record& r, const Record::Out& a, const Record::Out& b) {
    if (kShapes[r.entry].result == kResInt && a.ret != b.ret) {
        return kDifferent;
    }
    Verdict v = kSame;
    auto one = [&](uint64_t x, uint64_t y) {
        if (x == y) {
            return true;
        }
        if (IsNaN(x) && IsNaN(y)) {
            v = kNaNOnly;
            return true;
        }
        return false;
    };
    for (unsigned i = 0; i < r.layout.nresult; ++i) {
        if (!one(a.res[i], b.res[i])) {
            return kDifferent;
        }
    }
    for (unsigned i = 0; i < r.layout.nafter; ++i) {
        if (!one(a.after[i], b.after[i])) {
            return kDifferent;
        }
    }
    return v;
}

const char* ValueName(uint8_t entry, unsigned i) {
    static const char* const kPoint[] = {"x", "y"};
    static const char* const kPair[] = {"x1", "y1", "r1", "x2", "y2", "r2"};
    static const char* const kCircles[] = {"c1.x", "c1.y", "r1", "c2.x", "c2.y", "r2"};
    static const char* const kLine[] = {"cx", "cy", "r", "x1", "y1", "x2", "y2"};
    switch (entry) {
    case kCtorDD:
    case kSetPoint:
        return kPoint[i];
    case kValidPoints:
        return kPair[i];
    case kTypeIntersectCircles:
    case kIntersectCircles:
        return kCircles[i];
    case kIntersectCircleLine:
        return kLine[i];
    default:
        return "?";
    }
}

const char* RecordName(const Record& r, unsigned i) {
    static const char* const kMember[] = {"x", "y", "other.x", "other.y"};
    static const char* const kCircles[] = {"PtOut.x", "PtOut.y", "PtRef.x", "PtRef.y"};
    static const char* const kLine[] = {"slot0.x", "slot0.y", "slot1.x",
                                        "slot1.y", "PtRef.x", "PtRef.y"};
    if (r.entry == kIntersectCircles) {
        return kCircles[i];
    }
    if (r.entry == kIntersectCircleLine) {
        return kLine[i];
    }
    return kMember[i];
}

const char* ResultName(uint8_t entry, unsigned i) {
    if (entry == kSub) {
        return i == 0 ? "result.x" : "result.y";
    }
    return entry == kDistance ? "distance" : (entry == kModulo ? "modulo" : "square");
}

const char* RefText(const Record& r) {
    switch (r.ref()) {
    case kRefNone:
        return "PtRef null";
    case kRefSeparate:
        return "PtRef a record of its own";
    case kRefIsOut:
        return r.entry == kIntersectCircleLine ? "PtRef is slot 0" : "PtRef is PtOut";
    default:
        return "PtRef is slot 1";
    }
}

namespace {

const char kUsage[] =
    "usage: vardimox-compare --trace FILE LIB [options]\n"
    "       vardimox-compare --trace FILE A B [options]\n"
    "       vardimox-compare --trace-info FILE [--dump]\n"
    "  --trace FILE LIB  replay every call of the trace on LIB and compare its outputs with\n"
    "                    the recorded ones, bit for bit\n"
    "  --trace FILE A B  replay every call on A and on B and compare the two\n"
    "  --record N        replay record N alone and print its inputs and both outputs\n"
    "  --show K          print the first K differences in full (default 10)\n"
    "  --strict-nan      count NaN results that differ in sign or payload as differences\n"
    "  --json            write the summary and the differences as JSON on stdout\n"
    "  --trace-info FILE the trace's header and counts (--dump: every record as JSON lines)\n"
    "Exit status: 0 the same bits, 1 differences found, 2 usage error, a library that\n"
    "cannot be used, or a trace that cannot be read.\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "vardimox-compare: %s\n%s", message.c_str(), kUsage);
    return 2;
}

struct Options {
    std::string trace;
    std::vector<std::string> libs;
    int show = 10;
    bool strict_nan = false;
    bool json = false;
    bool one = false;
    uint64_t record = 0;
};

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

std::string ReplayLine(const Options& o, uint64_t index) {
    std::string s = "vardimox-compare --trace " + o.trace;
    for (const std::string& l : o.libs) {
        s += " " + l;
    }
    return s + " --record " + std::to_string(index);
}

std::string Value(uint64_t u) {
    return HexBits(u) + " (" + DecimalBits(u) + ")";
}

void PrintInputs(const Record& r) {
    const Shape& s = kShapes[r.entry];
    if (s.ints != 0) {
        std::printf("    ints     %d, %d, %d\n", r.ints[0], r.ints[1], r.ints[2]);
    }
    for (unsigned i = 0; i < s.values; ++i) {
        std::printf("    %-8s %s\n", ValueName(r.entry, i), Value(r.values[i]).c_str());
    }
    for (unsigned i = 0; i < r.layout.nbefore; ++i) {
        std::printf("    %-8s %s (before the call)\n", RecordName(r, i),
                    Value(r.before[i]).c_str());
    }
    if (UsesRef(r.entry)) {
        std::printf("    %s\n", RefText(r));
    }
    if (r.flags & kOtherIsSelf) {
        std::printf("    the argument is the object itself\n");
    }
}

void PrintOut(const char* side, const Record& r, const Record::Out& me, const Record::Out& them) {
    std::printf("  %s:", side);
    if (kShapes[r.entry].result == kResInt) {
        std::printf(" result %d%s", me.ret, me.ret != them.ret ? "   <- differs" : "");
    }
    std::printf("\n");
    for (unsigned i = 0; i < r.layout.nresult; ++i) {
        std::printf("    %-22s %s%s\n", ResultName(r.entry, i), Value(me.res[i]).c_str(),
                    me.res[i] != them.res[i] ? "   <- differs" : "");
    }
    for (unsigned i = 0; i < r.layout.nafter; ++i) {
        const bool untouched = i < r.layout.nbefore && me.after[i] == r.before[i];
        std::printf("    %-22s %s%s%s\n", RecordName(r, i), Value(me.after[i]).c_str(),
                    untouched ? " [as before]" : "",
                    me.after[i] != them.after[i] ? "   <- differs" : "");
    }
}

const char* VerdictText(Verdict v) {
    return v == kSame ? "the same bits"
                      : (v == kNaNOnly ? "NaN sign or payload differs" : "DIFFERENT");
}

void PrintRecord(const Options& o, const Record& r, const Record::Out& a, const Record::Out& b,
                 Verdict v, const char* a_name) {
    std::printf("record %" PRIu64 " (thread %u): %s, %s\n", r.index, r.thread, kEntryNames[r.entry],
                VerdictText(v));
    std::printf("  inputs:\n");
    PrintInputs(r);
    PrintOut(a_name, r, a, b);
    PrintOut("B", r, b, a);
    std::printf("  replay: %s\n", ReplayLine(o, r.index).c_str());
}

std::string JsonOut(const Record& r, const Record::Out& o) {
    std::string s = "{";
    if (kShapes[r.entry].result == kResInt) {
        s += "\"result\": " + std::to_string(o.ret) + ", ";
    }
    s += "\"records\": {";
    bool first = true;
    for (unsigned i = 0; i < r.layout.nresult; ++i) {
        s += (first ? "" : ", ") + JsonString(ResultName(r.entry, i)) + ": " +
             JsonString(HexBits(o.res[i]));
        first = false;
    }
    for (unsigned i = 0; i < r.layout.nafter; ++i) {
        s += (first ? "" : ", ") + JsonString(RecordName(r, i)) + ": " +
             JsonString(HexBits(o.after[i]));
        first = false;
    }
    return s + "}}";
}

std::string JsonRecord(const Options& o, const Record& r, const Record::Out& a,
                       const Record::Out& b, Verdict v) {
    return "{\"record\": " + std::to_string(r.index) + ", \"thread\": " + std::to_string(r.thread) +
           ", \"entry_point\": " + JsonString(kEntryNames[r.entry]) + ", \"verdict\": " +
           JsonString(v == kSame ? "same" : (v == kNaNOnly ? "nan-only" : "different")) +
           ", \"inputs\": " + RecordInputsJson(r) + ", \"a\": " + JsonOut(r, a) +
           ", \"b\": " + JsonOut(r, b) + ", \"replay\": " + JsonString(ReplayLine(o, r.index)) +
           "}";
}

bool ParseCount(const char* text, uint64_t* out) {
    if (text == nullptr || *text < '0' || *text > '9') {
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

} // namespace

int CompareMain(int argc, char** argv) {
    Options o;
    bool info = false, dump = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        uint64_t n = 0;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--trace" || a == "--trace-info") {
            if (i + 1 >= argc || !o.trace.empty()) {
                return Usage(a + " takes one trace file");
            }
            info = a == "--trace-info";
            o.trace = argv[++i];
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--record") {
            if (i + 1 >= argc || !ParseCount(argv[i + 1], &o.record)) {
                return Usage("--record takes a record number");
            }
            ++i;
            o.one = true;
        } else if (a == "--show") {
            if (i + 1 >= argc || !ParseCount(argv[i + 1], &n) || n > 1000000) {
                return Usage("--show takes a count");
            }
            ++i;
            o.show = static_cast<int>(n);
        } else if (a == "--strict-nan") {
            o.strict_nan = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return Usage("unknown option '" + a + "' with --trace");
        } else {
            o.libs.push_back(a);
        }
    }
    if (info) {
        if (!o.libs.empty()) {
            return Usage("--trace-info takes a trace and no library");
        }
        return InfoMain(o.trace, dump, "vardimox-compare");
    }
    if (o.libs.empty() || o.libs.size() > 2) {
        return Usage("--trace FILE needs one library (compared with the recorded outputs) or "
                     "two (compared with each other), got " +
                     std::to_string(o.libs.size()));
    }
    Reader reader;
    if (!reader.Open(o.trace)) {
        std::fprintf(stderr, "vardimox-compare: %s\n", reader.error().c_str());
        return 2;
    }
#if defined(_WIN32)
    // Both libraries load into this process: Windows hands back the module
    // already loaded under a file name, whatever the folder.
    if (o.libs.size() == 2) {
        auto base = [](const std::string& p) {
            const size_t slash = p.find_last_of("/\\");
            std::string b = slash == std::string::npos ? p : p.substr(slash + 1);
            for (char& c : b) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return b;
        };
        if (base(o.libs[0]) == base(o.libs[1])) {
            std::fprintf(
                stderr,
                "vardimox-compare: --trace FILE A B loads both libraries into one process, "
                "which Windows cannot do for two files named %s: copy one under another "
                "file name\n",
                base(o.libs[0]).c_str());
            return 2;
        }
    }
#endif
    std::vector<Library*> libs;
    for (const std::string& path : o.libs) {
        libs.push_back(new Library(path));
        if (!libs.back()->ok()) {
            std::fprintf(stderr, "vardimox-compare: %s\n", libs.back()->error().c_str());
            for (Library* l : libs) {
                delete l;
            }
            return 2;
        }
    }
    const bool two = libs.size() == 2;
    const char* a_name = two ? "A" : "trace";
    auto outcomes = [&](const Record& r, Record::Out* a, Record::Out* b) {
        if (two) {
            Replay(*libs[0], r, a);
            Replay(*libs[1], r, b);
        } else {
            *a = r.out;
            Replay(*libs[0], r, b);
        }
    };
    struct Tally {
        uint64_t cases = 0, same = 0, nan_only = 0, different = 0;
    };
    Tally tally[kEntries];
    std::vector<Record> shown;
    uint64_t failing = 0;
    bool found = false;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    Record r;
    while (reader.Next(&r)) {
        if (o.one && r.index != o.record) {
            continue;
        }
        Record::Out a, b;
        outcomes(r, &a, &b);
        const Verdict v = Compare(r, a, b);
        if (o.one) {
            found = true;
            if (o.json) {
                std::printf("%s\n", JsonRecord(o, r, a, b, v).c_str());
            } else {
                std::printf("trace: %s\n%s%s%s", o.trace.c_str(),
                            two ? "A: " : "B: ", o.libs[0].c_str(), "\n");
                if (two) {
                    std::printf("B: %s\n", o.libs[1].c_str());
                }
                PrintRecord(o, r, a, b, v, a_name);
            }
            status = (v == kDifferent || (v == kNaNOnly && o.strict_nan)) ? 1 : 0;
            break;
        }
        Tally& t = tally[r.entry];
        ++t.cases;
        if (v == kSame) {
            ++t.same;
        } else if (v == kNaNOnly) {
            ++t.nan_only;
        } else {
            ++t.different;
        }
        const bool counts = v == kDifferent || (v == kNaNOnly && o.strict_nan);
        if (counts) {
            ++failing;
            if (static_cast<int>(shown.size()) < o.show) {
                shown.push_back(r);
            }
        }
    }
    const bool read_error = !reader.error().empty();
    if (read_error) {
        std::fprintf(stderr, "vardimox-compare: %s\n", reader.error().c_str());
    }
    if (o.one) {
        for (Library* l : libs) {
            delete l;
        }
        if (read_error) {
            return 2;
        }
        if (!found) {
            std::fprintf(stderr, "vardimox-compare: the trace has no record %" PRIu64 "\n",
                         o.record);
            return 2;
        }
        return status;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Tally all;
    for (const Tally& t : tally) {
        all.cases += t.cases;
        all.same += t.same;
        all.nan_only += t.nan_only;
        all.different += t.different;
    }
    // A trace that cannot be read to its end proves nothing about the rest,
    // and one without a complete record proves nothing at all.
    if (!read_error && all.cases == 0) {
        std::fprintf(stderr, "vardimox-compare: %s holds no complete record: nothing to replay\n",
                     o.trace.c_str());
        for (Library* l : libs) {
            delete l;
        }
        return 2;
    }
    status = read_error ? 2 : (failing == 0 ? 0 : 1);
    const Header& h = reader.header();
    if (o.json) {
        std::string s =
            "{\"trace\": " + JsonString(o.trace) + ", \"target\": " + JsonString(h.target_name) +
            ", \"target_sha256\": " + JsonString(Sha256Hex(h.target_sha)) +
            ", \"a\": " + JsonString(two ? o.libs[0] : "recorded outputs") +
            ", \"b\": " + JsonString(o.libs.back()) +
            ", \"records\": " + std::to_string(all.cases) +
            ", \"torn_tail\": " + (reader.torn().empty() ? "null" : JsonString(reader.torn())) +
            ", \"strict_nan\": " + (o.strict_nan ? "true" : "false") +
            ", \"seconds\": " + std::to_string(seconds) + ", \"entry_points\": [";
        for (int k = 0; k < kEntries; ++k) {
            const Tally& t = tally[k];
            s += std::string(k ? ", " : "") + "{\"name\": " + JsonString(kEntryNames[k]) +
                 ", \"cases\": " + std::to_string(t.cases) +
                 ", \"same\": " + std::to_string(t.same) +
                 ", \"nan_only\": " + std::to_string(t.nan_only) +
                 ", \"different\": " + std::to_string(t.different) + "}";
        }
        s += "], \"differences\": [";
        for (size_t i = 0; i < shown.size(); ++i) {
            Record::Out a, b;
            outcomes(shown[i], &a, &b);
            s += (i ? ", " : "") + JsonRecord(o, shown[i], a, b, Compare(shown[i], a, b));
        }
        s += "], \"result\": " +
             JsonString(status == 2 ? "unreadable" : (status == 0 ? "same" : "different")) + "}";
        std::printf("%s\n", s.c_str());
    } else {
        std::printf("trace: %s (recorded from %s, sha256 %s)\n", o.trace.c_str(),
                    h.target_name.c_str(), Sha256Hex(h.target_sha).substr(0, 16).c_str());
        std::printf("A: %s\nB: %s\n", two ? o.libs[0].c_str() : "the recorded outputs",
                    o.libs.back().c_str());
        std::printf("%" PRIu64 " recorded calls replayed; %.1f s\n", all.cases, seconds);
        if (!reader.torn().empty()) {
            std::printf("torn tail: %s (the complete blocks before it were replayed)\n",
                        reader.torn().c_str());
        }
        std::printf("\n%-42s %12s %12s %9s %10s\n", "entry point", "cases", "same", "NaN only",
                    "different");
        for (int k = 0; k < kEntries; ++k) {
            const Tally& t = tally[k];
            std::printf("%-42s %12" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 "\n",
                        kEntryNames[k], t.cases, t.same, t.nan_only, t.different);
        }
        std::printf("%-42s %12" PRIu64 " %12" PRIu64 " %9" PRIu64 " %10" PRIu64 "\n", "all",
                    all.cases, all.same, all.nan_only, all.different);
        if (all.nan_only != 0) {
            std::printf("\nNaN only: both sides NaN, with another sign or payload (%s).\n",
                        o.strict_nan ? "counted as differences: --strict-nan" : "not a failure");
        }
        if (!shown.empty()) {
            std::printf("\nthe first %zu of %" PRIu64 " differing records:\n\n", shown.size(),
                        failing);
            for (const Record& d : shown) {
                Record::Out a, b;
                outcomes(d, &a, &b);
                PrintRecord(o, d, a, b, Compare(d, a, b), a_name);
                std::printf("\n");
            }
        }
        if (status == 2) {
            std::printf("\nresult: UNREADABLE TRACE: %s\n", reader.error().c_str());
        } else if (status == 0) {
            std::printf("\nresult: the same bits from every entry point on every recorded call\n");
        } else {
            std::printf("result: DIFFERENT\n");
        }
    }
    for (Library* l : libs) {
        delete l;
    }
    return status;
}

} // namespace vxtrace
