// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// What the circle routines cost, against what their arithmetic costs.
// For each routine and input set, three figures from one run:
//   exported  the entry point, called through the shared library as a host
//             calls it;
//   floor     the library's own arithmetic compiled inline into this program,
//             with no call at all: the IEEE square root, the C library's atan
//             and cos, and the operations in between;
//   textbook  the intersection as a user would write it by hand (hypot,
//             projections), not bit-compatible, shown for scale.
// Inputs are a fixed-seed set of 4096 cases per set, walked in order. After
// the runs, a table gives ns per call and each figure's ratio to the floor,
// and the throughput of the exported IntersectCircles on 1 to N threads as a
// fraction of linear scaling.
//
// With --baseline PATH (another build of the library, say the 1.0.0 release)
// each routine is also called through the entry points of both builds by
// address, the library linked in ("current") and the one loaded from PATH
// ("baseline"), on the same inputs, interleaved with everything else; a
// second table gives each path's time and the ratio current / baseline.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include "circles/intersect_circle_line.h"
#include "circles/intersect_circles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kInputs = 4096;

struct CirclesInput {
    double x1, y1, r1, x2, y2, r2;
    // The centres as records too, made before timing starts: constructing a
    // point through the library is a call of its own.
    CFloatPoint c1, c2;
    CFloatPoint ref;
};

struct LineInput {
    double cx, cy, r, x1, y1, x2, y2;
    CFloatPoint ref;
};

enum class CirclesSet { General, SameY, Apart };
enum class LineSet { Cutting, Missing };

std::vector<CirclesInput> MakeCircles(CirclesSet set) {
    std::mt19937_64 rng(set == CirclesSet::General ? 1 : set == CirclesSet::SameY ? 2 : 3);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    std::uniform_real_distribution<double> unit(0.1, 1.0);
    std::vector<CirclesInput> v(kInputs);
    for (auto& in : v) {
        in.x1 = coord(rng);
        in.y1 = coord(rng);
        const double d = 10.0 * unit(rng);
        const double angle = 6.283185307179586 * unit(rng);
        in.x2 = in.x1 + d * std::cos(angle);
        in.y2 = set == CirclesSet::SameY ? in.y1 : in.y1 + d * std::sin(angle);
        if (set == CirclesSet::Apart) {
            in.r1 = 0.3 * d * unit(rng);
            in.r2 = 0.3 * d * unit(rng);
        } else {
            // |r1 - r2| < d < r1 + r2: the circles cross.
            in.r1 = d * (0.6 + 0.4 * unit(rng));
            in.r2 = d * (0.6 + 0.4 * unit(rng));
        }
        in.c1 = CFloatPoint(in.x1, in.y1);
        in.c2 = CFloatPoint(in.x2, in.y2);
        in.ref = CFloatPoint(coord(rng), coord(rng));
    }
    return v;
}

std::vector<LineInput> MakeLines(LineSet set) {
    std::mt19937_64 rng(set == LineSet::Cutting ? 4 : 5);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    std::uniform_real_distribution<double> unit(0.1, 1.0);
    std::vector<LineInput> v(kInputs);
    for (auto& in : v) {
        in.cx = coord(rng);
        in.cy = coord(rng);
        in.r = 10.0 * unit(rng);
        // A line at distance dist from the centre, in direction angle.
        const double dist = in.r * (set == LineSet::Cutting ? 0.9 * unit(rng) : 1.1 + unit(rng));
        const double angle = 6.283185307179586 * unit(rng);
        const double nx = std::cos(angle);
        const double ny = std::sin(angle);
        const double px = in.cx + dist * nx;
        const double py = in.cy + dist * ny;
        in.x1 = px - 20.0 * ny;
        in.y1 = py + 20.0 * nx;
        in.x2 = px + 17.0 * ny;
        in.y2 = py - 17.0 * nx;
        in.ref = CFloatPoint(coord(rng), coord(rng));
    }
    return v;
}

