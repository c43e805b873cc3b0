// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "records.h"

#include "worker.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vxcompare {

namespace {

// A guard record's bits, and the base of the canaries: ordinary numbers,
// never NaN, so that a NaN found in a record was written there.
constexpr uint64_t kGuard = 0x4c5a4c5a4c5a4c5aULL;

// Each step, a shift folded in by XOR or a multiplication by an odd constant, can be undone, so
// two different inputs never give the same 64-bit result. Canary then keeps only the low 52 bits
// of it.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A canary for value k of case `index`: a number in [2, 4) that changes from
// case to case, so no fixed value a library writes can pass for "untouched".
uint64_t Canary(uint64_t index, int k) {
    // The leading constant fixes sign and exponent, and the mask lets the mixed bits reach only
    // the mantissa, so no canary is a NaN or an infinity. Multiplying the index by 8 leaves room
    // for k from 0 to 7: case 1 with k = 3 mixes from 11, which no other case and k share.
    return 0x4000000000000000ULL |
           (Mix((index * 8) + static_cast<uint64_t>(k) + 0x9e3779b97f4a7c15ULL) &
            0x000fffffffffffffULL);
}

// The value's exact bits, so that comparisons tell -0 from +0 and one NaN from another, which
// comparing doubles cannot.
uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Writes bit patterns into memory, never through a double value (a 32-bit x86
// return would pass it through the x87 unit and quiet a signalling NaN).
void Set(Point* p, uint64_t x, uint64_t y) {
    std::memcpy(&p->x, &x, sizeof x);
    std::memcpy(&p->y, &y, sizeof y);
}

// Appends values to the outcome's parallel arrays, with `count` as the next free index, so the
// outcome must be zeroed first. Put checks no bound: the arrays hold 8 values, and the largest
// cases in RunCase record 6, such as two slots and a separate PtRef.
struct Recorder {
    Outcome* o;
    void Put(Label label, uint64_t before, const double* after) {
        o->label[o->count] = label;
        o->before[o->count] = before;
        std::memcpy(&o->after[o->count], after, sizeof(uint64_t));
        ++o->count;
    }
    void PutPoint(Label lx, uint64_t bx, uint64_t by, const Point* p) {
        Put(lx, bx, &p->x);
        // Relies on Label listing each y name directly after its x name; a label inserted between
        // such a pair would misname every y value recorded here.
        Put(static_cast<Label>(lx + 1), by, &p->y);
    }
};

} // namespace

// Gives each cell two pages of its own and takes all access from the second, so a write that runs
// past the trailing guard faults at once instead of damaging other memory. Place needs these
// pages, so this must have returned true first.
bool Arena::Init() {
#if defined(_WIN32)
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_size_ = si.dwPageSize;
#else
    // Protection applies to whole pages, so the size is asked of the system rather than assumed.
    page_size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    for (int c = 0; c < kCells; ++c) {
#if defined(_WIN32)
        void* p = VirtualAlloc(nullptr, 2 * page_size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        if (p == nullptr || !VirtualProtect(static_cast<unsigned char*>(p) + page_size_, page_size_,
                                            PAGE_NOACCESS, &old)) {
            return false;
        }
#else
        void* p = mmap(nullptr, 2 * page_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED ||
            mprotect(static_cast<unsigned char*>(p) + page_size_, page_size_, PROT_NONE) != 0) {
            return false;
        }
#endif
        page_[c] = static_cast<unsigned char*>(p);
    }
    return true;
}

// Lays out guard, `count` records, guard, flush against the end of the first page. With count 2,
// counted in records back from that end, the leading guard is at 4, the slots at 3 and 2, and the
// trailing guard at 1. Only the guards are written here; the caller must fill the records before
// the call, or they hold what an earlier call left.
Point* Arena::Place(Cell c, int count) {
    // CheckGuards works out the guards' addresses again from this count, so it must match the
    // layout below.
    count_[c] = count;
    // The trailing guard ends where the inaccessible page begins.
    Point* first = reinterpret_cast<Point*>(page_[c] + page_size_) - (count + 1);
    Set(first - 1, kGuard, kGuard);
    Set(first + count, kGuard, kGuard);
    return first;
}

// Goes through the cells in enum order, the leading guard before the trailing one, and reports
// only the first that changed. An overwritten guard after kCellOut (cell 2) gives 1 + 4 + 1 = 6,
// which GuardText turns back into cell (6 - 1) / 2 = 2 and, as 5 is odd, "past".
int Arena::CheckGuards() const {
    for (int c = 0; c < kCells; ++c) {
        if (count_[c] == 0) {
            continue;
        }
        const Point* first =
            reinterpret_cast<const Point*>(page_[c] + page_size_) - (count_[c] + 1);
        const Point* sides[2] = {first - 1, first + count_[c]};
        for (int s = 0; s < 2; ++s) {
            if (Bits(sides[s]->x) != kGuard || Bits(sides[s]->y) != kGuard) {
                return 1 + (2 * c) + s;
            }
        }
    }
    return 0;
}

// Runs one generated case: places and fills the records its kind needs, makes the call, then
// records each value next to the bits placed beforehand. Those earlier bits come from local
// copies, not from the records, so the call cannot alter them.
void RunCase(const Library& lib, Arena& arena, const Case& c, uint64_t index, Outcome* o) {
    // Sets `count` to 0 for the recorder and leaves has_int, ret and trap at 0 for the kinds that
    // do not set them.
    std::memset(o, 0, sizeof *o);
    arena.Reset();
    Recorder r{o};
    const double* v = c.v;
    const uint64_t k0 = Canary(index, 0);
    const uint64_t k1 = Canary(index, 1);
    const uint64_t k2 = Canary(index, 2);
    const uint64_t k3 = Canary(index, 3);
    const uint64_t in0 = Bits(v[0]), in1 = Bits(v[1]), in2 = Bits(v[2]), in3 = Bits(v[3]);
    // The flags of the call alone: cleared as late and read as early as the
    // records around it allow (copying bits raises none).
    ClearFpFlags();
    switch (c.kind) {
    case kCtorVoid:
    case kCtorDD:
    case kCtorIII: {
        Point* p = arena.Place(kCellSelf, 1);
        // A field the constructor leaves alone still holds its canary afterwards, so OfCase sees
        // equal bits and does not mark it as written.
        Set(p, k0, k1);
        if (c.kind == kCtorVoid) {
            lib.CtorVoid(p);
        } else if (c.kind == kCtorDD) {
            lib.CtorDD(p, v[0], v[1]);
        } else {
            lib.CtorIII(p, c.n[0], c.n[1], c.n[2]);
        }
        r.PutPoint(kLabX, k0, k1, p);
        break;
    }
    case kAssign:
    case kEqual:
    case kSub:
    case kDistance:
    case kModulo:
    case kModuloSquare:
    case kSetPoint: {
        Point* self = arena.Place(kCellSelf, 1);
        Set(self, in0, in1);
        // The three kinds excluded here work on the object alone; for them `other` stays null and
        // no argument cell is placed or checked.
        const bool two = c.kind != kModulo && c.kind != kModuloSquare && c.kind != kSetPoint;
        Point* other = two ? arena.Place(kCellOther, 1) : nullptr;
        if (two) {
            Set(other, in2, in3);
        }
        if (c.kind == kAssign) {
            Point* ret = lib.Assign(self, other);
            o->has_int = 1;
            // An address means nothing to the other side of the comparison, so only whether the
            // call returned its own object is kept, as 1 or 0.
            o->ret = (ret == self) ? 1 : 0; // the assigned-to point, as a reference
            r.PutPoint(kLabX, in0, in1, self);
        } else if (c.kind == kEqual) {
            o->has_int = 1;
            o->ret = lib.Equal(self, other);
            // The operand is recorded although the call should only read it, so a library that
            // changes it shows up as a difference in these bits.
            r.PutPoint(kLabXSame, in0, in1, self);
        } else if (c.kind == kSub) {
            Point* result = arena.Place(kCellOut, 1);
            Set(result, k0, k1);
            lib.Sub(self, other, result);
            r.PutPoint(kLabResultX, k0, k1, result);
            r.PutPoint(kLabXSame, in0, in1, self);
        } else if (c.kind == kDistance) {
            const double d = lib.Distance(self, other);
            r.Put(kLabDistance, k2, &d);
            r.PutPoint(kLabXSame, in0, in1, self);
        } else if (c.kind == kModulo || c.kind == kModuloSquare) {
            const double d = (c.kind == kModulo) ? lib.Modulo(self) : lib.ModuloSquare(self);
            r.Put(c.kind == kModulo ? kLabModulo : kLabSquare, k2, &d);
            r.PutPoint(kLabXSame, in0, in1, self);
        } else {
            // v[0] and v[1] were the object's old contents, so the new coordinates are the next
            // two values.
            lib.SetPoint(self, v[2], v[3]);
            r.PutPoint(kLabX, in0, in1, self);
        }
        // Done once for the four kinds with an argument point, after their own values. Equal thus
        // ends with 4 values, Distance with 5 and Sub with 6.
        if (two) {
            r.PutPoint(kLabOtherXSame, in2, in3, other);
        }
        break;
    }
    // This call and the next take everything by value, so no record is placed, `count` stays 0 and
    // the int is the whole result.
    case kValidPoints:
        o->has_int = 1;
        o->ret = lib.ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    case kTypeIntersectCircles:
        o->has_int = 1;
        o->ret = lib.TypeIntersectCircles(Point{v[0], v[1]}, v[2], Point{v[3], v[4]}, v[5]);
        break;
    case kIntersectCircles: {
        // The two circles use v[0] to v[5], so the reference point comes after them.
        const uint64_t rx = Bits(v[6]), ry = Bits(v[7]);
        Point* out = arena.Place(kCellOut, 1);
        Point* ref = nullptr;
        uint64_t ox = k0, oy = k1;
        if (c.ref == kRefSeparate) {
            ref = arena.Place(kCellRef, 1);
            Set(ref, rx, ry);
        } else if (c.ref != kRefNone) {
            ox = rx; // PtRef is PtOut, holding the reference
            oy = ry;
            ref = out;
        }
        // Written only once the aliasing is settled: where PtRef is PtOut, the record must hold
        // the reference point, not canaries, when the call reads it.
        Set(out, ox, oy);
        o->has_int = 1;
        o->ret = lib.IntersectCircles(Point{v[0], v[1]}, v[2], Point{v[3], v[4]}, v[5], out, ref);
        r.PutPoint(kLabOutX, ox, oy, out);
        // Where PtRef is PtOut, its bits are already recorded as PtOut's, and a second entry would
        // report the same memory twice.
        if (c.ref == kRefSeparate) {
            r.PutPoint(kLabRefXSame, rx, ry, ref);
        }
        break;
    }
    case kIntersectCircleLine: {
        const uint64_t rx = Bits(v[7]), ry = Bits(v[8]);
        // Both slots are placed as one run with no guard between them. A write past slot 0
        // therefore lands in slot 1 and shows in its recorded bits, while one past slot 1 hits the
        // trailing guard.
        Point* slots = arena.Place(kCellOut, 2);
        Point* ref = nullptr;
        uint64_t s0x = k0, s0y = k1, s1x = k2, s1y = k3;
        if (c.ref == kRefSeparate) {
            ref = arena.Place(kCellRef, 1);
            Set(ref, rx, ry);
        } else if (c.ref == kRefIsOut) {
            s0x = rx;
            s0y = ry;
            ref = &slots[0];
        } else if (c.ref == kRefIsSlot1) {
            s1x = rx;
            s1y = ry;
            ref = &slots[1];
        }
        Set(&slots[0], s0x, s0y);
        Set(&slots[1], s1x, s1y);
        o->has_int = 1;
        o->ret = lib.IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], slots, ref);
        r.PutPoint(kLabSlot0X, s0x, s0y, &slots[0]);
        r.PutPoint(kLabSlot1X, s1x, s1y, &slots[1]);
        if (c.ref == kRefSeparate) {
            r.PutPoint(kLabRefXSame, rx, ry, ref);
        }
        break;
    }
    default:
        break;
    }
    o->fp_flags = ReadFpFlags();
    // The largest code, for the guard after the last cell, is 1 + 2 * 3 + 1 = 8, so it fits in a
    // byte.
    o->guard = static_cast<uint8_t>(arena.CheckGuards());
    o->kind = static_cast<uint8_t>(c.kind);
}

