// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the circle routines cost through the DLL, on Windows, against what
// their arithmetic costs: each routine is timed as a host calls it (through
// the import library into Vardimox.dll), as a copy of the DLL's entry points
// compiled into this program (the same code and calling convention, without
// the DLL boundary), and as the library's own inline arithmetic compiled into
// this program (the floor), on the same inputs.
// Every measurement is the fastest of several repetitions, run in random
// order. Built for both architectures; run under Wine here and natively on
// Windows. Without the C runtime: kernel32's performance counter for time,
// its console for the table.
//
//   vardimox_win_bench [smoke] [--baseline PATH]
//     smoke       one short repetition, for the suite
//     --baseline  another build of the DLL (say the 1.0.0 release), timed on
//                 the same inputs in the same random order through
//                 GetProcAddress, with the ratio DLL / baseline per path. It
//                 is loaded from a copy under another name: a DLL of the same
//                 name as one already loaded is that one.
#include "circles/intersect_circle_line.h"
#include "circles/intersect_circles.h"

#include "host.h"
#include "random_run.h"

extern "C" {
// The copy of the entry points (bench/CMakeLists.txt).
int __cdecl HostCopyValidPoints(double x1, double y1, double r1, double x2, double y2, double r2);
int __cdecl HostCopyTypeIntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2,
                                         double r2);
int __cdecl HostCopyIntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                     CFloatPoint* PtOut, CFloatPoint* PtRef);
int __cdecl HostCopyIntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                        double x2, double y2, CFloatPoint* PtOut,
                                        CFloatPoint* PtRef);

__declspec(dllimport) BOOL __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) BOOL __stdcall QueryPerformanceFrequency(long long* frequency);
__declspec(dllimport) const char* __stdcall GetCommandLineA();
__declspec(dllimport) BOOL __stdcall CopyFileA(const char* from, const char* to, BOOL fail);
__declspec(dllimport) BOOL __stdcall DeleteFileA(const char* name);
__declspec(dllimport) DWORD __stdcall GetTempPathA(DWORD size, char* buffer);
__declspec(dllimport) DWORD __stdcall GetCurrentProcessId();
}

