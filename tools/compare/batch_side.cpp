// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "batch_side.h"

#include "vardimox_json.h"
#include "worker.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace vxcompare {

namespace {

uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Bit patterns go into the arrays through memcpy, never through a double
// value (which a 32-bit x86 build may pass through the x87 unit).
void Put(std::vector<double>& a, uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    a.push_back(d);
}

void Record(Outcome* o, Label label, uint64_t before, const double* after) {
    o->label[o->count] = label;
    o->before[o->count] = before;
    std::memcpy(&o->after[o->count], after, sizeof(uint64_t));
    ++o->count;
}

// The structure of arrays of one call: columns of inputs, then the outputs
// as pre-filled, and the case or record each element came from.
struct Group {
    std::vector<double> in[9];
    std::vector<double> out[4];
    std::vector<uint64_t> before[4];
    std::vector<int> result;
    std::vector<uint32_t> at;
    void Input(int k, uint64_t bits) { Put(in[k], bits); }
    void Output(int k, uint64_t bits) {
        Put(out[k], bits);
        before[k].push_back(bits);
    }
    const double* I(int k) const { return in[k].empty() ? nullptr : in[k].data(); }
    double* O(int k) { return out[k].empty() ? nullptr : out[k].data(); }
};

// The six forms of an array call: 0, 1 ValidPoints, TypeIntersectCircles;
// 2, 3 IntersectCircles without and with a reference; 4, 5
// IntersectCircleLine the same.
int Outputs(int form) {
    return form < 2 ? 0 : (form < 4 ? 2 : 4);
}
// The inputs before the reference point's two.
int Inputs(int form) {
    return form < 4 ? 6 : 7;
}
bool HasRef(int form) {
    return form == 3 || form == 5;
}

// The one array call of group `x`, in form `form`.
void Call(const BatchLibrary& b, int form, Group& x) {
    const size_t n = x.at.size();
    x.result.assign(n, 0);
    if (form < 2) {
        (form == 0 ? b.valid_points : b.type_intersect_circles)(n, x.I(0), x.I(1), x.I(2), x.I(3),
                                                                x.I(4), x.I(5), x.result.data());
    } else if (form < 4) {
        b.intersect_circles(n, x.I(0), x.I(1), x.I(2), x.I(3), x.I(4), x.I(5), x.I(6), x.I(7),
                            x.O(0), x.O(1), x.result.data());
    } else {
        b.intersect_circle_line(n, x.I(0), x.I(1), x.I(2), x.I(3), x.I(4), x.I(5), x.I(6), x.I(7),
                                x.I(8), x.O(0), x.O(1), x.O(2), x.O(3), x.result.data());
    }
}

int RecordForm(const vxtrace::Record& r) {
    const int ref = r.ref() == vxtrace::kRefSeparate ? 1 : 0;
    switch (r.entry) {
    case vxtrace::kValidPoints:
        return 0;
    case vxtrace::kTypeIntersectCircles:
        return 1;
    case vxtrace::kIntersectCircles:
        return 2 + ref;
    default:
        return 4 + ref;
    }
}

} // namespace

bool CaseInBatch(const Case& c) {
    switch (c.kind) {
    case kValidPoints:
    case kTypeIntersectCircles:
        return true;
    case kIntersectCircles:
    case kIntersectCircleLine:
        return c.ref == kRefNone || c.ref == kRefSeparate;
    default:
        return false;
    }
}

bool RecordInBatch(const vxtrace::Record& r) {
    switch (r.entry) {
    case vxtrace::kValidPoints:
    case vxtrace::kTypeIntersectCircles:
        return true;
    case vxtrace::kIntersectCircles:
    case vxtrace::kIntersectCircleLine:
        return r.ref() == vxtrace::kRefNone || r.ref() == vxtrace::kRefSeparate;
    default:
        return false;
    }
}

