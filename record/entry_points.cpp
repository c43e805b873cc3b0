// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The fourteen entry points under their exported names, each forwarding to
// the same entry point of the target and recording the call (call.h); in
// shadow mode the candidate runs too, on copies of the same records.
#include "call.h"

using vxrec::AfterTarget;
using vxrec::Before;
using vxrec::Begin;
using vxrec::End;
using vxrec::Frame;
using vxrec::g_cand;
using vxrec::g_shadow;
using vxrec::g_target;
using vxrec::Gather;
using vxrec::Outcome;
using vxrec::Ready;

namespace {

// The canary a constructor's shadow copy starts from: a signalling NaN no
// constructor writes.
inline vxrec::Raw Canary() {
    // Both coordinates start from this pattern, so a coordinate the candidate's constructor leaves
    // unwritten still holds it when Gather reads the copy, and Same then sees it differ from the
    // target's. It is copied in as bytes because an x87 load of a signalling NaN as a double would
    // quiet it and change the bits.
    const uint64_t u = 0x7ff4a5a5deadbeefULL;
    vxrec::Raw c;
    VXR_COPY(&c.x, &u, 8);
    VXR_COPY(&c.y, &u, 8);
    return c;
}

} // namespace

// The recorder's own members never construct or assign a CFloatPoint
// through the exported members (those would be recorded calls): copies are
// made byte for byte, results land in raw storage.

CFloatPoint::CFloatPoint(void) {
    // The order of steps matters here and in the other entry points. Begin puts the host's sticky
    // flags aside before the target runs, AfterTarget reads the flags before the candidate can add
    // its own, and End gives the buffer back. Without End the buffer would stay busy, and the
    // thread's later calls would only be counted, not recorded.
    Ready();
    Frame f;
    // No Before call follows: the object has no value yet, so there is nothing to record ahead of
    // a constructor.
    Begin(&f, vxtrace::kCtorVoid, 0);
    g_target.ctor_void(this VXA_EDX_ARG);
    AfterTarget(&f);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        vxrec::Raw s = Canary();
        g_cand.ctor_void(vxrec::AsP(&s) VXA_EDX_ARG);
        Gather(&c, 0, &s);
    }
    // A null candidate outcome makes End skip both the comparison and the restoring of the
    // floating-point control state.
    End(&f, t, g_shadow ? &c : nullptr);
}

CFloatPoint::CFloatPoint(double x_, double y_) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kCtorDD, 0);
    // Arguments can be stored only after Begin, which sets the record pointer and the layout; when
    // the call is not recorded the pointer stays null and Value does nothing.
    vxrec::Value(&f, 0, x_);
    vxrec::Value(&f, 1, y_);
    g_target.ctor_dd(this VXA_EDX_ARG, x_, y_);
    AfterTarget(&f);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        vxrec::Raw s = Canary();
        g_cand.ctor_dd(vxrec::AsP(&s) VXA_EDX_ARG, x_, y_);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
}

CFloatPoint::CFloatPoint(int x_, int unused, int y_) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kCtorIII, 0);
    // The middle argument is recorded and forwarded like the others, so a replay of the record can
    // pass exactly what the host passed.
    vxrec::Ints(&f, x_, unused, y_);
    g_target.ctor_iii(this VXA_EDX_ARG, x_, unused, y_);
    AfterTarget(&f);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        vxrec::Raw s = Canary();
        g_cand.ctor_iii(vxrec::AsP(&s) VXA_EDX_ARG, x_, unused, y_);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
}

namespace {

// The members that take an argument object: this and it before and after,
// and whether they are one record. The candidate runs on copies arranged the
// same way.
struct Pair {
    vxrec::Raw self;
    vxrec::Raw other;
    // These point into this same Pair once Copies has run, so a Pair must be filled where it
    // stays: a copied one would still point at the first one's storage.
    CFloatPoint* pself;
    CFloatPoint* pother;
};

uint8_t PairFlags(const CFloatPoint* self, const CFloatPoint* other) {
    return self == other ? vxtrace::kOtherIsSelf : 0;
}

void Copies(Pair* p, const CFloatPoint* self, const CFloatPoint* other) {
    p->self = vxrec::CopyOf(self);
    p->other = vxrec::CopyOf(other);
    p->pself = vxrec::AsP(&p->self);
    // With a == a, both pointers lead to the one copy, so whatever the candidate writes through
    // one it also reads through the other, as the target does on the host's object. The second
    // copy is then made but not used.
    p->pother = self == other ? vxrec::AsP(&p->self) : vxrec::AsP(&p->other);
}

// Runs everything that must come before the target's call, since the target may change either
// object: the records before and, in shadow mode, the candidate's copies. Without shadow mode p is
// left unset, so callers touch it only under g_shadow.
void BeginPair(Frame* f, uint8_t entry, const CFloatPoint* self, const CFloatPoint* other,
               Pair* p) {
    Begin(f, entry, PairFlags(self, other));
    Before(f, 0, self);
    Before(f, 1, other);
    if (g_shadow) {
        Copies(p, self, other);
    }
}

} // namespace

