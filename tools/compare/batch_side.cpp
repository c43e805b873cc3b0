// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "batch_side.h"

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
// as pre-filled, and the case each element came from.
struct Group {
    std::vector<double> in[9];
    std::vector<double> out[4];
    std::vector<uint64_t> before[4];
    std::vector<int> result;
    std::vector<uint32_t> at;
    void Add(uint32_t i, const double* v, int inputs) {
        at.push_back(i);
        for (int k = 0; k < inputs; ++k) {
            Put(in[k], Bits(v[k]));
        }
    }
    void Output(int k, uint64_t bits) {
        Put(out[k], bits);
        before[k].push_back(bits);
    }
    const double* I(int k) const { return in[k].empty() ? nullptr : in[k].data(); }
    double* O(int k) { return out[k].empty() ? nullptr : out[k].data(); }
};

// Whether the batch library can take case `c` at all: a reference point
// that is one of the call's own outputs has no array form.
bool InBatch(const Case& c) {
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

} // namespace

BatchLibrary::BatchLibrary(const std::string& path) {
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(path.c_str());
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
    // 0, 1: ValidPoints, TypeIntersectCircles; 2, 3: IntersectCircles without
    // and with a reference; 4, 5: IntersectCircleLine the same.
    Group g[6];
    for (uint32_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        const uint64_t index = first + i;
        if (!InBatch(c)) {
            RunCase(scalar, arena, c, index, &out[i]);
            out[i].fp_flags = 0;
            continue;
        }
        const bool ref = c.ref == kRefSeparate;
        if (c.kind == kValidPoints || c.kind == kTypeIntersectCircles) {
            g[c.kind == kValidPoints ? 0 : 1].Add(i, c.v, 6);
        } else if (c.kind == kIntersectCircles) {
            Group& x = g[ref ? 3 : 2];
            x.Add(i, c.v, ref ? 8 : 6);
            x.Output(0, RecordFill(index, 0));
            x.Output(1, RecordFill(index, 1));
        } else {
            Group& x = g[ref ? 5 : 4];
            x.Add(i, c.v, ref ? 9 : 7);
            for (int k = 0; k < 4; ++k) {
                x.Output(k, RecordFill(index, k));
            }
        }
    }
    for (int k = 0; k < 6; ++k) {
        Group& x = g[k];
        const size_t n = x.at.size();
        if (n == 0) {
            continue;
        }
        x.result.assign(n, 0);
        if (k < 2) {
            (k == 0 ? b.valid_points : b.type_intersect_circles)(n, x.I(0), x.I(1), x.I(2), x.I(3),
                                                                 x.I(4), x.I(5), x.result.data());
        } else if (k < 4) {
            b.intersect_circles(n, x.I(0), x.I(1), x.I(2), x.I(3), x.I(4), x.I(5), x.I(6), x.I(7),
                                x.O(0), x.O(1), x.result.data());
        } else {
            b.intersect_circle_line(n, x.I(0), x.I(1), x.I(2), x.I(3), x.I(4), x.I(5), x.I(6),
                                    x.I(7), x.I(8), x.O(0), x.O(1), x.O(2), x.O(3),
                                    x.result.data());
        }
        for (size_t e = 0; e < n; ++e) {
            const Case& c = cases[x.at[e]];
            Outcome* o = &out[x.at[e]];
            std::memset(o, 0, sizeof *o);
            o->kind = static_cast<uint8_t>(c.kind);
            o->has_int = 1;
            o->ret = x.result[e];
            if (k < 2) {
                continue;
            }
            const int outputs = k < 4 ? 2 : 4;
            const Label first_label = k < 4 ? kLabOutX : kLabSlot0X;
            for (int j = 0; j < outputs; ++j) {
                Record(o, static_cast<Label>(first_label + j), x.before[j][e], &x.out[j][e]);
            }
            if (k == 3 || k == 5) {
                // The reference point, an input the call must leave as it was.
                const int rx = k == 3 ? 6 : 7;
                Record(o, kLabRefXSame, Bits(c.v[rx]), &x.in[rx][e]);
                Record(o, kLabRefYSame, Bits(c.v[rx + 1]), &x.in[rx + 1][e]);
            }
        }
    }
}

} // namespace vxcompare