// The crossing of two circles as commonly written by hand.
int TextbookCircles(double x1, double y1, double r1, double x2, double y2, double r2,
                    CFloatPoint* out, const CFloatPoint* ref) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double d = std::hypot(dx, dy);
    if (d > r1 + r2 || d < std::fabs(r1 - r2) || d == 0.0) {
        return 0;
    }
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const double xm = x1 + a * dx / d;
    const double ym = y1 + a * dy / d;
    const double ax = xm + h * dy / d;
    const double ay = ym - h * dx / d;
    const double bx = xm - h * dy / d;
    const double by = ym + h * dx / d;
    bool first = true;
    if (ref != nullptr) {
        const double da = (ref->x - ax) * (ref->x - ax) + (ref->y - ay) * (ref->y - ay);
        const double db = (ref->x - bx) * (ref->x - bx) + (ref->y - by) * (ref->y - by);
        first = da < db;
    }
    out->x = first ? ax : bx;
    out->y = first ? ay : by;
    return 1;
}

// The crossings of a circle and a line, parametric form.
int TextbookLine(double cx, double cy, double r, double x1, double y1, double x2, double y2,
                 CFloatPoint* out, const CFloatPoint* ref) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double fx = x1 - cx;
    const double fy = y1 - cy;
    const double a = dx * dx + dy * dy;
    const double b = 2.0 * (fx * dx + fy * dy);
    const double c = fx * fx + fy * fy - r * r;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) {
        return 0;
    }
    const double s = std::sqrt(disc);
    const double t1 = (-b + s) / (2.0 * a);
    const double t2 = (-b - s) / (2.0 * a);
    CFloatPoint p(x1 + t1 * dx, y1 + t1 * dy);
    CFloatPoint q(x1 + t2 * dx, y1 + t2 * dy);
    if (disc == 0.0) {
        out[0] = p;
        return 1;
    }
    if (ref != nullptr &&
        std::hypot(ref->x - q.x, ref->y - q.y) < std::hypot(ref->x - p.x, ref->y - p.y)) {
        std::swap(p, q);
    }
    out[0] = p;
    out[1] = q;
    return 2;
}

enum class Impl { Exported, Floor, Textbook, Current, Baseline };

// The entry points of one build, by address.
struct Api {
    int (*circles)(CFloatPoint, double, CFloatPoint, double, CFloatPoint*, CFloatPoint*);
    int (*line)(double, double, double, double, double, double, double, CFloatPoint*, CFloatPoint*);
    int (*type)(CFloatPoint, double, CFloatPoint, double);
    int (*valid)(double, double, double, double, double, double);
};
Api apis[2]; // current, baseline

template <Impl impl> const Api& ApiOf() {
    return apis[impl == Impl::Baseline ? 1 : 0];
}

// Loads the baseline build; it is another file than the linked library, so
// the loader maps it as a library of its own even though the names match.
bool LoadBaseline(const char* path) {
    apis[0] = Api{&IntersectCircles, &IntersectCircleLine, &TypeIntersectCircles, &ValidPoints};
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "vardimox_bench: cannot load the baseline: %s\n", dlerror());
        return false;
    }
    Api& b = apis[1];
    const std::pair<void**, const char*> symbols[] = {
        {reinterpret_cast<void**>(&b.circles), "IntersectCircles"},
        {reinterpret_cast<void**>(&b.line), "IntersectCircleLine"},
        {reinterpret_cast<void**>(&b.type), "TypeIntersectCircles"},
        {reinterpret_cast<void**>(&b.valid), "ValidPoints"}};
    for (const auto& [slot, name] : symbols) {
        *slot = dlsym(handle, name);
        if (*slot == nullptr) {
            std::fprintf(stderr, "vardimox_bench: %s does not export %s\n", path, name);
            return false;
        }
    }
    if (b.circles == apis[0].circles) {
        std::fprintf(stderr, "vardimox_bench: %s is the linked library itself\n", path);
        return false;
    }
    return true;
}