CFloatPoint& CFloatPoint::operator=(CFloatPoint const& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kAssign, this, &other, &p);
    CFloatPoint* r = g_target.assign(this VXA_EDX_ARG, &other);
    AfterTarget(&f);
    Outcome t, c;
    // The returned address itself cannot be compared, as the candidate works on copies at other
    // addresses. What is recorded is whether each returned its own left-hand object: 1 if so, else
    // 0.
    t.ret = r == this ? 1 : 0;
    Gather(&t, 0, this);
    Gather(&t, 1, &other);
    if (g_shadow) {
        CFloatPoint* cr = g_cand.assign(p.pself VXA_EDX_ARG, p.pother);
        c.ret = cr == p.pself ? 1 : 0;
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    // The host gets the very reference the target returned, even if it is not this object.
    return *r;
}

int CFloatPoint::operator==(CFloatPoint& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kEqual, this, &other, &p);
    const int r = g_target.equal(this VXA_EDX_ARG, &other);
    AfterTarget(&f);
    Outcome t, c;
    t.ret = r;
    Gather(&t, 0, this);
    // The argument is gathered as well as this object, because it is passed as non-const and a
    // change to it would otherwise go unnoticed.
    Gather(&t, 1, &other);
    if (g_shadow) {
        c.ret = g_cand.equal(p.pself VXA_EDX_ARG, p.pother);
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r;
}

namespace {
// Raw storage for a returned point: no constructor of ours runs on it.
union PointStore {
    CFloatPoint p;
    unsigned char raw[sizeof(CFloatPoint)];
    // The empty body leaves the point uninitialised. It has to be written out, since a union
    // member with a constructor of its own leaves the union without a usable default one.
    PointStore() {}
};

// Calls the subtraction of either library and leaves the result in out, hiding how a returned
// point is passed on each platform.
void SubOf(const vxrec::Fns& fns, CFloatPoint* self, CFloatPoint* other, PointStore* out) {
#if defined(_WIN32)
    // Here the address for the result is an explicit argument, placed between the object and the
    // other operand.
    fns.sub(self VXA_EDX_ARG, &out->p, other);
#else
    CFloatPoint v = fns.sub(self, other);
    // A byte copy, because assigning the point would go through the exported operator= and be
    // recorded as a call of its own.
    VXR_COPY(out->raw, &v, sizeof v);
#endif
}
} // namespace

CFloatPoint CFloatPoint::operator-(CFloatPoint& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kSub, this, &other, &p);
    PointStore r;
    SubOf(g_target, this, &other, &r);
    AfterTarget(&f);
    Outcome t, c;
    // The result is kept apart from the records after: res holds the difference, while after holds
    // both operands as the call left them.
    t.res[0] = vxrec::Bits(&r.p.x);
    t.res[1] = vxrec::Bits(&r.p.y);
    Gather(&t, 0, this);
    Gather(&t, 1, &other);
    if (g_shadow) {
        PointStore s;
        SubOf(g_cand, p.pself, p.pother, &s);
        c.res[0] = vxrec::Bits(&s.p.x);
        c.res[1] = vxrec::Bits(&s.p.y);
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r.p;
}

