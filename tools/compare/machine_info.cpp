// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "machine_info.h"

#include "machine.h"
#include "sha256.h"
#include "worker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vxcompare {

namespace {

bool HashFile(const std::string& path, unsigned char sha[32]) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    vxtrace::Sha256 h;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        h.Update(buf, n);
    }
    std::fclose(f);
    h.Final(sha);
    return true;
}

std::string BaseName(const std::string& p) {
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The part of GLIBC_TUNABLES that can change which atan and cos glibc runs:
// the hardware capabilities its math functions are picked by (AVX, AVX2, FMA
// and FMA4 in glibc.cpu.hwcaps, and glibc.cpu.hwcap_mask), sorted. Other
// tunables (malloc's, the string functions' thresholds, the other hwcaps)
// reach neither.
std::string MathTunables(const std::string& t) {
    std::vector<std::string> kept;
    auto items = [](const std::string& text, char sep) {
        std::vector<std::string> out;
        size_t i = 0;
        while (i <= text.size()) {
            size_t j = text.find(sep, i);
            if (j == std::string::npos) {
                j = text.size();
            }
            out.push_back(text.substr(i, j - i));
            i = j + 1;
        }
        return out;
    };
    for (const std::string& item : items(t, ':')) {
        if (item.compare(0, 21, "glibc.cpu.hwcap_mask=") == 0) {
            kept.push_back(item);
        } else if (item.compare(0, 16, "glibc.cpu.hwcaps") == 0 && item.size() > 16 &&
                   item[16] == '=') {
            for (const std::string& cap : items(item.substr(17), ',')) {
                const std::string name =
                    (!cap.empty() && (cap[0] == '-' || cap[0] == '+')) ? cap.substr(1) : cap;
                for (const char* math : {"AVX", "AVX2", "FMA", "FMA4"}) {
                    if (name == math || name == std::string(math) + "_Usable") {
                        kept.push_back("glibc.cpu.hwcaps " + cap);
                    }
                }
            }
        }
    }
    std::sort(kept.begin(), kept.end());
    std::string out;
    for (const std::string& k : kept) {
        out += (out.empty() ? "" : ":") + k;
    }
    return out;
}

// The CPU features a C runtime picks its atan and cos by: glibc and the
// Universal CRT run FMA variants where the CPU has FMA (and AVX2, AVX).
constexpr uint32_t kMathFeatures = vxtrace::kCpuAvx | vxtrace::kCpuAvx2 | vxtrace::kCpuFma;

std::string Features(uint32_t f) {
    char text[128];
    vxtrace::CpuFeatureText(f, text, sizeof text);
    return text;
}

std::string Runtime(const MachineInfo& m) {
    std::string s = m.runtime_path.empty() ? "an unknown C runtime" : BaseName(m.runtime_path);
    if (!m.runtime_version.empty()) {
        s += " " + m.runtime_version;
    }
    return s;
}

} // namespace

std::string OwnPlatform() {
    return vxtrace::kOwnPlatform;
}

std::string OwnArch() {
    return vxtrace::kOwnArch;
}

MachineInfo MachineOf(const Shared& sh, bool hash) {
    MachineInfo m;
    m.platform = OwnPlatform();
    m.arch = OwnArch();
    m.known = true;
    m.cpu = sh.cpu;
    m.tunables = sh.tunables;
    m.runtime_path = sh.runtime_path;
    m.runtime_version = sh.runtime_version;
    if (hash && !m.runtime_path.empty()) {
        m.has_sha = HashFile(m.runtime_path, m.sha);
    }
    return m;
}

MachineInfo MachineOfHeader(const vxtrace::Header& h) {
    MachineInfo m;
    m.platform = h.platform;
    m.arch = h.arch;
    m.known = h.has_machine;
    m.cpu = h.cpu;
    m.tunables = h.tunables;
    m.runtime_path = h.runtime_path;
    m.runtime_version = h.runtime_version;
    m.has_sha = false;
    for (unsigned char c : h.runtime_sha) {
        m.has_sha = m.has_sha || c != 0;
    }
    std::memcpy(m.sha, h.runtime_sha, 32);
    return m;
}

std::string RuntimeDiffers(const MachineInfo& a, const MachineInfo& b, const std::string& an,
                           const std::string& bn) {
    if (!a.known || !b.known || a.runtime_path.empty() || b.runtime_path.empty()) {
        // A version 1 trace, or a side whose atan could not be traced to a
        // file: nothing says the runtimes differ, so a difference counts as
        // any other.
        return "";
    }
    if (a.platform != b.platform || a.arch != b.arch) {
        return an + " ran on " + a.platform + " " + a.arch + " with " + Runtime(a) + ", " + bn +
               " on " + b.platform + " " + b.arch + " with " + Runtime(b);
    }
    std::string why;
    auto add = [&](const std::string& s) { why += (why.empty() ? "" : "; ") + s; };
    const bool same_file = (a.has_sha && b.has_sha)
                               ? std::memcmp(a.sha, b.sha, 32) == 0
                               : (BaseName(a.runtime_path) == BaseName(b.runtime_path) &&
                                  a.runtime_version == b.runtime_version);
    if (!same_file) {
        add(an + " calls " + Runtime(a) + ", " + bn + " " + Runtime(b));
    }
    if ((a.cpu & kMathFeatures) != (b.cpu & kMathFeatures)) {
        add(an + " ran with CPU features " + Features(a.cpu) + ", " + bn + " with " +
            Features(b.cpu));
    }
    if (MathTunables(a.tunables) != MathTunables(b.tunables)) {
        auto t = [](const std::string& s) {
            return s.empty() ? std::string("no GLIBC_TUNABLES") : "GLIBC_TUNABLES=" + s;
        };
        add(an + " ran with " + t(a.tunables) + ", " + bn + " with " + t(b.tunables));
    }
    return why;
}

} // namespace vxcompare