namespace {

constexpr int kInputs = 4096;

struct CirclesInput {
    CFloatPoint c1, c2, ref;
    double r1, r2;
};

struct LineInput {
    double cx, cy, r, x1, y1, x2, y2;
    CFloatPoint ref;
};

CirclesInput circles[3][kInputs]; // general position, same y, apart
LineInput lines[2][kInputs];      // cutting, missing

// The shared stream of the test hosts, with uniform doubles.
struct Rng : vxrandom::Rng {
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
    double Uniform(double lo, double hi) { return lo + ((hi - lo) * Unit()); }
};

// The same shapes as the Linux benchmark's sets.
void MakeInputs() {
    Rng rng{{20261222}};
    for (int set = 0; set < 3; ++set) {
        for (CirclesInput& in : circles[set]) {
            const double x1 = rng.Uniform(-100, 100);
            const double y1 = rng.Uniform(-100, 100);
            const double d = 10.0 * rng.Uniform(0.1, 1.0);
            const double angle = 6.283185307179586 * rng.Uniform(0.1, 1.0);
            const double c = cos(angle);
            const double s = cos(angle - 1.5707963267948966);
            in.c1 = CFloatPoint(x1, y1);
            in.c2 = CFloatPoint(x1 + (d * c), set == 1 ? y1 : y1 + (d * s));
            const double k = set == 2 ? 0.3 : 1.0;
            const double lo = set == 2 ? 0.0 : 0.6;
            in.r1 = k * d * (lo + ((1.0 - lo) * rng.Uniform(0.1, 1.0)));
            in.r2 = k * d * (lo + ((1.0 - lo) * rng.Uniform(0.1, 1.0)));
            in.ref = CFloatPoint(rng.Uniform(-100, 100), rng.Uniform(-100, 100));
        }
    }
    for (int set = 0; set < 2; ++set) {
        for (LineInput& in : lines[set]) {
            in.cx = rng.Uniform(-100, 100);
            in.cy = rng.Uniform(-100, 100);
            in.r = 10.0 * rng.Uniform(0.1, 1.0);
            const double u = rng.Uniform(0.1, 1.0);
            const double dist = in.r * (set == 0 ? 0.9 * u : 1.1 + u);
            const double angle = 6.283185307179586 * rng.Uniform(0.1, 1.0);
            const double nx = cos(angle);
            const double ny = cos(angle - 1.5707963267948966);
            const double px = in.cx + (dist * nx);
            const double py = in.cy + (dist * ny);
            in.x1 = px - (20.0 * ny);
            in.y1 = py + (20.0 * nx);
            in.x2 = px + (17.0 * ny);
            in.y2 = py - (17.0 * nx);
            in.ref = CFloatPoint(rng.Uniform(-100, 100), rng.Uniform(-100, 100));
        }
    }
}

// What the calls produce goes here, so that no call can be left out.
volatile double sink;

enum Routine {
    kCirclesGeneral,
    kCirclesSameY,
    kCirclesApart,
    kLineCutting,
    kLineMissing,
    kType,
    kValid,
    kRoutines
};
const char* const kNames[kRoutines] = {"IntersectCircles, general position",
                                       "IntersectCircles, same y",
                                       "IntersectCircles, apart",
                                       "IntersectCircleLine, cutting",
                                       "IntersectCircleLine, missing",
                                       "TypeIntersectCircles",
                                       "ValidPoints"};

// The routine behind the DLL cannot know whether the reference pointer is
// null, and computes both crossings so that it can rank them; the floor must
// not know either (as in the Linux benchmark), or the compiler drops the
// losing crossing of every call without a reference and times less work than
// the DLL does.
template <class T> void Unknown(T*& p) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__ volatile("" : "+r"(p));
#else
    T* volatile hidden = p;
    p = hidden;
#endif
}

// The baseline build's entry points.
struct BaselineApi {
    int(__cdecl* valid)(double, double, double, double, double, double);
    int(__cdecl* type)(CFloatPoint, double, CFloatPoint, double);
    int(__cdecl* circles)(CFloatPoint, double, CFloatPoint, double, CFloatPoint*, CFloatPoint*);
    int(__cdecl* line)(double, double, double, double, double, double, double, CFloatPoint*,
                       CFloatPoint*);
} base;

// The ways of running a routine; kBase only with --baseline.
enum Impl { kDll, kCopy, kFloor, kBase, kImpls };