double CFloatPoint::Distance(CFloatPoint& other) {
    Ready();
    Frame f;
    Pair p;
    BeginPair(&f, vxtrace::kDistance, this, &other, &p);
    const double r = g_target.distance(this VXA_EDX_ARG, &other);
    AfterTarget(&f);
    Outcome t, c;
    // Results are compared as bits, not as doubles: 0.0 and -0.0 count as different, and two NaNs
    // match only with the same sign and payload.
    t.res[0] = vxrec::Bits(&r);
    Gather(&t, 0, this);
    Gather(&t, 1, &other);
    if (g_shadow) {
        const double s = g_cand.distance(p.pself VXA_EDX_ARG, p.pother);
        c.res[0] = vxrec::Bits(&s);
        Gather(&c, 0, p.pself);
        Gather(&c, 1, p.pother);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r;
}

namespace {
// Shared body of the members that take no argument and return a double. The pointer to member
// picks the same function from the target's table and the candidate's, so entry and fn must name
// the same member.
double Unary(CFloatPoint* self, uint8_t entry,
             double (VXA_MEMBER* vxrec::Fns::*fn)(CFloatPoint* VXA_EDX)) {
    Ready();
    Frame f;
    Begin(&f, entry, 0);
    Before(&f, 0, self);
    vxrec::Raw s;
    if (g_shadow) {
        // Taken before the target runs, so that the candidate starts from the same values even if
        // the target changes the object.
        s = vxrec::CopyOf(self);
    }
    const double r = (g_target.*fn)(self VXA_EDX_ARG);
    AfterTarget(&f);
    Outcome t, c;
    t.res[0] = vxrec::Bits(&r);
    Gather(&t, 0, self);
    if (g_shadow) {
        const double cr = (g_cand.*fn)(vxrec::AsP(&s) VXA_EDX_ARG);
        c.res[0] = vxrec::Bits(&cr);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return r;
}
} // namespace

double CFloatPoint::GetModulo(void) {
    return Unary(this, vxtrace::kModulo, &vxrec::Fns::modulo);
}

double CFloatPoint::GetModuloSquare(void) {
    return Unary(this, vxtrace::kModuloSquare, &vxrec::Fns::modulo_square);
}

void CFloatPoint::SetPoint(double x_, double y_) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kSetPoint, 0);
    vxrec::Value(&f, 0, x_);
    vxrec::Value(&f, 1, y_);
    // The old coordinates are recorded although the call is meant to replace them, so a coordinate
    // left unwritten can be told from one that was set.
    Before(&f, 0, this);
    vxrec::Raw s;
    if (g_shadow) {
        s = vxrec::CopyOf(this);
    }
    g_target.set_point(this VXA_EDX_ARG, x_, y_);
    AfterTarget(&f);
    Outcome t, c;
    Gather(&t, 0, this);
    if (g_shadow) {
        g_cand.set_point(vxrec::AsP(&s) VXA_EDX_ARG, x_, y_);
        Gather(&c, 0, &s);
    }
    End(&f, t, g_shadow ? &c : nullptr);
}