BatchLibrary::BatchLibrary(const std::string& path) {
#if defined(_WIN32)
    // The batch DLL imports Vardimox.dll (VardimoxD.dll): found beside it, as
    // in the packages' bin/, and not only on the program's search path. The
    // altered search path wants a full path with backslashes.
    std::string file = path;
    for (char& c : file) {
        if (c == '/') {
            c = '\\';
        }
    }
    char full[MAX_PATH];
    const DWORD got = GetFullPathNameA(file.c_str(), sizeof full, full, nullptr);
    if (got != 0 && got < sizeof full) {
        file = full;
    }
    HMODULE h = LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (h == nullptr) {
        error_ = "cannot load '" + path + "': " + WindowsErrorText(GetLastError(), path);
        return;
    }
    handle_ = h;
    auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(h, name)); };
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* e = dlerror();
        error_ = std::string("cannot load '") + path + "': " + (e ? e : "unknown error");
        return;
    }
    auto find = [&](const char* name) { return dlsym(handle_, name); };
#endif
    // Each address into its function pointer as bytes, as the loader does.
    struct Name {
        const char* name;
        void* slot;
    };
    const Name names[] = {{"vardimox_valid_points_n", &valid_points},
                          {"vardimox_type_intersect_circles_n", &type_intersect_circles},
                          {"vardimox_intersect_circles_n", &intersect_circles},
                          {"vardimox_intersect_circle_line_n", &intersect_circle_line},
                          {"vardimox_batch_isa", &isa_}};
    for (const Name& n : names) {
        void* p = find(n.name);
        if (p == nullptr) {
            error_ = "'" + path + "' is not a batch library: it does not export " + n.name;
            return;
        }
        std::memcpy(n.slot, &p, sizeof p);
    }
    // The kernel set, asked once before anything else: a library that loads
    // its parts on first use (the suite's Windows fixture loads the batch DLL
    // by name) has them loaded then.
    isa_();
    // The scalar library the batch library loaded with it, by the name it
    // imports: the same file the batch library's own NaN elements call.
#if defined(_WIN32)
    for (const char* dll : {"Vardimox.dll", "VardimoxD.dll"}) {
        HMODULE m = GetModuleHandleA(dll);
        char file[MAX_PATH];
        if (m != nullptr && GetModuleFileNameA(m, file, sizeof file) != 0) {
            scalar_path_ = file;
            break;
        }
    }
#else
    struct link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0) {
        while (map != nullptr && map->l_prev != nullptr) {
            map = map->l_prev;
        }
        for (; map != nullptr; map = map->l_next) {
            const char* slash = std::strrchr(map->l_name, '/');
            const char* base = slash ? slash + 1 : map->l_name;
            if (std::strncmp(base, "libVardimox", 11) == 0 &&
                std::strncmp(base, "libVardimoxBatch", 16) != 0) {
                scalar_path_ = map->l_name;
                break;
            }
        }
    }
#endif
    if (scalar_path_.empty()) {
        error_ = "'" + path + "' did not load a Vardimox library with it";
    }
}

BatchLibrary::~BatchLibrary() {
    // Left loaded, as a host leaves its libraries: the worker ends with it.
}

std::string BatchLibrary::Isa() const {
    const char* s = isa_ ? isa_() : nullptr;
    return s ? s : "";
}

void RunBatchCases(const BatchLibrary& b, const Library& scalar, Arena& arena, const Case* cases,
                   uint64_t first, uint32_t count, Outcome* out) {
    Group g[6];
    for (uint32_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        const uint64_t index = first + i;
        if (!CaseInBatch(c)) {
            RunCase(scalar, arena, c, index, &out[i]);
            out[i].fp_flags = 0;
            continue;
        }
        const int ref = c.ref == kRefSeparate ? 1 : 0;
        const int form = c.kind == kValidPoints            ? 0
                         : c.kind == kTypeIntersectCircles ? 1
                         : c.kind == kIntersectCircles     ? 2 + ref
                                                           : 4 + ref;
        Group& x = g[form];
        x.at.push_back(i);
        for (int k = 0; k < Inputs(form) + (ref ? 2 : 0); ++k) {
            x.Input(k, Bits(c.v[k]));
        }
        for (int k = 0; k < Outputs(form); ++k) {
            x.Output(k, RecordFill(index, k));
        }
    }
    for (int form = 0; form < 6; ++form) {
        Group& x = g[form];
        const size_t n = x.at.size();
        if (n == 0) {
            continue;
        }
        Call(b, form, x);
        for (size_t e = 0; e < n; ++e) {
            const Case& c = cases[x.at[e]];
            Outcome* o = &out[x.at[e]];
            std::memset(o, 0, sizeof *o);
            o->kind = static_cast<uint8_t>(c.kind);
            o->has_int = 1;
            o->ret = x.result[e];
            const Label first_label = form < 4 ? kLabOutX : kLabSlot0X;
            for (int j = 0; j < Outputs(form); ++j) {
                Record(o, static_cast<Label>(first_label + j), x.before[j][e], &x.out[j][e]);
            }
            if (HasRef(form)) {
                // The reference point, an input the call must leave as it was.
                const int rx = Inputs(form);
                Record(o, kLabRefXSame, Bits(c.v[rx]), &x.in[rx][e]);
                Record(o, kLabRefYSame, Bits(c.v[rx + 1]), &x.in[rx + 1][e]);
            }
        }
    }
}