namespace {

// What a constructor's object and a returned point hold before the call:
// a signalling NaN no library writes (the recorder uses the same).
constexpr uint64_t kRecordCanary = 0x7ff4a5a5deadbeefULL;

void SetFrom(Point* p, const uint64_t* bits) {
    Set(p, bits[0], bits[1]);
}

// Point i goes to after[2 * i] and after[2 * i + 1], the same pairing in which RunRecord reads
// `before`: point 1 is at 2 and 3.
void Take(vxtrace::Record::Out* o, unsigned i, const Point* p) {
    std::memcpy(&o->after[2 * i], &p->x, 8);
    std::memcpy(&o->after[2 * i + 1], &p->y, 8);
}

// Reinterprets the bits and does not convert the number: 0x3ff0000000000000 becomes 1.0.
double D(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

} // namespace

// Replays one recorded call with the same cells and guards as RunCase, but fills the records the
// call reads with the bits the trace holds. Results go to fixed places instead of labelled
// entries: points to `after`, a returned double or point to `res`, an int or the returned-self
// test to `ret`.
void RunRecord(const Library& lib, Arena& arena, const vxtrace::Record& r, Replayed* rep) {
    using namespace vxtrace;
    arena.Reset();
    Record::Out* o = &rep->out;
    *o = Record::Out();
    const uint64_t* v = r.values;
    const uint64_t canary[2] = {kRecordCanary, kRecordCanary};
    ClearFpFlags();
    switch (r.entry) {
    // The qualification matters: a name brought in by the using directive counts as if declared in
    // the global namespace, so a bare name would find this namespace's own constant first.
    case vxtrace::kCtorVoid:
    case vxtrace::kCtorDD:
    case vxtrace::kCtorIII: {
        Point* p = arena.Place(kCellSelf, 1);
        SetFrom(p, canary);
        if (r.entry == vxtrace::kCtorVoid) {
            lib.CtorVoid(p);
        } else if (r.entry == vxtrace::kCtorDD) {
            lib.CtorDD(p, D(v[0]), D(v[1]));
        } else {
            lib.CtorIII(p, r.ints[0], r.ints[1], r.ints[2]);
        }
        Take(o, 0, p);
        break;
    }
    case vxtrace::kAssign:
    case vxtrace::kEqual:
    case vxtrace::kSub:
    case vxtrace::kDistance: {
        Point* self = arena.Place(kCellSelf, 1);
        SetFrom(self, &r.before[0]);
        // The argument is the object itself where the host passed it so;
        // the record then holds the object's bits twice.
        Point* other = self;
        if (!(r.flags & kOtherIsSelf)) {
            other = arena.Place(kCellOther, 1);
            SetFrom(other, &r.before[2]);
        }
        if (r.entry == vxtrace::kAssign) {
            o->ret = lib.Assign(self, other) == self ? 1 : 0;
        } else if (r.entry == vxtrace::kEqual) {
            o->ret = lib.Equal(self, other);
        } else if (r.entry == vxtrace::kSub) {
            Point* res = arena.Place(kCellOut, 1);
            SetFrom(res, canary);
            lib.Sub(self, other, res);
            std::memcpy(&o->res[0], &res->x, 8);
            std::memcpy(&o->res[1], &res->y, 8);
        } else {
            const double d = lib.Distance(self, other);
            std::memcpy(&o->res[0], &d, 8);
        }
        Take(o, 0, self);
        // Where the argument is the object itself, this stores the object's bits a second time, so
        // the pair at 2 and 3 is filled either way.
        Take(o, 1, other);
        break;
    }
    case vxtrace::kModulo:
    case vxtrace::kModuloSquare: {
        Point* self = arena.Place(kCellSelf, 1);
        SetFrom(self, &r.before[0]);
        const double d = r.entry == vxtrace::kModulo ? lib.Modulo(self) : lib.ModuloSquare(self);
        std::memcpy(&o->res[0], &d, 8);
        Take(o, 0, self);
        break;
    }
    case vxtrace::kSetPoint: {
        Point* self = arena.Place(kCellSelf, 1);
        SetFrom(self, &r.before[0]);
        // The old contents come from r.before here, so the arguments start at v[0], not at v[2] as
        // in RunCase.
        lib.SetPoint(self, D(v[0]), D(v[1]));
        Take(o, 0, self);
        break;
    }
    case vxtrace::kValidPoints:
        o->ret = lib.ValidPoints(D(v[0]), D(v[1]), D(v[2]), D(v[3]), D(v[4]), D(v[5]));
        break;
    case vxtrace::kTypeIntersectCircles:
        o->ret = lib.TypeIntersectCircles(Point{D(v[0]), D(v[1])}, D(v[2]), Point{D(v[3]), D(v[4])},
                                          D(v[5]));
        break;
    case vxtrace::kIntersectCircles: {
        Point* out = arena.Place(kCellOut, 1);
        // Where PtRef is PtOut, these same bits serve as the reference point, so that branch below
        // only sets the pointer.
        SetFrom(out, &r.before[0]);
        Point* ref = nullptr;
        if (r.ref() == vxtrace::kRefSeparate) {
            ref = arena.Place(kCellRef, 1);
            SetFrom(ref, &r.before[2]);
        } else if (r.ref() == vxtrace::kRefIsOut) {
            ref = out;
        }
        o->ret = lib.IntersectCircles(Point{D(v[0]), D(v[1])}, D(v[2]), Point{D(v[3]), D(v[4])},
                                      D(v[5]), out, ref);
        Take(o, 0, out);
        if (r.ref() == vxtrace::kRefSeparate) {
            Take(o, 1, ref);
        }
        break;
    }
    case vxtrace::kIntersectCircleLine: {
        Point* slots = arena.Place(kCellOut, 2);
        // The slots take before[0] to before[3], which puts a separate PtRef at before[4] and,
        // after the call, at point 2 of `after`.
        SetFrom(&slots[0], &r.before[0]);
        SetFrom(&slots[1], &r.before[2]);
        Point* ref = nullptr;
        if (r.ref() == vxtrace::kRefSeparate) {
            ref = arena.Place(kCellRef, 1);
            SetFrom(ref, &r.before[4]);
        } else if (r.ref() == vxtrace::kRefIsOut) {
            ref = &slots[0];
        } else if (r.ref() == vxtrace::kRefIsSlot1) {
            ref = &slots[1];
        }
        o->ret = lib.IntersectCircleLine(D(v[0]), D(v[1]), D(v[2]), D(v[3]), D(v[4]), D(v[5]),
                                         D(v[6]), slots, ref);
        Take(o, 0, &slots[0]);
        Take(o, 1, &slots[1]);
        if (r.ref() == vxtrace::kRefSeparate) {
            Take(o, 2, ref);
        }
        break;
    }
    default:
        break;
    }
    rep->fp_flags = ReadFpFlags();
    // This line is reached when the call returned. A nonzero trap would make Compare disregard
    // every value stored above.
    rep->trap = 0;
    rep->guard = static_cast<uint32_t>(arena.CheckGuards());
}

} // namespace vxcompare
