// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// vardimox-compare: proof that two builds of the library give the same bits.
//
//   vardimox-compare A B [--cases N] [--seed S] [--show K] [--strict-nan]
//                        [--json] [--replay INDEX] [--svg-dir DIR] [--timeout S]
//                        [--keep-going] [--environment SPEC] [--strict-flags]
//
// Runs every entry point of both libraries on the same inputs (the shared
// table of cases, then N generated ones) and compares every result bit for
// bit: return values, every record that must be written, every record
// that must stay as it was, and the exception flags each call raises, in
// the floating-point environments --environment names. Each library runs in a worker process of its
// own (worker.h), so a crash, a hang or a changed floating-point environment is a reported
// difference, never the end of the tool. Exit status: 0 the same, 1 differences, 2 a usage error, a
// library that cannot be used, or a report that could not be written.
#include "batch.h"
#include "batch_side.h"
#include "cases.h"
#include "driver.h"
#include "calls.h"
#include "fp_state.h"
#include "library.h"
#include "math_import.h"
#include "outcome.h"
#include "vardimox_json.h"
#include "worker.h"
#include "machine_info.h"
#include "summary.h"
#include "trace_run.h"

#include <cctype>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
// Asked only about descriptor 2, stderr, to decide whether a progress line is drawn there.
#define VXC_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define VXC_ISATTY(fd) isatty(fd)
#endif