// One pass over the inputs of a routine, one way, with or without a
// reference point.
template <Impl impl> double Pass(Routine r, bool with_ref) {
    double acc = 0.0;
    CFloatPoint out[2];
    if (r <= kCirclesApart) {
        const CirclesInput* set = circles[r - kCirclesGeneral];
        for (int i = 0; i < kInputs; ++i) {
            const CirclesInput& in = set[i];
            CFloatPoint* ref = with_ref ? const_cast<CFloatPoint*>(&in.ref) : nullptr;
            Unknown(ref);
            int n;
            if (impl == kBase) {
                n = base.circles(in.c1, in.r1, in.c2, in.r2, out, ref);
            } else if (impl == kFloor) {
                n = vardimox::IntersectCircles(vardimox::Vec{in.c1.x, in.c1.y}, in.r1,
                                               vardimox::Vec{in.c2.x, in.c2.y}, in.r2, out, ref);
            } else if (impl == kCopy) {
                n = HostCopyIntersectCircles(in.c1, in.r1, in.c2, in.r2, out, ref);
            } else {
                n = IntersectCircles(in.c1, in.r1, in.c2, in.r2, out, ref);
            }
            // Every coordinate written is used, so the floor computes all the
            // exported routine computes.
            acc += n + out[0].x + out[0].y;
        }
    } else if (r <= kLineMissing) {
        const LineInput* set = lines[r - kLineCutting];
        for (int i = 0; i < kInputs; ++i) {
            const LineInput& in = set[i];
            CFloatPoint* ref = with_ref ? const_cast<CFloatPoint*>(&in.ref) : nullptr;
            Unknown(ref);
            int n;
            if (impl == kBase) {
                n = base.line(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2, out, ref);
            } else if (impl == kFloor) {
                n = vardimox::IntersectCircleLine(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2,
                                                  out, ref);
            } else if (impl == kCopy) {
                n = HostCopyIntersectCircleLine(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2, out,
                                                ref);
            } else {
                n = IntersectCircleLine(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2, out, ref);
            }
            acc += n + out[0].x + out[0].y + out[1].x + out[1].y;
        }
    } else {
        const CirclesInput* set = circles[kCirclesGeneral];
        for (int i = 0; i < kInputs; ++i) {
            const CirclesInput& in = set[i];
            int n;
            if (impl == kBase) {
                n = r == kType ? base.type(in.c1, in.r1, in.c2, in.r2)
                               : base.valid(in.c1.x, in.c1.y, in.r1, in.c2.x, in.c2.y, in.r2);
            } else if (r == kType) {
                n = impl == kFloor
                        ? vardimox::TypeIntersectCircles(vardimox::Vec{in.c1.x, in.c1.y}, in.r1,
                                                         vardimox::Vec{in.c2.x, in.c2.y}, in.r2)
                    : impl == kCopy ? HostCopyTypeIntersectCircles(in.c1, in.r1, in.c2, in.r2)
                                    : TypeIntersectCircles(in.c1, in.r1, in.c2, in.r2);
            } else {
                n = impl == kFloor
                        ? vardimox::ValidPoints(in.c1.x, in.c1.y, in.r1, in.c2.x, in.c2.y, in.r2)
                    : impl == kCopy
                        ? HostCopyValidPoints(in.c1.x, in.c1.y, in.r1, in.c2.x, in.c2.y, in.r2)
                        : ValidPoints(in.c1.x, in.c1.y, in.r1, in.c2.x, in.c2.y, in.r2);
            }
            acc += n;
        }
    }
    return acc;
}

long long Now() {
    long long t = 0;
    QueryPerformanceCounter(&t);
    return t;
}

// ns per call of one measurement: `passes` passes, timed together.
double Measure(Routine r, bool with_ref, Impl impl, int passes, double ticks_per_ns) {
    const long long start = Now();
    double acc = 0.0;
    for (int p = 0; p < passes; ++p) {
        acc += impl == kFloor  ? Pass<kFloor>(r, with_ref)
               : impl == kCopy ? Pass<kCopy>(r, with_ref)
               : impl == kBase ? Pass<kBase>(r, with_ref)
                               : Pass<kDll>(r, with_ref);
    }
    const long long end = Now();
    sink = acc;
    return static_cast<double>(end - start) / ticks_per_ns /
           (static_cast<double>(passes) * kInputs);
}

// Text without a C runtime: fixed-point numbers, padded columns.
struct Line {
    char text[160];
    int len = 0;
    void Put(const char* s) {
        while (*s != '\0' && len < 158) {
            text[len++] = *s++;
        }
        text[len] = '\0';
    }
    // 32-bit arithmetic only: 64-bit division needs helpers of the C runtime
    // on x86. Values up to about 4e6 with three decimals.
    void Fixed(double v, int decimals) {
        if (v < 0) {
            Put("-");
            v = -v;
        }
        unsigned scale = 1;
        for (int i = 0; i < decimals; ++i) {
            scale *= 10;
        }
        const double scaled = (v * static_cast<double>(scale)) + 0.5;
        const unsigned n = scaled < 4e9 ? static_cast<unsigned>(scaled) : 4000000000u;
        char digits[16];
        int d = 0;
        unsigned whole = n / scale;
        do {
            digits[d++] = static_cast<char>('0' + (whole % 10));
            whole /= 10;
        } while (whole != 0);
        char buf[32];
        int b = 0;
        while (d > 0) {
            buf[b++] = digits[--d];
        }
        if (decimals > 0) {
            buf[b++] = '.';
            unsigned frac = n % scale;
            for (int i = decimals - 1; i >= 0; --i) {
                buf[b + i] = static_cast<char>('0' + (frac % 10));
                frac /= 10;
            }
            b += decimals;
        }
        buf[b] = '\0';
        Put(buf);
    }
    void PadTo(int column) {
        while (len < column && len < 158) {
            text[len++] = ' ';
        }
        text[len] = '\0';
    }
};

