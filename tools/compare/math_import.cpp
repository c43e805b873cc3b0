// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "math_import.h"

#include "pe_imports.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vxcompare {

namespace {

// The file's bytes, read with every offset checked: a truncated or damaged
// file gives "cannot tell", never a read past the end. Numbers are read in
// the file's byte order (an ELF file states its own), never the host's.
class Bytes {
  public:
    explicit Bytes(const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            return;
        }
        unsigned char buf[65536];
        size_t n = 0;
        // A library of this kind is well under 64 MiB.
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data_.size() < (64u << 20)) {
            data_.insert(data_.end(), buf, buf + n);
        }
        std::fclose(f);
    }
    size_t size() const { return data_.size(); }
    bool Has(uint64_t off, uint64_t len) const {
        return off <= data_.size() && len <= data_.size() - off;
    }
    uint64_t U(uint64_t off, int len, bool* ok) const {
        if (!Has(off, static_cast<uint64_t>(len))) {
            *ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int k = 0; k < len; ++k) {
            const int i = big_endian_ ? k : len - 1 - k;
            v = (v << 8) | data_[off + static_cast<uint64_t>(i)];
        }
        return v;
    }
    void SetBigEndian(bool big) { big_endian_ = big; }
    // A NUL-terminated string at `off`, empty where there is none.
    std::string Str(uint64_t off) const {
        std::string s;
        for (uint64_t i = off; i < data_.size() && data_[i] != 0; ++i) {
            s += static_cast<char>(data_[i]);
            if (s.size() > 4096) {
                return "";
            }
        }
        return s;
    }

  private:
    std::vector<unsigned char> data_;
    bool big_endian_ = false;
};

bool IsMath(const std::string& name) {
    return name == "atan" || name == "cos";
}

// "from X" over the modules the two names came from, in order.
std::string From(const std::vector<std::string>& modules) {
    if (modules.empty()) {
        return "no import of atan or cos";
    }
    std::string s = "atan and cos from ";
    for (size_t i = 0; i < modules.size(); ++i) {
        s += (i ? " and " : "") + modules[i];
    }
    return s;
}

// The file as the import walker reads it (pe_imports.h): header fields at
// their file offsets, an RVA through the section that holds it.
struct PeFile {
    const Bytes& b;
    uint64_t sections = 0, table = 0;
    bool Header(uint64_t off, int len, uint64_t* out) const {
        bool ok = true;
        *out = b.U(off, len, &ok);
        return ok;
    }
    // The file offset of `rva`; false where no section holds it.
    bool Offset(uint64_t rva, uint64_t* off) const {
        bool ok = true;
        for (uint64_t i = 0; i < sections && ok; ++i) {
            const uint64_t s = table + i * 40;
            const uint64_t vsize = b.U(s + 8, 4, &ok);
            const uint64_t va = b.U(s + 12, 4, &ok);
            const uint64_t raw_size = b.U(s + 16, 4, &ok);
            const uint64_t raw = b.U(s + 20, 4, &ok);
            const uint64_t span = vsize > raw_size ? vsize : raw_size;
            if (ok && rva >= va && rva < va + span) {
                *off = raw + (rva - va);
                return true;
            }
        }
        return false;
    }
    bool At(uint64_t rva, int len, uint64_t* out) const {
        uint64_t off = 0;
        return Offset(rva, &off) && Header(off, len, out);
    }
    std::string Text(uint64_t rva) const {
        uint64_t off = 0;
        return Offset(rva, &off) ? b.Str(off) : std::string();
    }
};