namespace vxcompare {
namespace {

// The defaults and limits named here are plain text, repeated from elsewhere: 100000000 cases and
// seed 1 from Options, the largest count from kMaxCount. Changing one of those means changing this
// text as well.
const char kUsage[] =
    "usage: vardimox-compare A B [options]\n"
    "  A, B          two builds of the library (.so or .dll) exporting the 14 entry points\n"
    "  --cases N     generated cases after the shared table (default 100000000; 0 runs\n"
    "                the shared table alone; at most 1000000000000)\n"
    "  --seed S      seed of the generated cases (default 1)\n"
    "  --show K      print the first K differences in full (default 10)\n"
    "  --strict-nan  count NaN results that differ in sign or payload as differences\n"
    "  --strict-runtime  count differences in the C runtime's share (crossings through\n"
    "                atan and cos, when A and B call different C runtimes) as differences\n"
    "  --json        write the summary and the differences as JSON on stdout\n"
    "  --replay I    run case I alone and print its inputs and both outputs\n"
    "  --svg-dir DIR draw each case shown as DIR/case-INDEX.svg: both builds' results\n"
    "                on one picture, the differing records marked, the hex of both\n"
    "  --timeout S   a call that has not returned after S seconds is a failure\n"
    "                (default 10)\n"
    "  --keep-going  after a crash, a hang or a changed floating-point environment,\n"
    "                start that library's worker again and go on with the next case\n"
    "  --environment SPEC  run every call in this floating-point environment: a\n"
    "                rounding mode (nearest, up, down, zero), ftz, daz, and the\n"
    "                exceptions to unmask (trap-invalid, trap-zero, trap-overflow,\n"
    "                trap-underflow, trap-inexact, trap-denormal), joined with '+';\n"
    "                all: every rounding mode with ftz and daz each off and on;\n"
    "                several, separated by commas (default nearest)\n"
    "  --strict-flags  compare the underflow, inexact and denormal flags too (the\n"
    "                invalid, divide-by-zero and overflow flags are, unless\n"
    "  --ignore-flags  the bits alone: builds of two compilers, whose comparisons\n"
    "                with a NaN raise invalid or not, each its own way)\n"
    "  --batch-a, --batch-b, --batch  A, B or both is a batch library\n"
    "                (libVardimoxBatch.so.1, VardimoxBatch.dll): its four circle routines\n"
    "                run as arrays; VARDIMOX_BATCH_ISA picks its kernels (docs/batch.md)\n"
    "  --trace FILE  replay a recorded trace instead (see --trace --help)\n"
    "  -h, --help    print this and exit\n"
    "Counts are decimal digits only. Exit status: 0 the same bits, 1 differences\n"
    "found (other exception flags, a trap, a crash, a hang or a changed\n"
    "floating-point environment among them),\n"
    "2 usage error, a library that cannot be loaded or lacks an entry point, or a\n"
    "report or picture that could not be written.\n";

// The largest --cases value, and the base of the --replay limit. It leaves 64-bit room for the
// product of cases and environments in total_: 10^12 cases in each of 1000 environments is 10^15.
constexpr uint64_t kMaxCount = 1000000000000ULL;

uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Always 18 characters, zeros kept, so that the two sides line up when printed: 1.0 gives
// 0x3ff0000000000000. With the closing null that is 19 bytes of the 24.
std::string Hex(uint64_t u) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016" PRIx64, u);
    return buf;
}

// A NaN is spelled out here because printf's text for one varies between C libraries and need not
// show its payload. 0x7ff8000000000000 gives "nan"; 0xfff0000000000001 gives "-nan (signalling)
// payload 0x0000000000000001".
std::string Decimal(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    if (IsNaN(u)) {
        std::string s = (u >> 63) ? "-nan" : "nan";
        const uint64_t payload = u & 0x000fffffffffffffULL;
        // Bit 51, the top bit of the fraction, is set in a quiet NaN and clear in a signalling
        // one. It is reported by this word and masked out of the payload printed below.
        s += (payload & 0x0008000000000000ULL) ? "" : " (signalling)";
        if ((payload & 0x0007ffffffffffffULL) != 0) {
            s += " payload " + Hex(payload & 0x0007ffffffffffffULL);
        }
        return s;
    }
    char buf[40];
    // Seventeen significant digits are enough to tell any two different finite doubles apart and
    // to read the same double back.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

std::string Value(uint64_t u) {
    return Hex(u) + " (" + Decimal(u) + ")";
}

const char* RefText(const Case& c) {
    switch (c.ref) {
    case kRefNone:
        return "PtRef null";
    case kRefSeparate:
        return "PtRef a record of its own";
    case kRefIsOut:
        // The circle and line routine writes two points, so its output is named by slot; the two
        // circles' routine has the single PtOut.
        return c.kind == kIntersectCircleLine ? "PtRef is slot 0, holding the reference"
                                              : "PtRef is PtOut, holding the reference";
    case kRefIsSlot1:
        return "PtRef is slot 1, holding the reference";
    }
    return "";
}

// Guards each use of c.ref in the text, the JSON and the pictures: for the other entry points the
// mode is not shown and no inputs are dropped.
bool UsesRef(const Case& c) {
    return c.kind == kIntersectCircles || c.kind == kIntersectCircleLine;
}

// The base holds the settings that VerdictOption reads, such as show, json and the strict ones;
// Main's own loop fills the members declared here. Run keeps a reference to the object, so it must
// outlive the Run.
struct Options : VerdictOptions {
    std::string a, b;
    uint64_t cases = 100000000;
    uint64_t seed = 1;
    // The environments, each run through every case; the default alone
    // unless --environment names others.
    std::vector<FpSpec> envs = std::vector<FpSpec>(1);
    // A flag of its own, since 0 is a valid case index and cannot stand for "no replay".
    bool replay = false;
    uint64_t replay_index = 0;
    std::string svg_dir;
    bool batch_a = false, batch_b = false;
};

// The exception flags held against each other.
// A batch library's call raises the flags of all its elements together,
// and more (VardimoxBatch.h): its flags are no one case's.
uint8_t Compared(const Options& o) {
    // The result is a mask over the flags that differ, so 0 means that no flag difference can be
    // marked or counted. One batch side is enough to give 0, because a comparison needs flags of a
    // single case from both sides.
    return (o.ignore_flags || o.batch_a || o.batch_b) ? 0 : ComparedFlags(o.strict_flags);
}

// The line that runs case `index` again, in the environment it ran in.
std::string ReplayLine(const Options& o, uint64_t index, size_t env) {
    // The seed and index are enough to find a generated case again, so --cases is not repeated.
    // The default environment is left out because a run without --environment uses it anyway.
    const FpSpec& named = o.envs[env];
    return std::string(kTool) + (o.batch_a ? " --batch-a" : "") + (o.batch_b ? " --batch-b" : "") +
           " " + Quote(o.a) + " " + Quote(o.b) + " --seed " + std::to_string(o.seed) +
           " --replay " + std::to_string(index) +
           (named == FpSpec() ? "" : " --environment " + SpecName(named)) +
           (o.strict_flags ? " --strict-flags" : "") + (o.ignore_flags ? " --ignore-flags" : "");
}

// The inputs a case passes: the reference point only when PtRef is set.
int PassedInputs(const Case& c) {
    // The reference point's x and y are the last two doubles of such a case, so taking two off the
    // count drops just those and leaves the numbering of the others unchanged.
    return (UsesRef(c) && c.ref == kRefNone) ? InputCount(c.kind) - 2 : InputCount(c.kind);
}

// Each double is shown as bits and as a decimal, since the decimal alone hides what distinguishes
// one NaN from another.
void PrintInputs(const Case& c) {
    for (int i = 0; i < PassedInputs(c); ++i) {
        std::printf("    %-8s %s\n", InputName(c.kind, i), Value(Bits(c.v[i])).c_str());
    }
    if (c.kind == kCtorIII) {
        std::printf("    ints     %d, %d, %d\n", c.n[0], c.n[1], c.n[2]);
    }
    if (UsesRef(c)) {
        std::printf("    %s\n", RefText(c));
    }
}

// Prints one side and marks what differs from `them`; a null `them` means there is nothing to hold
// it against, and no difference is marked. `compared` is the mask from Compared and limits only
// the marks: the flags raised are printed in full.
void PrintOutcome(const char* side, const Case& c, const Outcome& me, const Outcome* them,
                  uint8_t compared) {
    // A call that trapped never returned, so it has no result or records to show. The mark appears
    // when the other side returned, with trap 0, or trapped on something else.
    if (me.trap != 0) {
        std::printf("  %s: trapped on %s (the call did not return)%s\n", side,
                    FlagsText(me.trap).c_str(),
                    them != nullptr && them->trap != me.trap ? "   <- differs" : "");
        return;
    }
    std::printf("  %s:", side);
    if (them != nullptr && them->trap != 0) {
        // Against a trap, the call's return is the difference.
        std::printf(" returned%s", me.has_int ? "," : "   <- differs");
        // From here on the other side counts as absent: its call did not return, so its result,
        // records and flags must not be compared with this side's.
        them = nullptr;
    }
    if (me.has_int) {
        std::printf(" result %d%s", me.ret,
                    them != nullptr && me.ret != them->ret ? "   <- differs" : "");
    }
    std::printf("\n");
    for (int i = 0; i < me.count; ++i) {
        // Entry i is taken to be the same record on both sides, which holds only while both
        // outcomes of a case list their records in the same order. The labels themselves are not
        // compared.
        const bool differs = them != nullptr && me.after[i] != them->after[i];
        // Judged by the bits alone, so a record that was written with the very value it already
        // held also shows as untouched.
        const bool untouched = me.after[i] == me.before[i];
        std::printf("    %-22s %s%s%s\n", kLabelNames[me.label[i]], Value(me.after[i]).c_str(),
                    untouched ? " [untouched]" : "", differs ? "   <- differs" : "");
    }
    // The exclusive or leaves the flags that just one side raised, and the mask then drops those
    // not compared. If A raises invalid and inexact and B only invalid, inexact is left over, and
    // it is marked only when the mask includes it.
    std::printf("    %-22s %s%s\n", "flags", FlagsText(me.fp_flags).c_str(),
                them != nullptr && them->trap == 0 && ((me.fp_flags ^ them->fp_flags) & compared)
                    ? "   <- differs"
                    : "");
    // Printed whenever this side's guard is set, even if the other side did the same, so the arrow
    // here does not depend on a comparison.
    if (me.guard != 0) {
        std::printf("    %s   <- outside its records\n", GuardText(c, me.guard).c_str());
    }
}

// Each outcome is passed as the other's counterpart, so a differing record carries its mark under
// both A and B and can be found from either.
void PrintCase(const Options& o, uint64_t index, size_t env, const Case& c, const Outcome& a,
               const Outcome& b, Verdict v) {
    std::printf("case %" PRIu64 ": %s, %s\n", index, kKindNames[c.kind], VerdictText(v));
    if (!(o.envs[env] == FpSpec())) {
        std::printf("  environment: %s\n", SpecName(o.envs[env]).c_str());
    }
    std::printf("  inputs:\n");
    PrintInputs(c);
    const uint8_t compared = Compared(o);
    PrintOutcome("A", c, a, &b, compared);
    PrintOutcome("B", c, b, &a, compared);
    std::printf("  replay: %s\n", ReplayLine(o, index, env).c_str());
}

// A trapped call gives an object with the trap alone, so a reader of the JSON must expect
// "records", "untouched" and "flags" to be absent.
std::string JsonOutcome(const Case& c, const Outcome& o) {
    if (o.trap != 0) {
        return "{\"trap\": " + FlagsJson(o.trap) + "}";
    }
    std::string s = "{";
    if (o.has_int) {
        s += "\"result\": " + std::to_string(o.ret) + ", ";
    }
    // Record values go out as hex strings because JSON numbers have no form for a NaN or an
    // infinity, and a decimal would lose a NaN's payload.
    s += "\"records\": {";
    for (int i = 0; i < o.count; ++i) {
        s += (i ? ", " : "") + vxjson::String(kLabelNames[o.label[i]]) + ": " +
             vxjson::String(Hex(o.after[i]));
    }
    s += "}, \"untouched\": [";
    // The comma hangs on this flag and not on i, because records that changed are skipped: if only
    // the third one is untouched, the list must still begin without a comma.
    bool first = true;
    for (int i = 0; i < o.count; ++i) {
        if (o.after[i] == o.before[i]) {
            s += (first ? "" : ", ") + vxjson::String(kLabelNames[o.label[i]]);
            first = false;
        }
    }
    s += "], \"flags\": " + FlagsJson(o.fp_flags);
    if (o.guard != 0) {
        s += ", \"outside\": " + vxjson::String(GuardText(c, o.guard));
    }
    return s + "}";
}

// What comes back may be more than one object: for a case with PtRef, a "reference" member follows
// the closing brace. The text must therefore be placed as a member's value inside an enclosing
// object, as JsonCase and JsonFailure do.
std::string JsonInputs(const Case& c) {
    std::string s = "{";
    for (int i = 0; i < PassedInputs(c); ++i) {
        s += (i ? ", " : "") + vxjson::String(InputName(c.kind, i)) +
             ": {\"hex\": " + vxjson::String(Hex(Bits(c.v[i]))) +
             ", \"decimal\": " + vxjson::String(Decimal(Bits(c.v[i]))) + "}";
    }
    // Written without a comma in front, which makes valid JSON only as long as this entry point
    // takes no doubles and the loop above has added nothing.
    if (c.kind == kCtorIII) {
        s += "\"ints\": [" + std::to_string(c.n[0]) + ", " + std::to_string(c.n[1]) + ", " +
             std::to_string(c.n[2]) + "]";
    }
    s += "}";
    if (UsesRef(c)) {
        s += ", \"reference\": " + vxjson::String(RefText(c));
    }
    return s;
}

// One complete object, used both as the whole output of a single replayed case and as an element
// of the report's list of differences.
std::string JsonCase(const Options& o, uint64_t index, size_t env, const Case& c, const Outcome& a,
                     const Outcome& b, Verdict v) {
    return "{\"index\": " + std::to_string(index) +
           ", \"entry_point\": " + vxjson::String(kKindNames[c.kind]) +
           ", \"verdict\": " + vxjson::String(VerdictKey(v)) +
           ", \"environment\": " + vxjson::String(SpecName(o.envs[env])) +
           ", \"inputs\": " + JsonInputs(c) + ", \"a\": " + JsonOutcome(c, a) +
           ", \"b\": " + JsonOutcome(c, b) +
           ", \"replay\": " + vxjson::String(ReplayLine(o, index, env)) + "}";
}

// Draws a case shown into the --svg-dir folder; false, with the reason on
// stderr, when the picture cannot be written.
bool Picture(const Options& o, uint64_t index, size_t env, const Case& c, const Outcome& a,
             const Outcome& b) {
    // An empty folder name means that no pictures were asked for, which counts as success and
    // leaves the exit status alone.
    if (o.svg_dir.empty()) {
        return true;
    }
    vxsvg::CompareCase p;
    p.index = index;
    p.entry = kKindNames[c.kind];
    for (int i = 0; i < PassedInputs(c); ++i) {
        p.input_names.push_back(InputName(c.kind, i));
        p.inputs.push_back(c.v[i]);
    }
    p.reference_text = UsesRef(c) ? RefText(c) : "";
    // Taken from A for both sides, since both ran the same entry point.
    p.has_result = a.has_int != 0;
    p.result_a = a.ret;
    p.result_b = b.ret;
    // Stops at the shorter of the two lists, so that labels, a and b stay the same length and
    // entry i of each belongs to one record.
    for (int i = 0; i < a.count && i < b.count; ++i) {
        p.labels.push_back(kLabelNames[a.label[i]]);
        p.a.push_back(a.after[i]);
        p.b.push_back(b.after[i]);
    }
    p.replay = ReplayLine(o, index, env);
    vxsvg::File file;
    std::string error;
    // One picture per case and environment: the default's keeps its old name.
    const std::string path = o.svg_dir + "/case-" + std::to_string(index) +
                             (o.envs[env] == FpSpec() ? "" : "-" + SpecName(o.envs[env])) + ".svg";
    // If opening fails, the write is not tried, so the message printed belongs to the step that
    // failed first.
    if (!file.Open(path, &error) || !file.Write(vxsvg::Render(vxsvg::CompareScene(p)), &error)) {
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        return false;
    }
    return true;
}

int Usage(const std::string& message) {
    // The qualified name is needed: a bare Usage would find only the one-argument function being
    // defined here, which hides the outer one that takes the usage text.
    return vxcompare::Usage(kUsage, message);
}

// A digest of the cases as 16 hex digits.
std::string DigestText(uint64_t d) {
    // Sixteen digits and the closing null.
    char t[17];
    std::snprintf(t, sizeof t, "%016" PRIx64, d);
    return t;
}

// The environments' names, and pointers to them as the summary takes them.
struct EnvNames {
    std::vector<std::string> names;
    // These point into the strings of `names`, so they hold only while this object lives and
    // `names` is unchanged. A copy of the object would still point into the original.
    std::vector<const char*> ptrs;
    explicit EnvNames(const std::vector<FpSpec>& envs) {
        for (const FpSpec& e : envs) {
            names.push_back(SpecName(e));
        }
        // A second loop, after the last push_back: a vector that grows moves its strings, and
        // pointers taken during the first loop could be left dangling.
        for (const std::string& n : names) {
            ptrs.push_back(n.c_str());
        }
    }
};

// What ended a worker's batch early.
struct Failure {
    // One entry for each side that stopped, so a case that stopped both libraries gives two of
    // these with the same index.
    char side;
    uint64_t index;
    size_t env;
    std::string text; // the sentence that says what happened
    bool has_other = false;
    Outcome other{}; // the other side's outcome of that case, when it has one
    bool has_own = false;
    Outcome own{}; // this side's, when the case ran to its end (a changed environment)
};

// Holds copies of the outcomes, because the shared memory they came from is filled again by later
// batches. The case itself is not kept, since CaseAt rebuilds it from the index.
struct Shown {
    uint64_t index;
    size_t env;
    Outcome a, b;
    Verdict v;
};

// Main goes through the environments one at a time, and RunBatches drives each through the
// overrides here. Tallies, failures, shown cases and the digest gather over all the environments,
// and Report turns them into one output and one exit status.
class Run : public CallSource {
  public:
    // The batch setting must reach the workers before they are started, which happens later, in
    // RunEnvironment. The table is built once here because CaseAt looks into it for each case
    // counted.
    Run(const Options& o) : o_(o), a_('A', o.a), b_('B', o.b), table_(TableCases()) {
        a_.worker.SetBatch(o.batch_a);
        b_.worker.SetBatch(o.batch_b);
    }

    int Main();

  private:
    // Runs every case in environment `env` (o_.envs); 0 to go on, or the
    // exit status to end with.
    int RunEnvironment(size_t env);
    // A library that changes the environment while loading is a difference even though no case has
    // been counted, so failing_ alone would not do.
    bool failed() const { return failing_ != 0 || !load_failure_.empty(); }
    // Indexes run through the table first and then the generated stream. With a table of 40 cases,
    // index 39 is the last of the table and index 42 is Generate(seed, 2). The environment is not
    // part of the index, so each environment uses the same numbers.
    Case CaseAt(uint64_t index) const {
        return index < table_.size() ? table_[index] : Generate(o_.seed, index - table_.size());
    }
    void CountCase(uint64_t index, const Outcome& a, const Outcome& b);
    // Each batch side's cases by the path they ran on.
    BatchCoverage coverage_[2];
    // Element 0 belongs to A and element 1 to B; a side that is not a batch library keeps its
    // counts untouched.
    void Cover(const Case& c) {
        for (int k = 0; k < 2; ++k) {
            if (k == 0 ? o_.batch_a : o_.batch_b) {
                coverage_[k].Count(CaseInBatch(c));
            }
        }
    }
    // The kernels of batch side `s`, or null.
    const char* Isa(const Side& s) const {
        // The side is recognised by its address, so `s` must be a_ or b_ itself; a copy would be
        // taken for B.
        const bool batch = &s == &a_ ? o_.batch_a : o_.batch_b;
        const Shared* sh = batch ? s.worker.shared() : nullptr;
        // The pointer leads into the shared memory. Report asks for it after Main has stopped the
        // workers, so that memory has to stay mapped beyond Stop.
        return sh != nullptr && sh->batch_isa[0] != 0 ? sh->batch_isa : nullptr;
    }
    // The generated cases as the batch runner takes them (batch.h).
    Batch Fill(uint32_t slot) override;
    // Fill has already moved next_ past the whole batch; this puts it back to a place within the
    // batch filled last. If that batch began at case 8000, a `next` of 5 makes the following Fill
    // start at 8005.
    void Resume(uint32_t next) override { next_ = batch_first_[slot_] + next; }
    const char* Entry(uint32_t slot, uint32_t i) const override {
        return kKindNames[CaseAt(batch_first_[slot] + i).kind];
    }
    // Reads both outcomes straight from the shared memory, so it has to be called before this half
    // is filled again.
    void Count(uint32_t slot, uint32_t i) override {
        CountCase(batch_first_[slot] + i, a_.worker.shared()->out[slot][i],
                  b_.worker.shared()->out[slot][i]);
    }
    void Failed(uint32_t slot, uint32_t i, const std::vector<Stopped>& stopped) override;
    void Progress() override;
    int Report(double seconds);
    void PrintFailure(const Failure& f);
    std::string JsonFailure(const Failure& f);
    // Output that could not be written overrides even a clean verdict: a caller must not read 0
    // when the report was lost.
    int Finish(int status) { return vxjson::StdoutWritten(kTool) ? status : 2; }

    const Options& o_;
    Side a_, b_;
    std::vector<Case> table_;
    // One row per entry point, each summed over all the environments.
    Tally tally_[kKinds];
    std::vector<Tally> env_tally_; // one per environment, all entry points
    size_t env_ = 0;               // the environment running
    bool stopped_ = false;         // a failure ended the run (no --keep-going)
    std::vector<Shown> shown_;
    std::vector<Failure> failures_;
    std::string load_failure_; // a library that changes the environment as it loads
    SummaryNotes notes_;
    uint64_t total_ = 0;
    // Counts cases, not sides: one that stopped both libraries adds 1 here although failures_
    // gains two entries.
    uint64_t failing_ = 0;
    uint64_t digest_ = kDigestStart; // of the cases counted, in order
    // The environment's run: the next case to ask for, the end, and the
    // first case of the batch in each half of the shared memory (slot_ the
    // half filled last).
    uint64_t next_ = 0, end_ = 0;
    uint64_t batch_first_[2] = {0, 0};
    uint32_t slot_ = 0;
    bool progress_ = false;
    std::chrono::steady_clock::time_point last_;
};

void Run::CountCase(uint64_t index, const Outcome& a, const Outcome& b) {
    const Case c = CaseAt(index);
    digest_ = CaseDigest(digest_, c);
    Cover(c);
    // A batch library's flags are its elements' together: no one case's.
    const CallOutcome ca = OfCase(a, !o_.batch_a);
    const CallOutcome cb = OfCase(b, !o_.batch_b);
    CallRules rules;
    rules.flags = Compared(o_);
    // A non-empty reason means that the two sides call different C runtimes. RunEnvironment sets
    // it before the first batch, and every verdict depends on it.
    rules.runtimes_differ = !notes_.runtime_why.empty();
    double rel = 0;
    const Verdict v = Compare(c.kind, a.has_int != 0, c.v, ca, cb, rules, &rel);
    // A tally of this one case, so that it is judged once and then added to two rows, the entry
    // point's and the environment's, which therefore stay in step.
    Tally t;
    const bool counts = t.Count(v, rel, ca, cb, o_.strict_nan, o_.strict_runtime);
    tally_[c.kind].Add(t);
    env_tally_[env_].Add(t);
    if (counts) {
        ++failing_;
    }
    // A replayed case is printed whatever its verdict.
    if (counts || o_.replay) {
        // A replay ignores the --show limit, so even --show 0 prints the case that was asked for.
        if (shown_.size() < o_.show || o_.replay) {
            shown_.push_back(Shown{index, env_, a, b, v});
        }
    }
}

int Run::Main() {
    env_tally_.assign(o_.envs.size(), Tally());
    // The full run is repeated for each environment: a table of 50 with 1000 generated cases in 8
    // environments makes 8400, while a replay makes one case per environment.
    total_ = (o_.replay ? 1 : table_.size() + o_.cases) * o_.envs.size();
    const auto start = std::chrono::steady_clock::now();
    // The member env_ is the loop variable because CountCase, Failed and Progress are called back
    // without being told which environment is running.
    for (env_ = 0; env_ < o_.envs.size() && !stopped_; ++env_) {
        const int status = RunEnvironment(env_);
        // A negative status means go on with the next environment; 0 and above is an exit status,
        // and the report for it has already been printed where there was one to print.
        if (status >= 0) {
            return status;
        }
    }
    // The loop leaves env_ one past the environment it ran last, possibly past the end of o_.envs,
    // so it is put back to a valid index.
    env_ = 0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    a_.worker.Stop();
    b_.worker.Stop();
    return Report(seconds);
}

int Run::RunEnvironment(size_t env) {
    // Both workers first, before this process does anything else; again for
    // each environment, which a worker sets once its library has loaded.
    for (Side* s : {&a_, &b_}) {
        // A running worker keeps the environment it was started with, so it is stopped first and
        // StartSide below brings it up in the new one.
        s->worker.Stop();
        s->worker.SetEnvironment(o_.envs[env]);
    }
    for (Side* s : {&a_, &b_}) {
        // 2 means that the library cannot be used, which ends the tool without a report. 1 means
        // that load_failure_ has been filled in, which is reported as a difference.
        const int status = StartSide(*s, &load_failure_);
        if (status == 2) {
            return status;
        }
        if (status == 1) {
            return Report(0);
        }
    }
    // Once is enough, as the libraries are the same in every environment. It has to come after
    // both workers have started, because the machine details are read from their shared memory.
    if (env == 0) {
        // Whose atan and cos each side calls, as its worker loaded it.
        notes_.strict_nan = o_.strict_nan;
        notes_.strict_runtime = o_.strict_runtime;
        notes_.strict_flags = o_.strict_flags;
        notes_.runtime_why = RuntimeDiffers(MachineOf(*a_.worker.shared(), true),
                                            MachineOf(*b_.worker.shared(), true), "A", "B");
    }
    next_ = o_.replay ? o_.replay_index : 0;
    end_ = o_.replay ? o_.replay_index + 1 : table_.size() + o_.cases;
    // Drawn only on a terminal, since the line is rewritten with carriage returns that would
    // clutter a log file.
    progress_ = !o_.json && !o_.replay && VXC_ISATTY(2);
    last_ = std::chrono::steady_clock::now();
    const RunEnd e = RunBatches(*this, {&a_, &b_}, o_, "case", &load_failure_);
    if (e == RunEnd::kUnusable) {
        return 2;
    }
    // The cases counted so far are still reported; the time is given as 0, for which Report prints
    // a rate of 0.
    if (e == RunEnd::kRestartFailed) {
        return Report(0);
    }
    stopped_ = e == RunEnd::kStopped;
    // Seventy blanks between two carriage returns wipe the progress line, so that what is printed
    // next starts on a clear line.
    if (progress_) {
        std::fprintf(stderr, "\r%70s\r", "");
    }
    return -1;
}

Batch Run::Fill(uint32_t slot) {
    Batch b;
    b.seed = o_.seed;
    b.first = next_;
    // The remainder is compared at 64 bits and narrowed only afterwards: up to 10^12 cases can be
    // left, which would not fit in 32 bits. At the end of the range the count is 0.
    b.count =
        next_ < end_ ? static_cast<uint32_t>(end_ - next_ < kBatch ? end_ - next_ : kBatch) : 0;
    batch_first_[slot] = next_;
    slot_ = slot;
    // Moved on before the batch has run, so that the other half can be filled meanwhile with the
    // cases that follow; Resume takes it back after an early stop.
    next_ += b.count;
    return b;
}

void Run::Failed(uint32_t slot, uint32_t i, const std::vector<Stopped>& stopped) {
    const uint64_t at = batch_first_[slot] + i;
    // A case that stopped a worker still enters the digest, so that the digest describes the
    // inputs run and not how they ended.
    digest_ = CaseDigest(digest_, CaseAt(at));
    Cover(CaseAt(at));
    // In the entry point's row and in the environment's.
    tally_[CaseAt(at).kind].CountStopped();
    env_tally_[env_].CountStopped();
    ++failing_;
    // The order matters: the `side` and `other` numbers in a Stopped are indexes into this array,
    // 0 for A and 1 for B.
    Side* sides[2] = {&a_, &b_};
    for (const Stopped& s : stopped) {
        Failure f;
        f.side = sides[s.side]->name;
        f.index = at;
        f.env = env_;
        f.text = s.text;
        f.has_own = s.has_own;
        if (s.has_own) {
            // Copied now, because this half of the shared memory is used again once the run goes
            // on.
            f.own = sides[s.side]->worker.shared()->out[slot][i];
        }
        // A negative number means that the other side has no outcome for this case either.
        if (s.other >= 0) {
            f.has_other = true;
            f.other = sides[s.other]->worker.shared()->out[slot][i];
        }
        failures_.push_back(f);
    }
}

void Run::Progress() {
    if (!progress_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // At most four updates a second, so that drawing does not slow the run.
    if (now - last_ > std::chrono::milliseconds(250)) {
        last_ = now;
        const std::string env_name =
            o_.envs.size() > 1 ? " (" + SpecName(o_.envs[env_]) + ")" : std::string();
        // next_ counts the cases handed out, so the figure can run ahead of those already
        // compared. The percentage works from 0 because a replay, which starts elsewhere, shows no
        // progress.
        std::fprintf(stderr, "\r  %" PRIu64 " of %" PRIu64 " cases (%.0f%%)%s", next_, end_,
                     100.0 * static_cast<double>(next_) / static_cast<double>(end_),
                     env_name.c_str());
        std::fflush(stderr);
    }
}

void Run::PrintFailure(const Failure& f) {
    const Case c = CaseAt(f.index);
    std::printf("%s\n", f.text.c_str());
    if (!(o_.envs[f.env] == FpSpec())) {
        std::printf("  environment: %s\n", SpecName(o_.envs[f.env]).c_str());
    }
    std::printf("  inputs:\n");
    PrintInputs(c);
    const char other = f.side == 'A' ? 'B' : 'A';
    const uint8_t compared = Compared(o_);
    // The side that stopped comes first. It has an outcome of its own only if the call ran to its
    // end, and the differences are marked only when both outcomes exist.
    if (f.has_own) {
        PrintOutcome(std::string(1, f.side).c_str(), c, f.own, f.has_other ? &f.other : nullptr,
                     compared);
    }
    if (f.has_other) {
        PrintOutcome(std::string(1, other).c_str(), c, f.other, f.has_own ? &f.own : nullptr,
                     compared);
    }
    std::printf("  replay: %s\n", ReplayLine(o_, f.index, f.env).c_str());
}

std::string Run::JsonFailure(const Failure& f) {
    const Case c = CaseAt(f.index);
    std::string s = "{\"library\": " + vxjson::String(std::string(1, f.side)) +
                    ", \"index\": " + std::to_string(f.index) +
                    ", \"environment\": " + vxjson::String(SpecName(o_.envs[f.env])) +
                    ", \"entry_point\": " + vxjson::String(kKindNames[c.kind]) +
                    ", \"what\": " + vxjson::String(f.text) + ", \"inputs\": " + JsonInputs(c);
    // "own" and "other" are left out when there is no outcome, so a missing key means that nothing
    // was recorded and not that nothing differed.
    if (f.has_own) {
        s += ", \"own\": " + JsonOutcome(c, f.own);
    }
    if (f.has_other) {
        s += ", \"other\": " + JsonOutcome(c, f.other);
    }
    return s + ", \"replay\": " + vxjson::String(ReplayLine(o_, f.index, f.env)) + "}";
}

int Run::Report(double seconds) {
    const bool failed = this->failed();
    // A picture that cannot be written makes the status 2 once the verdict
    // is printed; never 0.
    bool pictures = true;
    for (const Shown& d : shown_) {
        // Picture stands on the left of && so that it runs for each case; the other way round, the
        // first failure would keep the remaining pictures from being drawn.
        pictures = Picture(o_, d.index, d.env, CaseAt(d.index), d.a, d.b) && pictures;
    }
    // A missing picture outranks a difference: the status is 2 even when the libraries differ,
    // though the printed verdict still says so.
    const int status = !pictures ? 2 : (failed ? 1 : 0);
    Tally all;
    for (const Tally& t : tally_) {
        all.Add(t);
    }
    // Applies only when there is exactly one case to show and nothing failed. A replay in several
    // environments, or one that stopped a worker, gets the full report below.
    if (o_.json && o_.replay && failures_.empty() && load_failure_.empty() && shown_.size() == 1) {
        // One case replayed: its object alone.
        const Shown& d = shown_[0];
        std::printf("%s\n", JsonCase(o_, d.index, d.env, CaseAt(d.index), d.a, d.b, d.v).c_str());
        return Finish(status);
    }
    if (o_.json) {
        JsonReport r;
        r.a = vxjson::String(o_.a);
        r.b = vxjson::String(o_.b);
        r.math = "{\"a\": " + vxjson::String(MathImport(o_.a)) +
                 ", \"b\": " + vxjson::String(MathImport(o_.b)) + "}";
        r.seed = std::to_string(o_.seed);
        r.table_cases = std::to_string(table_.size());
        r.generated_cases = std::to_string(o_.cases);
        // Summed over all the environments, whereas generated_cases above is the number asked for
        // in each: 100 generated cases in 4 environments count 400 times here, besides the
        // table's.
        r.cases_run = std::to_string(all.cases);
        r.cases_digest = vxjson::String(DigestText(digest_));
        r.strict_nan = o_.strict_nan ? "true" : "false";
        r.strict_runtime = o_.strict_runtime ? "true" : "false";
        r.flags = vxjson::String(
            o_.ignore_flags ? "ignored" : (o_.strict_flags ? "all" : "invalid-zero-overflow"));
        r.c_runtime = notes_.runtime_why.empty() ? "null" : vxjson::String(notes_.runtime_why);
        r.seconds = std::to_string(seconds);
        r.entry_points = JsonSummary(kKindNames, tally_, kKinds);
        r.batch = BatchJson(&o_.a, Isa(a_), coverage_[0], &o_.b, Isa(b_), coverage_[1]);
        // Kept in a named variable because its pointers are passed on in the next statement and
        // must still be valid then.
        const EnvNames names(o_.envs);
        r.environments =
            JsonSummary(names.ptrs.data(), env_tally_.data(), static_cast<int>(env_tally_.size()));
        std::vector<std::string> failures, differences;
        for (const Failure& f : failures_) {
            failures.push_back(JsonFailure(f));
        }
        for (const Shown& d : shown_) {
            differences.push_back(JsonCase(o_, d.index, d.env, CaseAt(d.index), d.a, d.b, d.v));
        }
        r.lists = JsonLists(load_failure_, failures, differences);
        r.result = vxjson::String(failed ? "different" : "same");
        const std::string s = r.Text();
        std::printf("%s\n", s.c_str());
        return Finish(status);
    }

    // Whose atan and cos each side calls: the C runtime's share of the
    // crossings, which two runtimes may rightly round differently.
    std::printf("A: %s (%s)\nB: %s (%s)\n", o_.a.c_str(), MathImport(o_.a).c_str(), o_.b.c_str(),
                MathImport(o_.b).c_str());
    for (const Side* s : {&a_, &b_}) {
        if (Isa(*s) != nullptr) {
            std::printf("%s\n",
                        BatchText(s->name, Isa(*s), coverage_[s == &a_ ? 0 : 1], "case").c_str());
        }
    }
    if (o_.batch_a || o_.batch_b) {
        std::printf("exception flags not compared (a batch call raises its elements' together)\n");
    }
    // No case results are worth a summary when a library failed on loading, so the reason and the
    // verdict are all that follows.
    if (!load_failure_.empty()) {
        std::printf("%s\nresult: DIFFERENT\n", load_failure_.c_str());
        return Finish(status);
    }
    if (!o_.replay) {
        // The time is 0 when a worker could not be started, so the division is guarded.
        const double rate = seconds > 0 ? static_cast<double>(all.cases) / seconds : 0.0;
        if (o_.cases == 0) {
            std::printf("%" PRIu64 " cases: the shared table alone (--cases 0); %.1f s\n",
                        all.cases, seconds);
        } else if (o_.envs.size() > 1) {
            std::printf("%" PRIu64 " cases: the %zu of the shared table and %" PRIu64
                        " generated with seed %" PRIu64
                        " in each of %zu environments; %.1f s, %.2f million cases/s\n",
                        all.cases, table_.size(), o_.cases, o_.seed, o_.envs.size(), seconds,
                        rate / 1e6);
        } else {
            // A run can stop inside the table, and the unsigned subtraction must not wrap. With a
            // table of 50, stopping after 30 cases gives 30 - 30 = 0 generated, and after 80 gives
            // 80 - 50 = 30.
            std::printf("%" PRIu64 " cases: %zu from the shared table, %" PRIu64
                        " generated with seed %" PRIu64 "; %.1f s, %.2f million cases/s\n",
                        all.cases, table_.size(),
                        all.cases - (all.cases < table_.size() ? all.cases : table_.size()),
                        o_.seed, seconds, rate / 1e6);
        }
        std::printf("cases digest %s\n\n", DigestText(digest_).c_str());
        // Either sign will do: a count short of the total, or a failure that ended the run.
        if (all.cases != total_ || stopped_) {
            std::printf("stopped after %" PRIu64 " of %" PRIu64
                        " cases (--keep-going runs the rest)\n\n",
                        all.cases, total_);
        }
        if (o_.envs.size() > 1) {
            // One row per environment, each through every case.
            const EnvNames names(o_.envs);
            Tally envs_all;
            PrintTable("environment", names.ptrs.data(), env_tally_.data(),
                       static_cast<int>(env_tally_.size()), &envs_all);
            std::printf("\n");
        } else if (!(o_.envs[0] == FpSpec())) {
            std::printf("environment: %s\n\n", SpecName(o_.envs[0]).c_str());
        }
        PrintSummary(kKindNames, tally_, kKinds, notes_, &all);
    }
    PrintLists(
        failures_, shown_, "cases", failing_, !o_.replay,
        [this](const Failure& f) { PrintFailure(f); },
        [this](const Shown& d) { PrintCase(o_, d.index, d.env, CaseAt(d.index), d.a, d.b, d.v); });
    // Both texts serve as the format itself, so neither may contain a percent sign.
    std::printf(!failed ? "\nresult: the same bits from every entry point on every case\n"
                        : "result: DIFFERENT\n");
    return Finish(status);
}

int Main(int argc, char** argv) {
    // The same program also serves as the worker process. This is tested first, before any option
    // is read, because a worker's arguments follow rules of their own.
    if (argc >= 2 && std::strcmp(argv[1], "--vardimox-worker") == 0) {
        return WorkerProcessMain(argc, argv);
    }
#if !defined(_WIN32)
    // A closed pipe is a write error to report, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    Options o;
    std::vector<std::string> paths;
    // Set by "--", after which each argument is a path, even one that starts with a dash.
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference, so that OptionCount can step over the value it reads and the
        // loop does not take it for a path.
        auto value = [&](const char* what, uint64_t max, uint64_t* out, std::string* error) {
            return OptionCount(argc, argv, &i, what, max, out, error);
        };
        std::string error;
        // VerdictOption sees each argument first: negative is an error, positive means that it
        // took the argument, and 0 leaves it to the chain below.
        const int verdict = options_end ? 0 : VerdictOption(argc, argv, &i, &o, &error);
        if (verdict < 0) {
            return Usage(error);
        }
        if (verdict > 0) {
            continue;
        }
        if (options_end || a.empty() || a[0] != '-') {
            paths.push_back(a);
        } else if (a == "--") {
            options_end = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return vxjson::StdoutWritten(kTool) ? 0 : 2;
        } else if (a == "--cases") {
            if (!value("a count", kMaxCount, &o.cases, &error)) {
                return Usage(error);
            }
        } else if (a == "--seed") {
            // The whole 64-bit range is allowed, as any seed names a stream.
            if (!value("a number", ~0ULL, &o.seed, &error)) {
                return Usage(error);
            }
        } else if (a == "--replay") {
            // Any case of the longest run: the table, then 10^12 generated.
            if (!value("a case index", kMaxCount + TableCases().size() - 1, &o.replay_index,
                       &error)) {
                return Usage(error);
            }
            o.replay = true;
        } else if (a == "--svg-dir") {
            // An empty name is refused because Options uses an empty svg_dir to mean that no
            // pictures are wanted, and the option would be silently ignored.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                return Usage("--svg-dir takes a folder");
            }
            o.svg_dir = argv[++i];
        } else if (a == "--batch-a" || a == "--batch") {
            o.batch_a = true;
            // Keeps B's setting from an earlier --batch-b, so the order of the batch options does
            // not matter.
            o.batch_b = o.batch_b || a == "--batch";
        } else if (a == "--batch-b") {
            o.batch_b = true;
        } else if (a == "--environment") {
            if (i + 1 >= argc) {
                return Usage("--environment takes an environment; got nothing");
            }
            if (!ParseEnvironments(argv[++i], &o.envs, &error)) {
                return Usage("--environment: " + error);
            }
        } else {
            return Usage("unknown option '" + a +
                         "' (a library whose name starts with '-' is "
                         "given as ./" +
                         a + ")");
        }
    }
    // Counted after the loop, so paths and options may be mixed in any order. The first path is A
    // and the second is B.
    if (paths.size() != 2) {
        return Usage("two libraries to compare are needed, got " + std::to_string(paths.size()));
    }
    o.a = paths[0];
    o.b = paths[1];
    for (const std::string& p : paths) {
        // Checked before any worker starts, so that an unusable file is refused at once and not
        // taken for a difference between the libraries.
        const std::string why = CheckLibraryFile(p);
        if (!why.empty()) {
            return Refuse(why);
        }
    }
    if (!o.svg_dir.empty()) {
        std::string error;
        // Made before the run, so that a folder that cannot be created is found out at the start
        // and not after all the cases have run.
        if (!vxsvg::MakeFolder(o.svg_dir, &error)) {
            return Usage(error);
        }
    }
    Run run(o);
    return run.Main();
}

} // namespace
} // namespace vxcompare

// The arguments are searched at any position, so the trace options need not come first. TraceMain
// gets the whole command line and reads it itself, which is how --trace --help reaches its own
// help.
int main(int argc, char** argv) {
    // Replaying a recorded trace, or reading one: its own module.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0 || std::strcmp(argv[i], "--trace-info") == 0) {
            return vxcompare::TraceMain(argc, argv);
        }
    }
    return vxcompare::Main(argc, argv);
}
