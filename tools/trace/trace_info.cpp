// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "trace_info.h"

#include "machine.h"
#include "replay.h"
#include "vardimox_fp_raw.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <map>

namespace vxtrace {

namespace {

// Prints what a trace holds, as a summary or as one JSON line per record. InfoMain pulls records
// from a Reader until Next returns false, counting as it goes, and then has to ask error() whether
// that was damage or the end. Dump lines go out while the trace is still being read, so they may
// precede a failure, whereas the summary waits until the whole trace has been read without an
// error. Doubles are dumped as strings of their bit patterns, which keeps NaN payloads and the
// sign of zero.
std::string Json(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        // Nothing else is escaped, so callers must pass text without control characters.
        if (ch == '"' || ch == '\\') {
            out += '\\';
        }
        out += ch;
    }
    return out + "\"";
}

// The same cases as RefText, as short keys for the dump; scripts read these, so changing one
// changes the output format.
const char* RefKey(const Record& r) {
    switch (r.ref()) {
    case kRefNone:
        return "null";
    case kRefSeparate:
        return "own";
    case kRefIsOut:
        return r.entry == kIntersectCircleLine ? "slot0" : "PtOut";
    default:
        return "slot1";
    }
}

// Serves the target's outputs and the shadow's alike, since both follow the record's one layout. A
// call that returned 1 with no doubles and no records gives {"result": 1, "result_doubles": [],
// "after": {}}; the "result" key is left out unless the entry returns an int.
std::string OutJson(const Record& r, const Record::Out& o) {
    std::string s = "{";
    if (kShapes[r.entry].result == kResInt) {
        s += "\"result\": " + std::to_string(o.ret) + ", ";
    }
    s += "\"result_doubles\": [";
    for (unsigned i = 0; i < r.layout.nresult; ++i) {
        s += (i ? ", " : "") + Json(HexBits(o.res[i]));
    }
    s += "], \"after\": {";
    for (unsigned i = 0; i < r.layout.nafter; ++i) {
        s += (i ? ", " : "") + Json(RecordName(r, i)) + ": " + Json(HexBits(o.after[i]));
    }
    return s + "}}";
}

std::string Time(uint64_t us) {
    // Whole seconds only: 1999999 microseconds becomes 1, shown as 1970-01-01 00:00:01 UTC.
    const std::time_t t = static_cast<std::time_t>(us / 1000000u);
    std::tm tm{};
#if defined(_WIN32)
    // The Windows function takes the result first, the reverse of gmtime_r.
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// "MXCSR 0x9fc0 (flush-to-zero, denormals-are-zero), x87 0x037f".
std::string FpStateText(uint32_t env) {
    if (env == 0) {
        return "not recorded (not x86)";
    }
    // MXCSR sits in the high half and the x87 control word in the low half, so 0x9fc0037f splits
    // into 0x9fc0 and 0x037f.
    const uint32_t csr = env >> 16;
    char buf[160];
    std::string what;
    auto add = [&](const char* s) { what += (what.empty() ? "" : ", ") + std::string(s); };
    if (csr & vxfp::kMxcsrFtz) {
        add("flush-to-zero");
    }
    if (csr & vxfp::kMxcsrDaz) {
        add("denormals-are-zero");
    }
    static const char* const kModes[] = {"to nearest", "downward", "upward", "toward zero"};
    // Rounding to nearest is mode 0, so it is passed over as the default and the table's first
    // name only keeps the others at their index.
    if (csr & vxfp::kMxcsrRounding) {
        add(kModes[(csr >> vxfp::kMxcsrRoundingShift) & 3]);
    }
    // A set mask bit silences its exception, so a single clear one is enough to report. In 0x9fc0
    // the masks 0x1f80 are all set, and what remains is 0x8000 (flush-to-zero) and 0x0040
    // (denormals-are-zero).
    if ((csr & vxfp::kMxcsrMasks) != vxfp::kMxcsrMasks) {
        add("exceptions unmasked");
    }
    // The width of 6 counts the "0x", so 0x37f is padded to 0x037f.
    std::snprintf(buf, sizeof buf, "MXCSR %#06x%s%s%s, x87 %#06x", csr, what.empty() ? "" : " (",
                  what.c_str(), what.empty() ? "" : ")", env & 0xffffu);
    return buf;
}

// "invalid, inexact" (FpFlag bits), "none" for 0.
std::string FpFlagsText(uint8_t f) {
    // Ordered by bit number: 0x11 has bits 0 and 4 set and gives "invalid, inexact".
    static const char* const kNames[] = {"invalid",   "divide-by-zero", "overflow",
                                         "underflow", "inexact",        "denormal"};
    std::string s;
    for (int i = 0; i < 6; ++i) {
        if (f & (1u << i)) {
            s += (s.empty() ? "" : ", ") + std::string(kNames[i]);
        }
    }
    return s.empty() ? "none" : s;
}

// The end record's counts of calls not recorded, one line each reason.
void PrintNotRecorded(const End& e) {
    // The total is printed even when it is 0; the reasons below it appear only when they have a
    // count.
    std::printf("not recorded: %" PRIu64 " calls\n", e.not_recorded());
    const struct {
        uint64_t n;
        const char* why;
    } reasons[] = {
        {e.reentered, "made in a signal handler during a recorded call of the same thread"},
        {e.after_exit, "made by a thread after the recorder's thread-exit work"},
        {e.no_memory, "no memory for the thread's buffer"},
        {e.stopped, "made after the recording stopped"},
    };
    for (const auto& r : reasons) {
        if (r.n != 0) {
            std::printf("  %" PRIu64 " %s\n", r.n, r.why);
        }
    }
    if (e.candidate_fp != 0) {
        std::printf("shadow calls after which the candidate had changed the floating-point state "
                    "(put back): %" PRIu64 "\n",
                    e.candidate_fp);
    }
    if (e.shadow_skipped != 0) {
        std::printf("shadow calls not compared: %" PRIu64 " (the candidate's queue was full, or "
                    "its process had ended)\n",
                    e.shadow_skipped);
    }
    // These are used as format strings. Two of them print the detail, as a signal number or an
    // exception code; the others take no argument, and printf ignores the extra one.
    static const char* const kStates[] = {"", "the shadow candidate crashed (signal %u)\n",
                                          "the shadow candidate ended its process\n",
                                          "the shadow candidate hung and was ended\n",
                                          "the shadow candidate crashed (exception 0x%08x)\n"};
    // The bounds keep the index inside the table. State 0 prints nothing, and neither does a
    // number this table does not know.
    if (e.shadow_state >= 1 && e.shadow_state <= 4) {
        std::printf(kStates[e.shadow_state], e.shadow_detail);
    }
    if (e.forks != 0) {
        std::printf("children forked without exec: %" PRIu64 " (their calls are not recorded)\n",
                    e.forks);
    }
}

} // namespace

// Writes only the keys the entry point has, so the set of keys differs from one entry to another.
// The add helper puts the comma before every pair but the first, which lets the conditions below
// skip parts freely.
std::string RecordInputsJson(const Record& r) {
    const Shape& sh = kShapes[r.entry];
    std::string s = "{";
    bool first = true;
    auto add = [&](const std::string& k, const std::string& v) {
        s += (first ? "" : ", ") + Json(k) + ": " + v;
        first = false;
    };
    if (sh.ints != 0) {
        add("ints", "[" + std::to_string(r.ints[0]) + ", " + std::to_string(r.ints[1]) + ", " +
                        std::to_string(r.ints[2]) + "]");
    }
    for (unsigned i = 0; i < sh.values; ++i) {
        add(ValueName(r.entry, i), Json(HexBits(r.values[i])));
    }
    // The keys come from RecordName, as in OutJson's "after", so a script can match a value before
    // the call with the same one after it.
    if (r.layout.nbefore != 0) {
        std::string b = "{";
        for (unsigned i = 0; i < r.layout.nbefore; ++i) {
            b += (i ? ", " : "") + Json(RecordName(r, i)) + ": " + Json(HexBits(r.before[i]));
        }
        add("before", b + "}");
    }
    if (UsesRef(r.entry)) {
        add("PtRef", Json(RefKey(r)));
    }
    // This range test relies on the order of the entry numbers: an entry placed between kAssign
    // and kDistance gets the key too.
    if (r.entry <= kDistance && r.entry >= kAssign) {
        add("other_is_self", (r.flags & kOtherIsSelf) ? "true" : "false");
    }
    return s + "}";
}

int InfoMain(const std::string& path, bool dump, const char* program) {
    Reader reader;
    if (!reader.Open(path)) {
        std::fprintf(stderr, "%s: %s\n", program, reader.error().c_str());
        return 2;
    }
    const Header& h = reader.header();
    // Indexing these by r.entry stays in bounds because Next refuses an entry of kEntries or more.
    uint64_t calls[kEntries] = {}, diffs[kEntries] = {};
    // Ordered maps, so the tables below come out sorted by thread number, state and flags.
    std::map<uint32_t, uint64_t> threads, envs, fp_flags;
    uint64_t records = 0;
    // One record is reused for the whole trace. Next clears its outputs for each call, but input
    // slots the entry does not use may still hold an earlier record's values.
    Record r;
    while (reader.Next(&r)) {
        ++records;
        ++calls[r.entry];
        ++threads[r.thread];
        ++envs[r.env];
        ++fp_flags[r.fp_flags];
        if (r.shadow_differs()) {
            ++diffs[r.entry];
        }
        if (dump) {
            std::string s = "{\"record\": " + std::to_string(r.index) +
                            ", \"thread\": " + std::to_string(r.thread) +
                            ", \"entry_point\": " + Json(kEntryNames[r.entry]) +
                            ", \"inputs\": " + RecordInputsJson(r) +
                            ", \"outputs\": " + OutJson(r, r.out);
            // Left out when the trace did not record flags, so that a missing recording is not
            // read as "none".
            if (h.has_fp_flags) {
                s += ", \"fp_flags\": " + Json(FpFlagsText(r.fp_flags));
            }
            if (r.shadow_differs()) {
                s += ", \"shadow\": " + OutJson(r, r.shadow);
            }
            std::printf("%s}\n", s.c_str());
        }
    }
    // Next returns false at the end and on damage alike; only error() tells them apart. Lines
    // already dumped stay on stdout, and the status 2 marks them as partial.
    if (!reader.error().empty()) {
        std::fprintf(stderr, "%s: %s (after %" PRIu64 " records)\n", program,
                     reader.error().c_str(), records);
        return 2;
    }
    const std::string ending = reader.Ending();
    if (dump) {
        // Goes to stderr so that stdout holds nothing but JSON lines. A torn or incomplete trace
        // still ends with status 0.
        if (!ending.empty()) {
            std::fprintf(stderr, "%s: %s\n", program, ending.c_str());
        }
        return 0;
    }
    std::printf("trace: %s\n", path.c_str());
    std::printf("format version %u, recorder %s, %s %s (%u-bit)\n", h.version, h.recorder.c_str(),
                h.platform.c_str(), h.arch.c_str(), h.pointer_bytes * 8);
    std::printf("started %s\n", Time(h.start_us).c_str());
    std::printf("target: %s, %" PRIu64 " bytes, sha256 %s\n", h.target_name.c_str(), h.target_size,
                Sha256Hex(h.target_sha).c_str());
    if (h.flags & kFlagShadow) {
        std::printf("shadow candidate: %s\n", h.candidate_name.c_str());
    }
    // Set by the reader from format version 2 on, which is why the other branch can name version
    // 1.
    if (h.has_machine) {
        char cpu[128];
        CpuFeatureText(h.cpu, cpu, sizeof cpu);
        // The string built with "=" is a temporary that lives until printf returns, so its c_str()
        // is valid here; keeping the pointer for a later statement would not be.
        std::printf("CPU features: %s; GLIBC_TUNABLES %s\n", cpu,
                    h.tunables.empty() ? "not set" : ("=" + h.tunables).c_str());
        bool sha = false;
        for (unsigned char c : h.runtime_sha) {
            sha = sha || c != 0;
        }
        std::printf("C runtime (atan, cos): %s%s%s",
                    h.runtime_path.empty() ? "unknown" : h.runtime_path.c_str(),
                    h.runtime_version.empty() ? "" : ", version ", h.runtime_version.c_str());
        if (sha) {
            std::printf(", %" PRIu64 " bytes, sha256 %s", h.runtime_size,
                        Sha256Hex(h.runtime_sha).c_str());
        }
        std::printf("\n");
    } else {
        std::printf("CPU features and C runtime: not recorded (format version 1)\n");
    }
    std::printf("%" PRIu64 " records in %" PRIu64 " blocks from %zu threads\n\n", records,
                reader.blocks(), threads.size());
    const bool shadow = (h.flags & kFlagShadow) != 0;
    std::printf("%-42s %12s%s\n", "entry point", "calls", shadow ? "  shadow differences" : "");
    uint64_t total_diffs = 0;
    // Every entry point gets a row, with 0 if it was not called, so two summaries line up row by
    // row.
    for (int k = 0; k < kEntries; ++k) {
        total_diffs += diffs[k];
        if (shadow) {
            std::printf("%-42s %12" PRIu64 " %20" PRIu64 "\n", kEntryNames[k], calls[k], diffs[k]);
        } else {
            std::printf("%-42s %12" PRIu64 "\n", kEntryNames[k], calls[k]);
        }
    }
    if (shadow) {
        std::printf("%-42s %12" PRIu64 " %20" PRIu64 "\n", "all", records, total_diffs);
    } else {
        std::printf("%-42s %12" PRIu64 "\n", "all", records);
    }
    std::printf("\n%-10s %12s\n", "thread", "calls");
    for (const auto& t : threads) {
        std::printf("%-10u %12" PRIu64 "\n", t.first, t.second);
    }
    // The floating-point control state the calls ran in, as the blocks
    // recorded it; a replay runs each call in its own.
    std::printf("\n%-56s %12s\n", "floating-point state", "calls");
    for (const auto& e : envs) {
        std::printf("%-56s %12" PRIu64 "\n", FpStateText(e.first).c_str(), e.second);
    }
    // The sticky exception flags the calls raised, each set as one call
    // raised it all.
    if (h.has_fp_flags) {
        std::printf("\n%-56s %12s\n", "exception flags raised", "calls");
        for (const auto& f : fp_flags) {
            // The keys were widened from a uint8_t when counted, so the cast loses nothing.
            std::printf("%-56s %12" PRIu64 "\n", FpFlagsText(static_cast<uint8_t>(f.first)).c_str(),
                        f.second);
        }
    }
    std::printf("\n");
    // An end record was read and its counts matched, so the counts of unrecorded calls are known.
    if (reader.ended()) {
        std::printf("end: complete, every block read back\n");
        PrintNotRecorded(reader.end());
    } else if (ending.empty()) {
        std::printf("end: complete, every block read back\n");
    } else {
        std::printf("end: %s; every block before it read back\n", ending.c_str());
    }
    return 0;
}

} // namespace vxtrace