int VARDIMOX_CALL ValidPoints(double x1, double y1, double r1, double x2, double y2, double r2) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kValidPoints, 0);
    // The array order is the order in the record: value i lies 8 * i bytes into the values, so r2,
    // number 5, starts at byte 40.
    const double v[6] = {x1, y1, r1, x2, y2, r2};
    for (unsigned i = 0; i < 6; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    // All arguments are plain values, so there are no points to gather and the int is the whole
    // outcome.
    Outcome t, c;
    t.ret = g_target.valid(x1, y1, r1, x2, y2, r2);
    AfterTarget(&f);
    if (g_shadow) {
        c.ret = g_cand.valid(x1, y1, r1, x2, y2, r2);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return t.ret;
}

int VARDIMOX_CALL TypeIntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2,
                                       double r2) {
    Ready();
    Frame f;
    Begin(&f, vxtrace::kTypeIntersectCircles, 0);
    // The centres arrive by value and are recorded as plain coordinates, in the same order as for
    // ValidPoints.
    const double v[6] = {center1.x, center1.y, r1, center2.x, center2.y, r2};
    for (unsigned i = 0; i < 6; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    Outcome t, c;
    t.ret = g_target.type(center1, r1, center2, r2);
    AfterTarget(&f);
    if (g_shadow) {
        c.ret = g_cand.type(center1, r1, center2, r2);
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return t.ret;
}

int VARDIMOX_CALL IntersectCircles(CFloatPoint center1, double r1, CFloatPoint center2, double r2,
                                   CFloatPoint* PtOut, CFloatPoint* PtRef) {
    Ready();
    Frame f;
    // Tells how the reference relates to the output. With false, a reference at PtOut + 1 counts
    // as separate, since this routine has a single output point.
    const uint8_t ref = vxrec::RefFlag(PtOut, PtRef, false);
    Begin(&f, vxtrace::kIntersectCircles, ref);
    const double v[6] = {center1.x, center1.y, r1, center2.x, center2.y, r2};
    for (unsigned i = 0; i < 6; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    // The output point is recorded before the call because a result of 0 leaves it as it was; its
    // old value is then also the expected one afterwards.
    Before(&f, 0, PtOut);
    // A reference that is the output point is already recorded as point 0, and the flag in the
    // record says so; only a separate one needs its own place.
    if (ref == vxtrace::kRefSeparate) {
        Before(&f, 1, PtRef);
    }
    vxrec::Raw so, sr;
    // Stays null when the host passed no reference, so the candidate takes the same path as the
    // target.
    CFloatPoint* sref = nullptr;
    if (g_shadow) {
        so = vxrec::CopyOf(PtOut);
        if (ref == vxtrace::kRefSeparate) {
            sr = vxrec::CopyOf(PtRef);
            sref = vxrec::AsP(&sr);
        } else if (ref == vxtrace::kRefIsOut) {
            // The candidate's reference must be its own output copy here, so that writing the
            // output changes the reference just as it does for the target.
            sref = vxrec::AsP(&so);
        }
    }
    Outcome t, c;
    t.ret = g_target.circles(center1, r1, center2, r2, PtOut, PtRef);
    AfterTarget(&f);
    Gather(&t, 0, PtOut);
    if (ref == vxtrace::kRefSeparate) {
        Gather(&t, 1, PtRef);
    }
    if (g_shadow) {
        c.ret = g_cand.circles(center1, r1, center2, r2, vxrec::AsP(&so), sref);
        Gather(&c, 0, &so);
        if (ref == vxtrace::kRefSeparate) {
            Gather(&c, 1, &sr);
        }
    }
    End(&f, t, g_shadow ? &c : nullptr);
    return t.ret;
}

int VARDIMOX_CALL IntersectCircleLine(double cx, double cy, double r, double x1, double y1,
                                      double x2, double y2, CFloatPoint* PtOut,
                                      CFloatPoint* PtRef) {
    Ready();
    Frame f;
    const uint8_t ref = vxrec::RefFlag(PtOut, PtRef, true);
    Begin(&f, vxtrace::kIntersectCircleLine, ref);
    const double v[7] = {cx, cy, r, x1, y1, x2, y2};
    for (unsigned i = 0; i < 7; ++i) {
        vxrec::Value(&f, i, v[i]);
    }
    Before(&f, 0, PtOut);
    // Both slots are read whatever the count turns out to be, so PtOut must point to two points.
    // Slot 1 goes 16 bytes into the points before the call, and a separate reference 32 bytes in.
    Before(&f, 1, PtOut + 1);
    if (ref == vxtrace::kRefSeparate) {
        Before(&f, 2, PtRef);
    }
    // The slots form an array because the candidate, like the target, reaches the second one as
    // PtOut + 1.
    vxrec::Raw ss[2], sr;
    CFloatPoint* sref = nullptr;
    if (g_shadow) {
        ss[0] = vxrec::CopyOf(PtOut);
        ss[1] = vxrec::CopyOf(PtOut + 1);
        if (ref == vxtrace::kRefSeparate) {
            sr = vxrec::CopyOf(PtRef);
            sref = vxrec::AsP(&sr);
        } else if (ref == vxtrace::kRefIsOut) {
            sref = vxrec::AsP(&ss[0]);
        } else if (ref == vxtrace::kRefIsSlot1) {
            sref = vxrec::AsP(&ss[1]);
        }
    }
    Outcome t, c;
    t.ret = g_target.line(cx, cy, r, x1, y1, x2, y2, PtOut, PtRef);
    AfterTarget(&f);
    Gather(&t, 0, PtOut);
    // Gathered even for a count of 0 or 1: a candidate that writes a slot the target left alone
    // then shows up as a difference.
    Gather(&t, 1, PtOut + 1);
    if (ref == vxtrace::kRefSeparate) {
        Gather(&t, 2, PtRef);
    }
    if (g_shadow) {
        c.ret = g_cand.line(cx, cy, r, x1, y1, x2, y2, vxrec::AsP(ss), sref);
        Gather(&c, 0, &ss[0]);
        Gather(&c, 1, &ss[1]);
        if (ref == vxtrace::kRefSeparate) {
            Gather(&c, 2, &sr);
        }
    }
    End(&f, t, g_shadow ? &c : nullptr);
    // The host receives the target's count; the candidate's outcome goes only into the record and
    // the counters.
    return t.ret;
}