void BatchRecords::Start(const vxtrace::Record* records, uint32_t count, bool by_env) {
    records_ = records;
    count_ = count;
    by_env_ = by_env;
    ran_.assign(count, 0);
}

void BatchRecords::Run(const BatchLibrary& b, uint32_t i, bool alone, Replayed* rep) {
    if (ran_[i]) {
        return;
    }
    const vxtrace::Record& r0 = records_[i];
    const int form = RecordForm(r0);
    at_.clear();
    for (uint32_t j = i; j < (alone ? i + 1 : count_); ++j) {
        const vxtrace::Record& r = records_[j];
        if (!ran_[j] && RecordInBatch(r) && RecordForm(r) == form &&
            (!by_env_ || r.env == r0.env)) {
            at_.push_back(j);
            ran_[j] = 1;
        }
    }
    // The record's layout: a reference point's bits follow the outputs'
    // (records.cpp, RunRecord).
    Group x;
    const int outputs = Outputs(form);
    for (uint32_t j : at_) {
        const vxtrace::Record& r = records_[j];
        x.at.push_back(j);
        for (int k = 0; k < Inputs(form); ++k) {
            x.Input(k, r.values[k]);
        }
        if (HasRef(form)) {
            x.Input(Inputs(form), r.before[outputs]);
            x.Input(Inputs(form) + 1, r.before[outputs + 1]);
        }
        for (int k = 0; k < outputs; ++k) {
            x.Output(k, r.before[k]);
        }
    }
    Call(b, form, x);
    for (size_t e = 0; e < x.at.size(); ++e) {
        Replayed* p = &rep[x.at[e]];
        *p = Replayed();
        p->out.ret = x.result[e];
        for (int k = 0; k < outputs; ++k) {
            std::memcpy(&p->out.after[k], &x.out[k][e], sizeof(uint64_t));
        }
        if (HasRef(form)) {
            std::memcpy(&p->out.after[outputs], &x.in[Inputs(form)][e], sizeof(uint64_t));
            std::memcpy(&p->out.after[outputs + 1], &x.in[Inputs(form) + 1][e], sizeof(uint64_t));
        }
    }
}

std::string BatchText(char name, const char* isa, const BatchCoverage& c, const char* unit) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%c: a batch library, kernels %s: %" PRIu64 " %ss as elements of array calls, "
                  "%" PRIu64 " one by one through the Vardimox library it loads (the CFloatPoint "
                  "members, and calls whose reference point is an output)",
                  name, isa, c.arrays, unit, c.scalar);
    return line;
}

std::string BatchJson(const std::string* path_a, const char* isa_a, const BatchCoverage& a,
                      const std::string* path_b, const char* isa_b, const BatchCoverage& b) {
    auto side = [](const std::string* path, const char* isa, const BatchCoverage& c) {
        if (path == nullptr || isa == nullptr) {
            return std::string("null");
        }
        return "{\"path\": " + vxjson::String(*path) + ", \"kernels\": " + vxjson::String(isa) +
               ", \"as_arrays\": " + std::to_string(c.arrays) +
               ", \"one_by_one\": " + std::to_string(c.scalar) + "}";
    };
    return "{\"a\": " + side(path_a, isa_a, a) + ", \"b\": " + side(path_b, isa_b, b) + "}";
}

} // namespace vxcompare
