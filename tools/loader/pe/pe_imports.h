// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The imports of a PE image, walked once for every reader of them: a module
// loaded in this process (the recording library, the loader, vardimox-cli)
// or a file read from disk (vardimox-compare's "atan and cos from X").
// Header only and free of any runtime: the Windows recording library
// includes it without one.
#ifndef VARDIMOX_TOOLS_LOADER_PE_IMPORTS_H
#define VARDIMOX_TOOLS_LOADER_PE_IMPORTS_H

#include <stddef.h>
#include <stdint.h>

namespace vxpe {

enum Walked { kWalked, kNotPe, kDamaged };

// A view of an image reads `len` (1..8) little-endian bytes at header offset
// `off` (Header) or at relative virtual address `rva` (At), false where the
// image does not hold them. A visitor is called with each import by name:
// the RVAs of its module's name, of its own name (the hint before it
// skipped) and of the slot the loader binds; it returns true to stop.
//
// `bound`: the image is loaded, so a descriptor without its name table
// (whose names the loader has overwritten with addresses) is skipped.
template <class View, class Visit> Walked WalkImports(const View& v, bool bound, Visit visit) {
    uint64_t pe = 0, sig = 0, magic = 0, dir_count = 0, imports = 0;
    if (!v.Header(0, 2, &sig) || sig != 0x5a4d || !v.Header(0x3c, 4, &pe) ||
        !v.Header(pe, 4, &sig) || sig != 0x4550) {
        return kNotPe;
    }
    const uint64_t opt = pe + 24;
    if (!v.Header(opt, 2, &magic) || (magic != 0x10b && magic != 0x20b)) {
        return kDamaged;
    }
    const bool pe64 = magic == 0x20b;
    if (!v.Header(opt + (pe64 ? 108 : 92), 4, &dir_count)) {
        return kDamaged;
    }
    if (dir_count < 2) {
        return kWalked;
    }
    // Directory 1: the imports.
    if (!v.Header(opt + (pe64 ? 112 : 96) + 8, 4, &imports)) {
        return kDamaged;
    }
    if (imports == 0) {
        return kWalked;
    }
    const int thunk = pe64 ? 8 : 4;
    const uint64_t ordinal = pe64 ? (1ULL << 63) : (1ULL << 31);
    for (uint64_t n = 0, d = imports; n < 4096; ++n, d += 20) {
        uint64_t lookup = 0, name = 0, first = 0;
        if (!v.At(d, 4, &lookup) || !v.At(d + 12, 4, &name) || !v.At(d + 16, 4, &first)) {
            return kDamaged;
        }
        if (name == 0) {
            return kWalked;
        }
        if (lookup == 0 && bound) {
            continue;
        }
        const uint64_t names = lookup != 0 ? lookup : first;
        for (uint64_t k = 0; k < 65536; ++k) {
            uint64_t entry = 0;
            if (!v.At(names + k * thunk, thunk, &entry)) {
                return kDamaged;
            }
            if (entry == 0) {
                break;
            }
            if ((entry & ordinal) == 0 &&
                visit(name, (entry & 0x7fffffffULL) + 2, first + k * thunk)) {
                return kWalked;
            }
        }
    }
    return kWalked;
}

// A module loaded in this process, at `base`: headers and RVAs alike are
// offsets from it.
struct Loaded {
    const unsigned char* base;
    bool Header(uint64_t off, int len, uint64_t* out) const { return At(off, len, out); }
    bool At(uint64_t rva, int len, uint64_t* out) const {
        uint64_t u = 0;
        for (int i = len - 1; i >= 0; --i) {
            u = (u << 8) | base[rva + static_cast<uint64_t>(i)];
        }
        *out = u;
        return true;
    }
    const char* Text(uint64_t rva) const { return reinterpret_cast<const char*>(base + rva); }
};

inline bool SameName(const char* a, const char* b) {
    size_t i = 0;
    while (b[i] != '\0' && a[i] == b[i]) {
        ++i;
    }
    return b[i] == '\0' && a[i] == '\0';
}

// The name of the DLL a loaded module (its base address) imports `symbol`
// from by name; null if none.
inline const char* ImportingDll(const void* module, const char* symbol) {
    if (module == nullptr) {
        return nullptr;
    }
    const Loaded v{static_cast<const unsigned char*>(module)};
    const char* dll = nullptr;
    WalkImports(v, true, [&](uint64_t module_name, uint64_t name, uint64_t) {
        if (SameName(v.Text(name), symbol)) {
            dll = v.Text(module_name);
            return true;
        }
        return false;
    });
    return dll;
}

// The address the loader bound to `symbol` in a loaded module's import
// table; null where the module does not import it by name.
inline const void* BoundImport(const void* module, const char* symbol) {
    if (module == nullptr) {
        return nullptr;
    }
    const Loaded v{static_cast<const unsigned char*>(module)};
    const void* bound = nullptr;
    WalkImports(v, true, [&](uint64_t, uint64_t name, uint64_t slot) {
        if (SameName(v.Text(name), symbol)) {
            bound = *reinterpret_cast<const void* const*>(v.base + slot);
            return true;
        }
        return false;
    });
    return bound;
}

} // namespace vxpe

#endif
