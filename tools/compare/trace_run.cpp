// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "trace_run.h"

#include "batch.h"
#include "batch_side.h"
#include "cases.h"
#include "driver.h"
#include "fp_state.h"
#include "machine_info.h"
#include "math_import.h"
#include "replay.h"
#include "summary.h"
#include "trace_info.h"
#include "vardimox_json.h"
#include "worker.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vxcompare {

using vxtrace::Record;

namespace {

// Replays the calls recorded in a trace on one or two libraries, each in a worker process, and
// compares the outcomes with the recorded outputs or with each other. TraceMain turns the command
// line into Options and a TraceRun, whose Main starts the workers, opens the trace and passes
// itself to RunBatches as the source of calls. Through the CallSource overrides it supplies
// records and takes back results, gathering tallies, records to show and failures. Report writes
// these as text or JSON and gives the exit status. The Options must outlive the TraceRun, which
// holds them by reference.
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
    "  --strict-runtime  count differences in the C runtime's share (crossings through\n"
    "                    atan and cos, on another C runtime or CPU) as differences\n"
    "  --ignore-fp-state run every call in the worker's default floating-point state,\n"
    "                    not in the one the trace recorded for it\n"
    "  --strict-flags    compare the underflow, inexact and denormal flags too (the\n"
    "                    invalid, divide-by-zero and overflow flags are, where the\n"
    "                    trace holds them or two libraries are compared)\n"
    "  --ignore-flags    compare the bits alone\n"
    "  --json            write the summary and the differences as JSON on stdout\n"
    "  --timeout S       a call that has not returned after S seconds is a failure\n"
    "                    (default 10)\n"
    "  --keep-going      after a crash, a hang or a changed floating-point environment,\n"
    "                    start that library's worker again and go on with the next record\n"
    "  --batch-a, --batch-b, --batch  A, B or both is a batch library (with one library,\n"
    "                    --batch-b or --batch): the records of the four circle routines run\n"
    "                    as array calls, the others one by one (docs/batch.md)\n"
    "  --trace-info FILE the trace's header and counts (--dump: every record as JSON lines)\n"
    "Each library runs in a worker process of its own, as for generated cases. Exit\n"
    "status: 0 the same bits, 1 differences found (a crash, a hang or a changed\n"
    "floating-point environment among them), 2 usage error, a library that cannot be\n"
    "used, or a trace that cannot be read.\n";

// The qualified name is needed: unqualified, the lookup would stop at this one-argument function
// and not see the shared one.
int Usage(const std::string& message) {
    return vxcompare::Usage(kUsage, message);
}

struct Options : VerdictOptions {
    std::string trace;
    std::vector<std::string> libs;
    bool ignore_fp_state = false;
    // Says whether --record was given, so that no value of `record` has to stand for its absence.
    bool one = false;
    uint64_t record = 0;
    bool batch_a = false, batch_b = false;
    // Whether side k (A, B; with one library the one is B) is a batch library.
    bool Batch(size_t k) const { return libs.size() == 2 && k == 0 ? batch_a : batch_b; }
};

// What one side gave for a record: its outputs, the guard it overwrote,
// the exception flags it raised (known: the trace holds them, or a library
// ran it) and the exception it trapped on.
struct Got {
    Record::Out out;
    uint32_t guard = 0;
    uint8_t flags = 0;
    // Not 0 when the call trapped and so did not return; `out` is then not printed.
    uint8_t trap = 0;
    // False for a batch side, and for a recording whose flags are absent or were raised by another
    // processor's rules. PrintOut and JsonOut then leave the flags out.
    bool flags_known = true;
};

// A record to show: what became of it on both sides, and the verdict.
struct Shown {
    // A copy, since Fill clears and refills the batch the record came from before Report prints
    // it.
    Record r;
    Got a, b;
    Verdict c;
};

// A record on which one side's worker stopped. `own` is what that side still gave and `other` what
// the other library or the recording gave; each means something only when its has_ flag is set.
// Failed makes one of these for each Stopped entry it receives.
struct Failure {
    Record r;
    char side;
    std::string text;
    bool has_other = false;
    Got other;
    bool has_own = false;
    Got own;
};

// Builds the command that runs this one record again, with the options that change how the call is
// made or which flags are compared. --batch comes out as --batch-a --batch-b with two libraries.
// With one, TraceMain has cleared batch_a, so it comes out as --batch-b alone, which the parser
// accepts.
std::string ReplayLine(const Options& o, uint64_t index) {
    std::string s = std::string(kTool) + " --trace " + Quote(o.trace) +
                    (o.batch_a ? " --batch-a" : "") + (o.batch_b ? " --batch-b" : "");
    for (const std::string& l : o.libs) {
        s += " " + Quote(l);
    }
    return s + " --record " + std::to_string(index) +
           (o.ignore_fp_state ? " --ignore-fp-state" : "") +
           (o.strict_flags ? " --strict-flags" : "") + (o.ignore_flags ? " --ignore-flags" : "");
}

// The mask of exception flags that count. PrintOut ANDs it with the flags that differ, so a mask
// of 0 marks none of them.
uint8_t Compared(const Options& o) {
    return o.ignore_flags ? 0 : ComparedFlags(o.strict_flags);
}

// The bits come first because they are what is compared; NaNs with different payloads can read
// alike in decimal.
std::string Value(uint64_t u) {
    return vxtrace::HexBits(u) + " (" + vxtrace::DecimalBits(u) + ")";
}

// GuardText takes a Case, so a blank one is made with only its kind set. The cast relies on the
// trace's entry numbers agreeing with the values of Kind.
std::string Guard(const Record& r, uint32_t guard) {
    Case c{};
    c.kind = static_cast<Kind>(r.entry);
    return GuardText(c, static_cast<int>(guard));
}

// The entry point's shape and the record's layout say how many slots are in use. Slots past those
// counts are not inputs of this call and are not printed.
void PrintInputs(const Record& r) {
    const vxtrace::Shape& s = vxtrace::kShapes[r.entry];
    if (s.ints != 0) {
        std::printf("    ints     %d, %d, %d\n", r.ints[0], r.ints[1], r.ints[2]);
    }
    for (unsigned i = 0; i < s.values; ++i) {
        std::printf("    %-8s %s\n", vxtrace::ValueName(r.entry, i), Value(r.values[i]).c_str());
    }
    for (unsigned i = 0; i < r.layout.nbefore; ++i) {
        std::printf("    %-8s %s (before the call)\n", vxtrace::RecordName(r, i),
                    Value(r.before[i]).c_str());
    }
    if (vxtrace::UsesRef(r.entry)) {
        std::printf("    %s\n", vxtrace::RefText(r));
    }
    // Shown among the inputs because aliasing can change a result, when the object is written
    // before its argument is read.
    if (r.flags & vxtrace::kOtherIsSelf) {
        std::printf("    the argument is the object itself\n");
    }
}

// Prints one side's outcome and marks what differs from `other`, which is null when there is
// nothing to compare with. `compared` is the mask of flags that count. Outputs are compared as raw
// bits, so a NaN with another payload gets a mark even where the verdict does not make it a
// failure.
void PrintOut(const char* side, const Record& r, const Got& got, const Got* other,
              uint8_t compared) {
    // A trapped call has no result, records or flags to print. The mark appears both when the
    // other side trapped on something else and when it returned, since its trap is then 0.
    if (got.trap != 0) {
        std::printf("  %s: trapped on %s (the call did not return)%s\n", side,
                    FlagsText(got.trap).c_str(),
                    other != nullptr && other->trap != got.trap ? "   <- differs" : "");
        return;
    }
    const Record::Out& me = got.out;
    // Outputs are compared only with a call that returned. If the other side trapped, `them` is
    // null and no output line below gets a mark.
    const Record::Out* them = other != nullptr && other->trap == 0 ? &other->out : nullptr;
    const uint32_t guard = got.guard;
    std::printf("  %s:", side);
    if (other != nullptr && other->trap != 0) {
        std::printf(" returned%s",
                    vxtrace::kShapes[r.entry].result == vxtrace::kResInt ? "," : "   <- differs");
    }
    if (vxtrace::kShapes[r.entry].result == vxtrace::kResInt) {
        std::printf(" result %d%s", me.ret,
                    them != nullptr && me.ret != them->ret ? "   <- differs" : "");
    }
    std::printf("\n");
    for (unsigned i = 0; i < r.layout.nresult; ++i) {
        std::printf("    %-22s %s%s\n", vxtrace::ResultName(r.entry, i), Value(me.res[i]).c_str(),
                    them != nullptr && me.res[i] != them->res[i] ? "   <- differs" : "");
    }
    for (unsigned i = 0; i < r.layout.nafter; ++i) {
        // Only records below nbefore had contents before the call, so the index is tested before
        // before[i] is read. A record written with the bits it already held also shows as before.
        const bool untouched = i < r.layout.nbefore && me.after[i] == r.before[i];
        std::printf("    %-22s %s%s%s\n", vxtrace::RecordName(r, i), Value(me.after[i]).c_str(),
                    untouched ? " [as before]" : "",
                    them != nullptr && me.after[i] != them->after[i] ? "   <- differs" : "");
    }
    if (got.flags_known) {
        // XOR leaves the flags that one side alone raised, and the mask drops those not compared:
        // 0x21 against 0x01 leaves 0x20, which is marked only if `compared` has that bit.
        const bool differs =
            them != nullptr && other->flags_known && ((got.flags ^ other->flags) & compared) != 0;
        std::printf("    %-22s %s%s\n", "flags", FlagsText(got.flags).c_str(),
                    differs ? "   <- differs" : "");
    }
    // Printed whatever the outputs are: a call can give the right results and still write into a
    // guard record.
    if (guard != 0) {
        std::printf("    %s   <- outside its records\n", Guard(r, guard).c_str());
    }
}

// One side's outcome as a JSON object, without marks. Doubles are written as strings of their
// bits, because JSON numbers cannot hold a NaN or an infinity and would not show the exact bits. A
// trapped call gives an object with the trap alone.
std::string JsonOut(const Record& r, const Got& got) {
    if (got.trap != 0) {
        return "{\"trap\": " + FlagsJson(got.trap) + "}";
    }
    const Record::Out& o = got.out;
    const uint32_t guard = got.guard;
    std::string s = "{";
    if (vxtrace::kShapes[r.entry].result == vxtrace::kResInt) {
        s += "\"result\": " + std::to_string(o.ret) + ", ";
    }
    s += "\"records\": {";
    // Carried across both loops, since results and records go into one object and the first loop
    // may add nothing.
    bool first = true;
    for (unsigned i = 0; i < r.layout.nresult; ++i) {
        s += (first ? "" : ", ") + vxjson::String(vxtrace::ResultName(r.entry, i)) + ": " +
             vxjson::String(vxtrace::HexBits(o.res[i]));
        first = false;
    }
    for (unsigned i = 0; i < r.layout.nafter; ++i) {
        s += (first ? "" : ", ") + vxjson::String(vxtrace::RecordName(r, i)) + ": " +
             vxjson::String(vxtrace::HexBits(o.after[i]));
        first = false;
    }
    s += "}";
    if (got.flags_known) {
        s += ", \"flags\": " + FlagsJson(got.flags);
    }
    if (guard != 0) {
        s += ", \"outside\": " + vxjson::String(Guard(r, guard));
    }
    return s + "}";
}

// Reads the 64 bits as a double. memcpy is the defined way to do so; reading through a cast
// pointer would break the aliasing rules.
double D(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// One run, from starting the workers to the exit status. `slot` picks one of two batch buffers,
// and an index `i` counts from the first record handed out by the last Fill of that slot. The
// record itself is therefore batch_[slot][done_[slot] + i], and leaving out done_ would pick the
// wrong record after a restart.
class TraceRun : public CallSource {
  public:
    explicit TraceRun(const Options& o) : o_(o) {}
    int Main();

  private:
    void CountRecord(const Record& r, const Got& a, const Got& b);
    // The trace's records as the batch runner takes them (batch.h).
    Batch Fill(uint32_t slot) override;
    // Moves the start of the slot filled last past calls already dealt with, so that the next Fill
    // hands out the rest. With 100 records and done_ at 0, Resume(41) makes index 0 mean record 41
    // of the batch, and Fill then offers 59.
    void Resume(uint32_t next) override { done_[slot_] += next; }
    const char* Entry(uint32_t slot, uint32_t i) const override {
        return vxtrace::kEntryNames[batch_[slot][done_[slot] + i].entry];
    }
    void Count(uint32_t slot, uint32_t i) override;
    void Failed(uint32_t slot, uint32_t i, const std::vector<Stopped>& stopped) override;
    // What side k gave for call i of the batch in `slot`.
    Got Outcome(size_t k, uint32_t slot, uint32_t i) const;
    // The trace's side of record `r` (one library against the recording).
    Got Recorded(const Record& r) const {
        // guard and trap keep their zeros, so the recording stands as a call that returned and
        // touched no guard.
        Got g;
        g.out = r.out;
        g.flags = r.fp_flags;
        g.flags_known = recorded_flags_;
        return g;
    }
    int Report(double seconds, bool read_error);
    std::string JsonRecord(const Shown& d) const;
    void PrintRecord(const Shown& d) const;
    void PrintFailure(const Failure& f) const;
    std::string JsonFailure(const Failure& f) const;
    bool two() const { return sides_.size() == 2; }

    const Options& o_;
    vxtrace::Reader reader_;
    // Index 0 is A with two libraries but B with one, so code that wants B takes back().
    std::vector<std::unique_ptr<Side>> sides_;
    Tally tally_[vxtrace::kEntries];
    std::vector<Shown> shown_;
    std::vector<Failure> failures_;
    // Passed to StartSide and RunBatches for the reason a worker could not be started. When it is
    // not empty, Report treats the run as failed even if no call differed.
    std::string load_failure_;
    // Counts every failing call, while shown_ stops growing at the --show limit.
    uint64_t failing_ = 0;
    // Set by the first call counted or failed. With --record, false at the end means the trace has
    // no such record.
    bool found_ = false;
    // Whether the trace's exception flags are compared with B's: recorded,
    // and on a processor of B's kind.
    bool recorded_flags_ = false;
    SummaryNotes notes_;
    // The records read and not yet refused (--record), and each half's
    // batch: its records, and how many of them ran before the calls asked
    // for (a failure's restart asks for the rest).
    bool more_ = true;
    std::vector<Record> batch_[2];
    size_t done_[2] = {0, 0};
    // The slot filled last. Resume is told no slot and uses this one; Fill compares with it to
    // tell a restart within a batch from a new batch.
    uint32_t slot_ = 0;
    // Each batch side's records by the path they ran on.
    BatchCoverage coverage_[2];
    // Called for compared records and for those that stopped a side, so the coverage includes
    // both.
    void Cover(const Record& r) {
        for (size_t k = 0; k < sides_.size(); ++k) {
            if (o_.Batch(k)) {
                coverage_[k].Count(RecordInBatch(r));
            }
        }
    }
    // The kernels of batch side k, or null.
    const char* Isa(size_t k) const {
        // Report can run after a worker failed to start, so the shared memory is tested for null
        // before the name is read, and an empty name counts as none.
        const Shared* sh = k < sides_.size() && o_.Batch(k) ? sides_[k]->worker.shared() : nullptr;
        return sh != nullptr && sh->batch_isa[0] != 0 ? sh->batch_isa : nullptr;
    }
};

// x86 and x86-64 raise the same flags by the same rules (SSE). Other
// processors have rules of their own: the denormal flag is x86's alone,
// aarch64 detects underflow before rounding where x86 detects it after, and
// which comparisons raise invalid on a NaN is the processor's instruction
// set and its compiler's choice. A flag recorded on one kind of processor
// says nothing about the library on another.
bool SameFlagRules(const std::string& a, const std::string& b) {
    // Only x86 is renamed, so x86 and x86_64 match each other and any other name matches itself
    // alone.
    auto family = [](const std::string& arch) { return arch == "x86" ? "x86_64" : arch; };
    return family(a) == family(b);
}

// A side's outcome of record `r` as the one rule set reads it (outcome.h):
// the result doubles, always written, then the records, written where their
// bits changed (a constructor's object has no contents before; it is always
// written).
CallOutcome OfRecord(const Record& r, const Got& g) {
    // Packs results and records into one list of at most eight, as `written` is cast to eight
    // bits, one for each entry of `after`. One result followed by two records that had contents
    // before, of which only the second changed, gives binary 101, or 5.
    CallOutcome c;
    c.ret = g.out.ret;
    for (unsigned i = 0; i < r.layout.nresult && c.count < 8; ++i) {
        c.written |= static_cast<uint8_t>(1u << c.count);
        c.after[c.count++] = g.out.res[i];
    }
    for (unsigned i = 0; i < r.layout.nafter && c.count < 8; ++i) {
        // The index test must come first: before[i] holds nothing for a record past nbefore. A
        // store of the same bits counts as no write.
        const bool wrote = i >= r.layout.nbefore || g.out.after[i] != r.before[i];
        c.written |= static_cast<uint8_t>((wrote ? 1u : 0u) << c.count);
        c.after[c.count++] = g.out.after[i];
    }
    c.guard = g.guard;
    c.flags = g.flags;
    c.flags_known = g.flags_known;
    c.trap = g.trap;
    return c;
}

// Judges one record, adds the verdict to the tally of its entry point and keeps the record if it
// is to be shown. `a` is library A or the recording; `b` is B in both modes.
void TraceRun::CountRecord(const Record& r, const Got& a, const Got& b) {
    double values[7];
    for (int i = 0; i < 7; ++i) {
        values[i] = D(r.values[i]);
    }
    CallRules rules;
    rules.flags = Compared(o_);
    // The C runtime's share may explain a difference only where a reason for differing runtimes
    // was found. Otherwise a crossing that moved is an ordinary difference.
    rules.runtimes_differ = !notes_.runtime_why.empty();
    const CallOutcome ca = OfRecord(r, a);
    const CallOutcome cb = OfRecord(r, b);
    double rel = 0;
    const bool has_int = vxtrace::kShapes[r.entry].result == vxtrace::kResInt;
    const Verdict c = Compare(r.entry, has_int, values, ca, cb, rules, &rel);
    const bool counts = tally_[r.entry].Count(c, rel, ca, cb, o_.strict_nan, o_.strict_runtime);
    if (counts) {
        ++failing_;
    }
    // With --record the record is kept even when both sides agree, and even with --show 0, because
    // Report prints it in full.
    if ((counts && shown_.size() < o_.show) || o_.one) {
        Shown d;
        d.r = r;
        d.a = a;
        d.b = b;
        d.c = c;
        shown_.push_back(d);
    }
}

// With one library, the key "a" holds the recorded outcome and "b" the replayed one.
std::string TraceRun::JsonRecord(const Shown& d) const {
    return "{\"record\": " + std::to_string(d.r.index) +
           ", \"thread\": " + std::to_string(d.r.thread) +
           ", \"entry_point\": " + vxjson::String(vxtrace::kEntryNames[d.r.entry]) +
           ", \"verdict\": " + vxjson::String(VerdictKey(d.c)) +
           ", \"inputs\": " + vxtrace::RecordInputsJson(d.r) + ", \"a\": " + JsonOut(d.r, d.a) +
           ", \"b\": " + JsonOut(d.r, d.b) +
           ", \"replay\": " + vxjson::String(ReplayLine(o_, d.r.index)) + "}";
}

void TraceRun::PrintRecord(const Shown& d) const {
    std::printf("record %" PRIu64 " (thread %u): %s, %s\n", d.r.index, d.r.thread,
                vxtrace::kEntryNames[d.r.entry], VerdictText(d.c));
    std::printf("  inputs:\n");
    PrintInputs(d.r);
    // Each side is printed with the other as its reference, so a difference is marked in both
    // blocks.
    PrintOut(two() ? "A" : "trace", d.r, d.a, &d.b, Compared(o_));
    PrintOut("B", d.r, d.b, &d.a, Compared(o_));
    std::printf("  replay: %s\n", ReplayLine(o_, d.r.index).c_str());
}

void TraceRun::PrintFailure(const Failure& f) const {
    std::printf("%s\n", f.text.c_str());
    std::printf("  inputs:\n");
    PrintInputs(f.r);
    // With one library the failing side is named B, so the other is the recording; with two it is
    // the other letter.
    const std::string other = f.side == 'A' ? "B" : (two() ? "A" : "trace");
    if (f.has_own) {
        PrintOut(std::string(1, f.side).c_str(), f.r, f.own, f.has_other ? &f.other : nullptr,
                 Compared(o_));
    }
    // Differences are marked only when both outcomes are there; a lone one is printed with a null
    // reference.
    if (f.has_other) {
        PrintOut(other.c_str(), f.r, f.other, f.has_own ? &f.own : nullptr, Compared(o_));
    }
    std::printf("  replay: %s\n", ReplayLine(o_, f.r.index).c_str());
}

// "own" and "other" are left out, not written as null, when that side gave nothing.
std::string TraceRun::JsonFailure(const Failure& f) const {
    std::string s = "{\"library\": " + vxjson::String(std::string(1, f.side)) +
                    ", \"record\": " + std::to_string(f.r.index) +
                    ", \"entry_point\": " + vxjson::String(vxtrace::kEntryNames[f.r.entry]) +
                    ", \"what\": " + vxjson::String(f.text) +
                    ", \"inputs\": " + vxtrace::RecordInputsJson(f.r);
    if (f.has_own) {
        s += ", \"own\": " + JsonOut(f.r, f.own);
    }
    if (f.has_other) {
        s += ", \"other\": " + JsonOut(f.r, f.other);
    }
    return s + ", \"replay\": " + vxjson::String(ReplayLine(o_, f.r.index)) + "}";
}

// The order matters. Each worker's mode and batch setting are fixed before it starts, the workers'
// shared memory is read for their machines only once they run, and notes_ and recorded_flags_ are
// filled before RunBatches, because each verdict reads them.
int TraceRun::Main() {
    // The workers first, before this process loads or reads anything.
    const char names[2] = {'A', 'B'};
    for (size_t i = 0; i < o_.libs.size(); ++i) {
        // A single library is called B, since the recording takes the place of A.
        const char name = o_.libs.size() == 2 ? names[i] : 'B';
        sides_.emplace_back(new Side(name, o_.libs[i]));
        sides_.back()->worker.SetMode(kModeTrace, !o_.ignore_fp_state);
        sides_.back()->worker.SetBatch(o_.Batch(i));
    }
    for (auto& s : sides_) {
        const int status = StartSide(*s, &load_failure_);
        if (status == 2) {
            return status;
        }
        // The reason is reported like a difference, with exit status 1. The trace is opened only
        // because Report prints its header; no call is replayed.
        if (status == 1) {
            if (!reader_.Open(o_.trace)) {
                return Refuse(reader_.error());
            }
            return Report(0, false);
        }
    }
    if (!reader_.Open(o_.trace)) {
        return Refuse(reader_.error());
    }
    notes_.strict_nan = o_.strict_nan;
    notes_.strict_runtime = o_.strict_runtime;
    notes_.strict_flags = o_.strict_flags;
    {
        // Whose atan and cos each side calls, on which machine: the
        // recording's (from the header) or a library's in its worker.
        const MachineInfo mine = MachineOf(*sides_.back()->worker.shared(), true);
        // The verdicts need to know whether both sides' atan and cos come from the same runtime
        // and CPU. B is compared with A's worker, or with the machine described in the trace's
        // header.
        if (two()) {
            notes_.runtime_why =
                RuntimeDiffers(MachineOf(*sides_[0]->worker.shared(), true), mine, "A", "B");
        } else {
            notes_.runtime_why =
                RuntimeDiffers(MachineOfHeader(reader_.header()), mine, "the recording", "B");
        }
        const std::string arch = MachineOf(*sides_.back()->worker.shared(), false).arch;
        // A header that names no processor gives no note, as there is nothing to compare.
        if (!two() && !reader_.header().arch.empty() && reader_.header().arch != arch) {
            notes_.processors = "recorded on " + reader_.header().arch + ", replayed on " + arch;
        }
        // A header that names no processor is taken to match. Flags recorded on x86 are used
        // against a library on x86_64, but not against one on aarch64, where the records are
        // compared without them.
        recorded_flags_ =
            reader_.header().has_fp_flags &&
            (reader_.header().arch.empty() || SameFlagRules(reader_.header().arch, arch));
    }
    // Taken after the workers have started, so the time reported is that of the replay alone. A
    // steady clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    std::vector<Side*> sides;
    for (auto& s : sides_) {
        sides.push_back(s.get());
    }
    const RunEnd e = RunBatches(*this, sides, o_, "record", &load_failure_);
    if (e == RunEnd::kUnusable) {
        return 2;
    }
    // What was counted before the worker failed stays in the tallies; load_failure_ makes the
    // result a failure.
    if (e == RunEnd::kRestartFailed) {
        return Report(0, false);
    }
    const bool stopped = e == RunEnd::kStopped;
    // A reader's error counts only when the run was not stopped early. Fill may have read ahead of
    // the call that stopped it, and that call is then the result to report.
    const bool read_error = !stopped && !reader_.error().empty();
    if (read_error) {
        std::fprintf(stderr, "%s: %s\n", kTool, reader_.error().c_str());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& s : sides_) {
        s->worker.Stop();
    }
    return Report(seconds, read_error);
}

// Gives the rest of the slot's batch after a restart, or else the next records of the trace, and
// copies them to each worker. `first` is the trace's own number of the first record handed out. A
// Batch returned with nothing set means no records are left.
Batch TraceRun::Fill(uint32_t slot) {
    std::vector<Record>& batch = batch_[slot];
    // The same slot with records left is a restart in the middle of a batch, and those records are
    // handed out again without reading. In any other case the slot's old records are dropped, so
    // their results must have been counted by then.
    if (slot != slot_ || done_[slot] >= batch.size()) {
        // A new batch: the next records of the trace.
        batch.clear();
        done_[slot] = 0;
        Record r;
        // Next comes last in the condition so that it runs only when there is room; a record read
        // with the batch full would be lost. Once Next has returned false, more_ keeps the reader
        // from being asked again.
        while (more_ && batch.size() < kBatch && (more_ = reader_.Next(&r))) {
            if (o_.one && r.index != o_.record) {
                continue;
            }
            batch.push_back(r);
            // One match is enough, so the trace is not read past the record asked for.
            if (o_.one) {
                more_ = false;
            }
        }
    }
    slot_ = slot;
    Batch b;
    if (done_[slot] >= batch.size()) {
        return b;
    }
    b.first = batch[done_[slot]].index;
    b.count = static_cast<uint32_t>(batch.size() - done_[slot]);
    for (auto& s : sides_) {
        // The copy starts at the first record not yet run, so index 0 in the worker's memory is
        // done_[slot] here. The loop that fills the batch keeps it to kBatch records, and each
        // side gets its own copy.
        std::memcpy(static_cast<void*>(s->worker.shared()->records[slot]), &batch[done_[slot]],
                    b.count * sizeof(Record));
    }
    return b;
}

Got TraceRun::Outcome(size_t k, uint32_t slot, uint32_t i) const {
    // No done_ in this index: the worker's arrays begin at the first record handed out. With done_
    // at 41, replayed entry 3 belongs to record 44 of the batch.
    const Replayed& rep = sides_[k]->worker.shared()->replayed[slot][i];
    Got g;
    g.out = rep.out;
    g.guard = rep.guard;
    g.flags = rep.fp_flags;
    g.trap = rep.trap;
    // A batch side's flags are no one record's (VardimoxBatch.h).
    g.flags_known = !o_.Batch(k);
    return g;
}

void TraceRun::Count(uint32_t slot, uint32_t i) {
    const Record& rec = batch_[slot][done_[slot] + i];
    found_ = true;
    Cover(rec);
    if (two()) {
        CountRecord(rec, Outcome(0, slot, i), Outcome(1, slot, i));
    } else {
        // The recording goes in as the first side, and index 0 is the only library.
        CountRecord(rec, Recorded(rec), Outcome(0, slot, i));
    }
}

void TraceRun::Failed(uint32_t slot, uint32_t i, const std::vector<Stopped>& stopped) {
    // The record stopped a side: a difference, reported in full.
    const Record& rec = batch_[slot][done_[slot] + i];
    found_ = true;
    Cover(rec);
    // Counted once for the record, however many sides it stopped; the loop below adds a report for
    // each of them.
    tally_[rec.entry].CountStopped();
    ++failing_;
    for (const Stopped& s : stopped) {
        Failure f;
        f.r = rec;
        f.side = sides_[s.side]->name;
        f.text = s.text;
        f.has_own = s.has_own;
        if (s.has_own) {
            f.own = Outcome(s.side, slot, i);
        }
        // The recording is there whatever the library did. With two libraries the other outcome is
        // taken only if s.other names a side, and a negative value means there is none.
        if (!two()) {
            f.has_other = true;
            f.other = Recorded(rec);
        } else if (s.other >= 0) {
            f.has_other = true;
            f.other = Outcome(static_cast<size_t>(s.other), slot, i);
        }
        failures_.push_back(f);
    }
}

// Writes the report and returns the exit status: 0 for the same, 1 for a difference or a worker
// that would not start, 2 for a trace that could not be read or output that could not be written.
// Main also calls it when a start fails, with 0 for the seconds.
int TraceRun::Report(double seconds, bool read_error) {
    const vxtrace::Header& h = reader_.header();
    const bool failed = failing_ != 0 || !load_failure_.empty();
    // --record has a short report of its own, without the table. If the record stopped a side, it
    // is in failures_ and not in shown_, and the full report below prints it.
    if (o_.one && load_failure_.empty()) {
        if (read_error) {
            return 2;
        }
        if (!found_) {
            return Refuse("the trace has no record " + std::to_string(o_.record));
        }
        if (failures_.empty() && shown_.size() == 1) {
            const Shown& d = shown_[0];
            if (o_.json) {
                std::printf("%s\n", JsonRecord(d).c_str());
            } else {
                std::printf("trace: %s\n", o_.trace.c_str());
                if (two()) {
                    std::printf("A: %s\n", o_.libs[0].c_str());
                }
                std::printf("B: %s\n", o_.libs.back().c_str());
                PrintRecord(d);
            }
            return vxjson::StdoutWritten(kTool) ? (failed ? 1 : 0) : 2;
        }
    }
    Tally all;
    // Summed here for the check below and for the JSON. PrintSummary clears `all` and sums again,
    // so the text report does not count twice.
    for (const Tally& t : tally_) {
        all.Add(t);
    }
    // A trace that cannot be read to its end proves nothing about the rest,
    // and one without a complete record proves nothing at all.
    if (!read_error && all.cases == 0 && load_failure_.empty()) {
        return Refuse(o_.trace + " holds no complete record: nothing to replay");
    }
    // A trace that breaks off with an error gives 2 even if differences were found before it.
    const int status = read_error ? 2 : (failed ? 1 : 0);
    if (o_.json) {
        // The members set below hold finished pieces of JSON: text goes through vxjson::String,
        // while numbers, true, false and null are written bare.
        JsonReport j;
        j.trace = vxjson::String(o_.trace);
        j.target = vxjson::String(h.target_name);
        j.target_sha256 = vxjson::String(vxtrace::Sha256Hex(h.target_sha));
        j.a = vxjson::String(two() ? o_.libs[0] : "recorded outputs");
        j.b = vxjson::String(o_.libs.back());
        // Whose atan and cos each library calls; the recording's is the
        // trace's header, not a file.
        j.math = "{\"a\": " + (two() ? vxjson::String(MathImport(o_.libs[0])) : "null") +
                 ", \"b\": " + vxjson::String(MathImport(o_.libs.back())) + "}";
        j.records = std::to_string(all.cases);
        j.torn_tail = reader_.torn().empty() ? "null" : vxjson::String(reader_.torn());
        j.incomplete = reader_.Ending().empty() ? "null" : vxjson::String(reader_.Ending());
        // The recorder's count is read only if the reader reached the trace's end; null says it is
        // unknown, which 0 would not.
        j.not_recorded = reader_.ended() ? std::to_string(reader_.end().not_recorded()) : "null";
        j.strict_nan = o_.strict_nan ? "true" : "false";
        j.strict_runtime = o_.strict_runtime ? "true" : "false";
        j.fp_state = vxjson::String(o_.ignore_fp_state ? "ignored" : "recorded");
        // The first case that holds wins: flags ignored by option, absent from the trace, or
        // raised by another processor's rules, and only then which flags were compared. The middle
        // two need one library, since two libraries are compared with each other and not with the
        // recording.
        j.flags = vxjson::String(o_.ignore_flags
                                     ? "ignored"
                                     : (!two() && !h.has_fp_flags ? "not recorded"
                                        : (!two() && !recorded_flags_)
                                            ? "another processor's"
                                            : (o_.strict_flags ? "all" : "invalid-zero-overflow")));
        j.c_runtime = notes_.runtime_why.empty() ? "null" : vxjson::String(notes_.runtime_why);
        j.seconds = std::to_string(seconds);
        j.entry_points = JsonSummary(vxtrace::kEntryNames, tally_, vxtrace::kEntries);
        // With two libraries b is 1 and index 0 is A. With one, b is 0, so coverage_[0] is B's own
        // and A's library and kernels are passed as null.
        const size_t b = sides_.size() - 1;
        j.batch = BatchJson(two() ? &o_.libs[0] : nullptr, two() ? Isa(0) : nullptr, coverage_[0],
                            &o_.libs.back(), Isa(b), coverage_[b]);
        std::vector<std::string> failures, differences;
        for (const Failure& f : failures_) {
            failures.push_back(JsonFailure(f));
        }
        for (const Shown& d : shown_) {
            differences.push_back(JsonRecord(d));
        }
        j.lists = JsonLists(load_failure_, failures, differences);
        j.result =
            vxjson::String(status == 2 ? "unreadable" : (status == 0 ? "same" : "different"));
        const std::string s = j.Text();
        std::printf("%s\n", s.c_str());
        return vxjson::StdoutWritten(kTool) ? status : 2;
    }
    std::printf("trace: %s (recorded from %s, sha256 %s)\n", o_.trace.c_str(),
                h.target_name.c_str(), vxtrace::Sha256Hex(h.target_sha).substr(0, 16).c_str());
    std::printf("A: %s\nB: %s\n", two() ? o_.libs[0].c_str() : "the recorded outputs",
                o_.libs.back().c_str());
    for (size_t k = 0; k < sides_.size(); ++k) {
        if (Isa(k) != nullptr) {
            std::printf("%s\n", BatchText(sides_[k]->name, Isa(k), coverage_[k], "record").c_str());
        }
    }
    // The text report ends here, before the table, when a worker could not be started. The JSON
    // report carries the same reason in its lists.
    if (!load_failure_.empty()) {
        std::printf("%s\nresult: DIFFERENT\n", load_failure_.c_str());
        return vxjson::StdoutWritten(kTool) ? 1 : 2;
    }
    std::printf("%" PRIu64 " recorded calls replayed%s; %.1f s\n", all.cases,
                o_.ignore_fp_state ? " in the default floating-point state (--ignore-fp-state)"
                                   : "",
                seconds);
    // What the trace does not hold: the end of an incomplete one, the calls
    // the recorder counted but could not record.
    const std::string ending = reader_.Ending();
    if (!ending.empty()) {
        std::printf("trace: %s (the complete blocks before it were replayed)\n", ending.c_str());
    }
    if (reader_.ended()) {
        std::printf("not recorded: %" PRIu64 " calls (counted by the recorder)\n",
                    reader_.end().not_recorded());
    }
    // These lines explain why flags played no part. They are not needed for two libraries, whose
    // flags come from the replay, nor with --ignore-flags, where the user asked for it.
    if (!two() && !h.has_fp_flags && !o_.ignore_flags) {
        std::printf("the trace holds no exception flags: its calls are compared by their bits "
                    "alone\n");
    } else if (!two() && !recorded_flags_ && !o_.ignore_flags) {
        std::printf("the trace's exception flags were raised on %s, by that processor's rules: "
                    "its calls are compared by their bits alone\n",
                    h.arch.c_str());
    }
    std::printf("\n");
    PrintSummary(vxtrace::kEntryNames, tally_, vxtrace::kEntries, notes_, &all);
    // failing_ is passed besides the lists because shown_ holds no more than --show allows, so its
    // size is not the number of failing calls.
    PrintLists(
        failures_, shown_, "records", failing_, true, [this](const Failure& f) { PrintFailure(f); },
        [this](const Shown& d) { PrintRecord(d); });
    if (status == 2) {
        std::printf("\nresult: UNREADABLE TRACE: %s\n", reader_.error().c_str());
    } else if (status == 0) {
        // Both formats take one %s, so the same argument serves either. all.runtime is above 0
        // here only without --strict-runtime, since Tally::Count otherwise puts those calls in
        // `different` and the status is not 0.
        std::printf(all.runtime != 0
                        ? "\nresult: the same bits from every entry point on every recorded "
                          "call, but for the C runtime's share%s\n"
                        : "\nresult: the same bits from every entry point on every recorded "
                          "call%s\n",
                    ending.empty() ? "" : ("; trace " + ending).c_str());
    } else {
        std::printf("result: DIFFERENT%s\n", ending.empty() ? "" : ("; trace " + ending).c_str());
    }
    // Output that could not be written gives 2, so that a full disk is not taken for a good
    // result.
    return vxjson::StdoutWritten(kTool) ? status : 2;
}

} // namespace

int TraceMain(int argc, char** argv) {
    Options o;
    bool info = false, dump = false;
    // Help has a pass of its own, so that -h or --help wins wherever it stands, even after an
    // argument that would be refused.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return vxjson::StdoutWritten(kTool) ? 0 : 2;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string error;
        // The shared verdict options are tried first. A negative answer is an error and a positive
        // one means the option was taken, with `i` passed by pointer so that its value can be
        // skipped; 0 leaves the argument to the tests below.
        const int verdict = VerdictOption(argc, argv, &i, &o, &error);
        if (verdict < 0) {
            return Usage(error);
        }
        if (verdict > 0) {
            continue;
        }
        if (a == "--trace" || a == "--trace-info") {
            // A trace already set is refused too, so --trace and --trace-info cannot be given
            // together.
            if (i + 1 >= argc || !o.trace.empty()) {
                return Usage(a + " takes one trace file");
            }
            info = a == "--trace-info";
            o.trace = argv[++i];
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--record") {
            if (!OptionCount(argc, argv, &i, "a record number", ~0ULL, &o.record, &error)) {
                return Usage(error);
            }
            o.one = true;
        } else if (a == "--ignore-fp-state") {
            o.ignore_fp_state = true;
        } else if (a == "--batch-a" || a == "--batch") {
            // --batch sets both flags here, because the number of libraries is known only after
            // the loop.
            o.batch_a = true;
            o.batch_b = o.batch_b || a == "--batch";
        } else if (a == "--batch-b") {
            o.batch_b = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return Usage("unknown option '" + a + "' with --trace");
        } else {
            // A word with a single dash that no test above took also lands here and is checked as
            // a library's path.
            o.libs.push_back(a);
        }
    }
    if (info) {
        if (!o.libs.empty()) {
            return Usage("--trace-info takes a trace and no library");
        }
        return vxtrace::InfoMain(o.trace, dump, kTool);
    }
    if (o.libs.empty() || o.libs.size() > 2) {
        return Usage("--trace FILE needs one library (compared with the recorded outputs) or "
                     "two (compared with each other), got " +
                     std::to_string(o.libs.size()));
    }
    // With one library, --batch has set both flags and means B, so batch_a is cleared, which also
    // keeps --batch-a out of the replay line. --batch-a alone names a side that is not there and
    // is refused.
    if (o.libs.size() == 1 && o.batch_a) {
        if (!o.batch_b) {
            return Usage("--batch-a names A a batch library, and with one library there is no A "
                         "(the library is B): --batch-b or --batch");
        }
        o.batch_a = false;
    }
    for (const std::string& p : o.libs) {
        const std::string why = CheckLibraryFile(p);
        if (!why.empty()) {
            return Refuse(why);
        }
    }
    // A trace that cannot be opened is refused before any worker starts.
    {
        // A reader for this test alone, gone at the end of the block. Main opens the trace again
        // with its own, after the workers have started.
        vxtrace::Reader probe;
        if (!probe.Open(o.trace)) {
            return Refuse(probe.error());
        }
    }
    TraceRun run(o);
    return run.Main();
}

} // namespace vxcompare