// The next word of the command line at *p (quoted or not, as Windows passes
// it) into word; false at the end of the line.
bool NextWord(const char** p, char* word, int size) {
    const char* q = *p;
    for (; *q == ' ' || *q == '\t'; ++q) {
    }
    if (*q == '\0') {
        *p = q;
        return false;
    }
    int n = 0;
    const bool quoted = *q == '"';
    q += quoted ? 1 : 0;
    for (; *q != '\0' && (quoted ? *q != '"' : (*q != ' ' && *q != '\t')); ++q) {
        if (n < size - 1) {
            word[n++] = *q;
        }
    }
    if (quoted && *q == '"') {
        ++q;
    }
    word[n] = '\0';
    *p = q;
    return true;
}

bool Same(const char* a, const char* b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The copy of the baseline DLL, removed at exit.
char base_copy[300];
HMODULE base_module = nullptr;

// Copies the DLL at path and loads the copy; false, with a message, where
// that fails.
bool LoadBaseline(const char* path) {
    char from[260];
    int n = 0;
    while (*path != '\0' && n < 259) {
        from[n++] = *path++;
    }
    from[n] = '\0';
    const DWORD len = GetTempPathA(200, base_copy);
    if (len == 0 || len >= 200) {
        vxhost::Print("vardimox_win_bench: no temporary folder for the baseline's copy\n");
        return false;
    }
    // One name per process, so that two runs at once do not share the copy.
    Line name;
    name.Put(base_copy);
    name.Put("vardimox-bench-baseline-");
    name.Fixed(static_cast<double>(GetCurrentProcessId()), 0);
    name.Put(".dll");
    for (int i = 0; i <= name.len; ++i) {
        base_copy[i] = name.text[i];
    }
    if (!CopyFileA(from, base_copy, 0)) {
        vxhost::Print("vardimox_win_bench: cannot copy the baseline ");
        vxhost::Print(from);
        vxhost::Print("\n");
        return false;
    }
    base_module = LoadLibraryA(base_copy);
    if (base_module == nullptr) {
        vxhost::Print("vardimox_win_bench: cannot load the baseline ");
        vxhost::Print(from);
        vxhost::Print("\n");
        return false;
    }
    base.valid = reinterpret_cast<decltype(base.valid)>(GetProcAddress(base_module, "ValidPoints"));
    base.type =
        reinterpret_cast<decltype(base.type)>(GetProcAddress(base_module, "TypeIntersectCircles"));
    base.circles =
        reinterpret_cast<decltype(base.circles)>(GetProcAddress(base_module, "IntersectCircles"));
    base.line =
        reinterpret_cast<decltype(base.line)>(GetProcAddress(base_module, "IntersectCircleLine"));
    if (!base.valid || !base.type || !base.circles || !base.line) {
        vxhost::Print("vardimox_win_bench: the baseline lacks an entry point\n");
        return false;
    }
    return true;
}

void Exit(unsigned code) {
    if (base_module != nullptr) {
        FreeLibrary(base_module);
        DeleteFileA(base_copy);
    }
    ExitProcess(code);
}

} // namespace