std::string FromPe(const Bytes& b) {
    PeFile f{b};
    bool ok = true;
    const uint64_t coff = b.U(0x3c, 4, &ok) + 4;
    f.sections = b.U(coff + 2, 2, &ok);
    f.table = coff + 20 + b.U(coff + 16, 2, &ok);
    std::vector<std::string> modules;
    uint64_t last = 0;
    const vxpe::Walked w =
        vxpe::WalkImports(f, false, [&](uint64_t module, uint64_t name, uint64_t) {
            if (IsMath(f.Text(name)) && (modules.empty() || module != last)) {
                modules.push_back(f.Text(module));
                last = module;
            }
            return false;
        });
    if (w == vxpe::kNotPe) {
        return "not a PE file";
    }
    if (w == vxpe::kDamaged || !ok) {
        return "a damaged PE file";
    }
    return From(modules);
}

// s390x and other big-endian processors write their ELF files big-endian
// (EI_DATA 2), every field included.
std::string FromElf(Bytes& b) {
    bool ok = true;
    const bool elf64 = b.U(4, 1, &ok) == 2;
    const uint64_t data = b.U(5, 1, &ok);
    if (data != 1 && data != 2) {
        return "a damaged ELF file";
    }
    b.SetBigEndian(data == 2);
    const uint64_t shoff = b.U(elf64 ? 0x28 : 0x20, elf64 ? 8 : 4, &ok);
    const uint64_t shentsize = b.U(elf64 ? 0x3a : 0x2e, 2, &ok);
    const uint64_t shnum = b.U(elf64 ? 0x3c : 0x30, 2, &ok);
    if (!ok || shentsize == 0) {
        return "a damaged ELF file";
    }
    struct Section {
        uint64_t type, offset, size, link, entsize;
    };
    auto At = [&](uint64_t i) {
        const uint64_t s = shoff + i * shentsize;
        const int w = elf64 ? 8 : 4;
        Section sec;
        sec.type = b.U(s + 4, 4, &ok);
        sec.offset = b.U(s + (elf64 ? 0x18 : 0x10), w, &ok);
        sec.size = b.U(s + (elf64 ? 0x20 : 0x14), w, &ok);
        sec.link = b.U(s + (elf64 ? 0x28 : 0x18), 4, &ok);
        sec.entsize = b.U(s + (elf64 ? 0x38 : 0x24), w, &ok);
        return sec;
    };
    bool math = false;
    std::vector<std::string> needed;
    for (uint64_t i = 0; i < shnum && i < 4096 && ok; ++i) {
        const Section sec = At(i);
        if ((sec.type != 11 && sec.type != 6) || sec.entsize == 0) {
            continue;
        }
        const uint64_t strtab = At(sec.link).offset;
        for (uint64_t e = 0; e < sec.size / sec.entsize && e < (1u << 20) && ok; ++e) {
            const uint64_t p = sec.offset + e * sec.entsize;
            if (sec.type == 11) { // SHT_DYNSYM: an undefined atan or cos
                const uint64_t name = b.U(p, 4, &ok);
                const uint64_t shndx = b.U(p + (elf64 ? 6 : 14), 2, &ok);
                math = math || (shndx == 0 && IsMath(b.Str(strtab + name)));
            } else if (b.U(p, elf64 ? 8 : 4, &ok) == 1) { // SHT_DYNAMIC: DT_NEEDED
                needed.push_back(b.Str(strtab + b.U(p + (elf64 ? 8 : 4), elf64 ? 8 : 4, &ok)));
            }
        }
    }
    if (!ok) {
        return "a damaged ELF file";
    }
    if (!math) {
        return "no import of atan or cos";
    }
    for (const std::string& lib : needed) {
        if (lib.compare(0, 5, "libm.") == 0) {
            return From({lib});
        }
    }
    return From(needed);
}

} // namespace

std::string MathImport(const std::string& path) {
    Bytes b(path);
    if (b.size() == 0) {
        return "cannot read the file";
    }
    bool ok = true;
    if (b.U(0, 2, &ok) == 0x5a4d) { // "MZ"
        return FromPe(b);
    }
    if (b.U(0, 4, &ok) == 0x464c457f) { // "\x7fELF"
        return FromElf(b);
    }
    return "not a PE or ELF file";
}

} // namespace vxcompare
