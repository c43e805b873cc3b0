// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "machine_info.h"

#include "machine.h"
#include "sha256.h"
#include "worker.h"

#include <cstdio>
#include <cstring>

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

// The part of GLIBC_TUNABLES that changes which variants glibc picks: its
// glibc.cpu settings (hwcaps and the like); other tunables (malloc's) do not
// move a result.
std::string CpuTunables(const std::string& t) {
    std::string out;
    size_t i = 0;
    while (i <= t.size()) {
        size_t j = t.find(':', i);
        if (j == std::string::npos) {
            j = t.size();
        }
        const std::string item = t.substr(i, j - i);
        if (item.compare(0, 10, "glibc.cpu.") == 0) {
            out += (out.empty() ? "" : ":") + item;
        }
        i = j + 1;
    }
    return out;
}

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
#if defined(_WIN32)
    return "windows";
#elif defined(__linux__)
    return "linux";
#else
    return "unix";
#endif
}

std::string OwnArch() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64le";
#elif defined(__s390x__)
    return "s390x";
#else
    return "unknown";
#endif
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
    if (a.platform != b.platform || a.arch != b.arch) {
        return an + " ran on " + a.platform + " " + a.arch + ", " + bn + " on " + b.platform + " " +
               b.arch;
    }
    if (!a.known || !b.known) {
        // A version 1 trace from this kind of machine: nothing says the
        // runtime differs, so a difference counts as any other.
        return "";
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
    if (a.cpu != b.cpu) {
        add(an + " ran with CPU features " + Features(a.cpu) + ", " + bn + " with " +
            Features(b.cpu));
    }
    if (CpuTunables(a.tunables) != CpuTunables(b.tunables)) {
        auto t = [](const std::string& s) {
            return s.empty() ? std::string("no GLIBC_TUNABLES") : "GLIBC_TUNABLES=" + s;
        };
        add(an + " ran with " + t(a.tunables) + ", " + bn + " with " + t(b.tunables));
    }
    return why;
}

} // namespace vxcompare