extern "C" void mainCRTStartup() {
    bool smoke = false;
    bool with_base = false;
    const char* p = GetCommandLineA();
    char word[260];
    // The program's own path first; then smoke and --baseline PATH, each a
    // whole word, and nothing else.
    NextWord(&p, word, sizeof word);
    while (NextWord(&p, word, sizeof word)) {
        if (Same(word, "smoke")) {
            smoke = true;
        } else if (Same(word, "--baseline") && !with_base && NextWord(&p, word, sizeof word)) {
            if (!LoadBaseline(word)) {
                Exit(2);
            }
            with_base = true;
        } else {
            vxhost::Print("usage: vardimox_win_bench [smoke] [--baseline DLL]\n");
            Exit(2);
        }
    }
    const int impls = with_base ? kImpls : kBase;
    long long frequency = 0;
    QueryPerformanceFrequency(&frequency);
    const double ticks_per_ns = static_cast<double>(frequency) / 1e9;
    MakeInputs();

    // Each measurement: a routine, with or without a reference, one way. The
    // circle-pair routines take no reference.
    struct Slot {
        Routine routine;
        bool with_ref;
        Impl impl;
        double best;
    };
    Slot slots[kImpls * (5 * 2 + 2)];
    int count = 0;
    for (int r = 0; r < kRoutines; ++r) {
        for (int ref = 0; ref < (r <= kLineMissing ? 2 : 1); ++ref) {
            for (int impl = 0; impl < impls; ++impl) {
                slots[count++] =
                    Slot{static_cast<Routine>(r), ref == 1, static_cast<Impl>(impl), 1e300};
            }
        }
    }
    const int repetitions = smoke ? 1 : 9;
    const int passes = smoke ? 2 : 200;
    Rng order{{7}};
    for (int rep = 0; rep < repetitions; ++rep) {
        int perm[sizeof slots / sizeof slots[0]];
        for (int i = 0; i < count; ++i) {
            perm[i] = i;
        }
        for (int i = count - 1; i > 0; --i) {
            const int j = static_cast<int>(static_cast<unsigned>(order.Next() >> 32) %
                                           static_cast<unsigned>(i + 1));
            const int t = perm[i];
            perm[i] = perm[j];
            perm[j] = t;
        }
        for (int i = 0; i < count; ++i) {
            Slot& s = slots[perm[i]];
            const double ns = Measure(s.routine, s.with_ref, s.impl, passes, ticks_per_ns);
            if (ns < s.best) {
                s.best = ns;
            }
        }
    }

    vxhost::Print(sizeof(void*) == 8 ? "Vardimox.dll, x64" : "Vardimox.dll, x86");
    vxhost::Print(smoke ? " (smoke run)\n" : "; fastest of 9 repetitions in random order\n");
    vxhost::Print("ns per call; copy: the DLL's entry points compiled into this program\n");
    vxhost::Print("routine / inputs                                       DLL     copy    floor");
    vxhost::Print(with_base ? "  DLL/floor  copy/floor     base   DLL/base\n"
                            : "  DLL/floor  copy/floor\n");
    for (int i = 0; i < count; i += impls) {
        const Slot& dll = slots[i + kDll];
        Line l;
        l.Put(kNames[dll.routine]);
        if (dll.routine <= kLineMissing) {
            l.Put(dll.with_ref ? ", reference" : ", no reference");
        }
        int column = 60;
        for (int impl = 0; impl < kBase; ++impl) {
            Line n;
            n.Fixed(slots[i + impl].best, 2);
            l.PadTo(column - n.len);
            l.Put(n.text);
            column += 9;
        }
        const double floor = slots[i + kFloor].best;
        for (int impl = kDll; impl <= kCopy; ++impl) {
            Line n;
            n.Fixed(slots[i + impl].best / floor, 3);
            l.PadTo(column + 2 - n.len);
            l.Put(n.text);
            column += 12;
        }
        if (with_base) {
            Line b;
            b.Fixed(slots[i + kBase].best, 2);
            l.PadTo(column + 1 - b.len);
            l.Put(b.text);
            Line q;
            q.Fixed(dll.best / slots[i + kBase].best, 3);
            l.PadTo(column + 12 - q.len);
            l.Put(q.text);
        }
        l.Put("\n");
        vxhost::Print(l.text);
    }
    Exit(0);
}