template <Impl impl> void BM_Circles(benchmark::State& state, CirclesSet set, bool with_ref) {
    const std::vector<CirclesInput> inputs = MakeCircles(set);
    CFloatPoint out;
    std::size_t i = 0;
    long found = 0;
    for (auto _ : state) {
        const CirclesInput& in = inputs[i];
        i = (i + 1) % kInputs;
        CFloatPoint* ref = with_ref ? const_cast<CFloatPoint*>(&in.ref) : nullptr;
        // Opaque to the optimiser, as to the library: the reference might be
        // the output record.
        benchmark::DoNotOptimize(ref);
        int r;
        if constexpr (impl == Impl::Exported) {
            r = IntersectCircles(in.c1, in.r1, in.c2, in.r2, &out, ref);
        } else if constexpr (impl == Impl::Current || impl == Impl::Baseline) {
            r = ApiOf<impl>().circles(in.c1, in.r1, in.c2, in.r2, &out, ref);
        } else if constexpr (impl == Impl::Floor) {
            r = vardimox::IntersectCircles(vardimox::Vec{in.x1, in.y1}, in.r1,
                                           vardimox::Vec{in.x2, in.y2}, in.r2, &out, ref);
        } else {
            r = TextbookCircles(in.x1, in.y1, in.r1, in.x2, in.y2, in.r2, &out, ref);
        }
        found += r;
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

template <Impl impl> void BM_Line(benchmark::State& state, LineSet set, bool with_ref) {
    const std::vector<LineInput> inputs = MakeLines(set);
    CFloatPoint slots[2];
    std::size_t i = 0;
    long found = 0;
    for (auto _ : state) {
        const LineInput& in = inputs[i];
        i = (i + 1) % kInputs;
        CFloatPoint* ref = with_ref ? const_cast<CFloatPoint*>(&in.ref) : nullptr;
        // Opaque to the optimiser, as to the library: the reference might be
        // one of the slots.
        benchmark::DoNotOptimize(ref);
        int r;
        if constexpr (impl == Impl::Exported) {
            r = IntersectCircleLine(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2, slots, ref);
        } else if constexpr (impl == Impl::Current || impl == Impl::Baseline) {
            r = ApiOf<impl>().line(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2, slots, ref);
        } else if constexpr (impl == Impl::Floor) {
            r = vardimox::IntersectCircleLine(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2, slots,
                                              ref);
        } else {
            r = TextbookLine(in.cx, in.cy, in.r, in.x1, in.y1, in.x2, in.y2, slots, ref);
        }
        found += r;
        benchmark::DoNotOptimize(slots);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

template <Impl impl> void BM_Pair(benchmark::State& state, bool type) {
    const std::vector<CirclesInput> inputs = MakeCircles(CirclesSet::General);
    std::size_t i = 0;
    for (auto _ : state) {
        const CirclesInput& in = inputs[i];
        i = (i + 1) % kInputs;
        int r;
        if constexpr (impl == Impl::Exported) {
            r = type ? TypeIntersectCircles(in.c1, in.r1, in.c2, in.r2)
                     : ValidPoints(in.x1, in.y1, in.r1, in.x2, in.y2, in.r2);
        } else if constexpr (impl == Impl::Current || impl == Impl::Baseline) {
            r = type ? ApiOf<impl>().type(in.c1, in.r1, in.c2, in.r2)
                     : ApiOf<impl>().valid(in.x1, in.y1, in.r1, in.x2, in.y2, in.r2);
        } else {
            r = type ? vardimox::TypeIntersectCircles(vardimox::Vec{in.x1, in.y1}, in.r1,
                                                      vardimox::Vec{in.x2, in.y2}, in.r2)
                     : vardimox::ValidPoints(in.x1, in.y1, in.r1, in.x2, in.y2, in.r2);
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

// Collects the runs to print the ratio table after the console output. Over
// repetitions it keeps each benchmark's fastest time and highest rate: on a
// shared machine noise only ever adds time.
// The cores this process may run on (its affinity mask), which a container or
// taskset can make fewer than the machine's hardware threads.
unsigned AllowedCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return std::max(1u, std::thread::hardware_concurrency());
    }
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.benchmark_name();
            const double ns = run.GetAdjustedRealTime();
            auto known = ns_.find(name);
            if (known == ns_.end() || ns < known->second) {
                ns_[name] = ns;
            }
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && it->second.value > rate_[name]) {
                rate_[name] = it->second.value;
            }
        }
    }

    void PrintRatios() const {
        std::printf("\n%-44s %10s %10s %10s %9s %9s\n", "routine / inputs", "exported", "floor",
                    "textbook", "exp/floor", "txt/floor");
        for (const auto& [name, ns] : ns_) {
            const std::string suffix = "/floor";
            if (name.size() < suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            const std::string base = name.substr(0, name.size() - suffix.size());
            const double floor = ns;
            const double exported = Lookup(base + "/exported");
            const double textbook = Lookup(base + "/textbook");
            std::printf("%-44s %8.2fns %8.2fns ", base.c_str(), exported, floor);
            if (textbook > 0) {
                std::printf("%8.2fns ", textbook);
            } else {
                std::printf("%10s ", "-");
            }
            std::printf("%8.3fx ", exported / floor);
            if (textbook > 0) {
                std::printf("%8.3fx", textbook / floor);
            }
            std::printf("\n");
        }
        bool baseline_header = false;
        for (const auto& [name, ns] : ns_) {
            const std::string suffix = "/baseline";
            if (name.size() < suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            const std::string base = name.substr(0, name.size() - suffix.size());
            const double current = Lookup(base + "/current");
            if (!baseline_header) {
                std::printf("\n%-44s %10s %10s %9s\n", "routine / inputs", "current", "baseline",
                            "cur/base");
                baseline_header = true;
            }
            std::printf("%-44s %8.2fns %8.2fns %8.3fx\n", base.c_str(), current, ns, current / ns);
        }
        double one = 0;
        std::printf("\n%-44s %14s %9s\n", "threads (exported IntersectCircles)", "calls/s",
                    "of linear");
        for (const auto& [name, rate] : rate_) {
            const auto pos = name.find("/threads:");
            if (name.rfind("Scaling/", 0) != 0 || pos == std::string::npos) {
                continue;
            }
            const int threads = std::stoi(name.substr(pos + 9));
            if (threads == 1) {
                one = rate;
            }
        }
        std::vector<std::pair<int, double>> rows;
        for (const auto& [name, rate] : rate_) {
            const auto pos = name.find("/threads:");
            if (name.rfind("Scaling/", 0) == 0 && pos != std::string::npos) {
                rows.emplace_back(std::stoi(name.substr(pos + 9)), rate);
            }
        }
        std::sort(rows.begin(), rows.end());
        for (const auto& [threads, rate] : rows) {
            std::printf("%-44d %14.4g %8.3f\n", threads, rate,
                        one > 0 ? rate / (one * threads) : 0.0);
        }
    }

  private:
    double Lookup(const std::string& name) const {
        auto it = ns_.find(name);
        return it == ns_.end() ? -1.0 : it->second;
    }
    std::map<std::string, double> ns_;
    std::map<std::string, double> rate_;
};

template <typename F> void Register(const std::string& name, F fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn);
}

void RegisterAll(bool baseline) {
    const std::pair<const char*, CirclesSet> circle_sets[] = {{"general", CirclesSet::General},
                                                              {"same_y", CirclesSet::SameY},
                                                              {"apart", CirclesSet::Apart}};
    for (const auto& [set_name, set] : circle_sets) {
        for (const bool ref : {false, true}) {
            const std::string base =
                std::string("IntersectCircles/") + set_name + (ref ? "/ref" : "/no_ref");
            const CirclesSet s = set;
            Register(base + "/exported",
                     [=](benchmark::State& st) { BM_Circles<Impl::Exported>(st, s, ref); });
            Register(base + "/floor",
                     [=](benchmark::State& st) { BM_Circles<Impl::Floor>(st, s, ref); });
            Register(base + "/textbook",
                     [=](benchmark::State& st) { BM_Circles<Impl::Textbook>(st, s, ref); });
            if (baseline) {
                Register(base + "/current",
                         [=](benchmark::State& st) { BM_Circles<Impl::Current>(st, s, ref); });
                Register(base + "/baseline",
                         [=](benchmark::State& st) { BM_Circles<Impl::Baseline>(st, s, ref); });
            }
        }
    }
    const std::pair<const char*, LineSet> line_sets[] = {{"cutting", LineSet::Cutting},
                                                         {"missing", LineSet::Missing}};
    for (const auto& [set_name, set] : line_sets) {
        for (const bool ref : {false, true}) {
            const std::string base =
                std::string("IntersectCircleLine/") + set_name + (ref ? "/ref" : "/no_ref");
            const LineSet s = set;
            Register(base + "/exported",
                     [=](benchmark::State& st) { BM_Line<Impl::Exported>(st, s, ref); });
            Register(base + "/floor",
                     [=](benchmark::State& st) { BM_Line<Impl::Floor>(st, s, ref); });
            Register(base + "/textbook",
                     [=](benchmark::State& st) { BM_Line<Impl::Textbook>(st, s, ref); });
            if (baseline) {
                Register(base + "/current",
                         [=](benchmark::State& st) { BM_Line<Impl::Current>(st, s, ref); });
                Register(base + "/baseline",
                         [=](benchmark::State& st) { BM_Line<Impl::Baseline>(st, s, ref); });
            }
        }
    }
    for (const bool type : {false, true}) {
        const std::string base = type ? "TypeIntersectCircles/general" : "ValidPoints/general";
        Register(base + "/exported",
                 [=](benchmark::State& st) { BM_Pair<Impl::Exported>(st, type); });
        Register(base + "/floor", [=](benchmark::State& st) { BM_Pair<Impl::Floor>(st, type); });
        if (baseline) {
            Register(base + "/current",
                     [=](benchmark::State& st) { BM_Pair<Impl::Current>(st, type); });
            Register(base + "/baseline",
                     [=](benchmark::State& st) { BM_Pair<Impl::Baseline>(st, type); });
        }
    }
    const int cores = static_cast<int>(AllowedCores());
    auto* scaling = benchmark::RegisterBenchmark(
        "Scaling/IntersectCircles/general/ref",
        [](benchmark::State& st) { BM_Circles<Impl::Exported>(st, CirclesSet::General, true); });
    scaling->UseRealTime();
    for (int t = 1; t <= cores; t *= 2) {
        scaling->Threads(t);
    }
    if ((cores & (cores - 1)) != 0) {
        scaling->Threads(cores);
    }
}

} // namespace

int main(int argc, char** argv) {
    // --baseline PATH is this program's own option; the rest go to Google
    // Benchmark.
    const char* baseline = nullptr;
    std::vector<char*> own;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc) {
            baseline = argv[++i];
        } else if (std::strncmp(argv[i], "--baseline=", 11) == 0) {
            baseline = argv[i] + 11;
        } else {
            own.push_back(argv[i]);
        }
    }
    if (baseline != nullptr && !LoadBaseline(baseline)) {
        return 2;
    }
    argc = static_cast<int>(own.size());
    argv = own.data();
    RegisterAll(baseline != nullptr);
    // Unless told otherwise: five repetitions in random order, so that a
    // drift of the machine's speed spreads over all benchmarks alike.
    std::vector<char*> args(argv, argv + argc);
    bool repetitions_given = false;
    for (int i = 1; i < argc; ++i) {
        repetitions_given =
            repetitions_given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    }
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitions_given) {
        args.insert(args.begin() + 1, {repetitions, interleave});
    }
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    argv = args.data();
    argc = count;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Colour only on a terminal: a file or a pipe gets plain text.
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    std::printf("\n%u cores allowed to this process\n", AllowedCores());
    benchmark::Shutdown();
    return 0;
}
