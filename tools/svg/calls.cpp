// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "calls.h"

#include <cmath>
#include <cstring>

namespace vxsvg {
namespace {

// Copies the bytes with memcpy, so the bit pattern arrives intact, NaN payload and sign of zero
// included; Same depends on that.
uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Inverse of Bits. CompareScene holds both builds' records as integers and turns them back into
// doubles only to print or draw them.
double FromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Compares bit patterns, not values: a NaN matches an identical NaN, while 0.0 and -0.0 are
// different points.
bool Same(Point a, Point b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y);
}

std::string HexPoint(Point p) {
    return PointText(p) + " [" + Hex(p.x) + ", " + Hex(p.y) + "]";
}

// `v` must hold at least `n` values. Callers pass a smaller `n` to leave an absent reference out
// of the title.
std::string Arguments(const char* name, const double* v, int n) {
    std::string s = name;
    s += "(";
    for (int i = 0; i < n; ++i) {
        s += (i ? ", " : "") + Number(v[i]);
    }
    return s + ")";
}

// Callers run this after pushing their result lines, because the caption is shown in the order it
// was filled.
void AddWhy(const std::vector<std::string>& why, Scene* s) {
    for (const std::string& w : why) {
        s->caption.push_back("why: " + w);
    }
}

} // namespace

Scene PairScene(const PairCall& c) {
    Scene s;
    const double* v = c.v;
    s.title = Arguments("TypeIntersectCircles and ValidPoints", v, 6);
    // The six arguments are x, y, radius for each circle in turn, so the centres start at v[0] and
    // v[3].
    s.circles.push_back({{v[0], v[1]}, v[2], "circle 1"});
    s.circles.push_back({{v[3], v[4]}, v[5], "circle 2"});
    s.links.push_back({{v[0], v[1]}, {v[3], v[4]}, "centre distance"});
    s.caption.push_back("result: TypeIntersectCircles " + std::to_string(c.relation) + " " +
                        c.relation_name + ", ValidPoints " + std::to_string(c.valid) +
                        (c.valid ? " (a common point)" : " (no common point)"));
    AddWhy(c.why, &s);
    return s;
}

Scene CirclesScene(const CirclesCall& c) {
    Scene s;
    const double* v = c.v;
    s.title =
        Arguments("IntersectCircles", v, c.with_ref ? 8 : 6) + " = " + std::to_string(c.found);
    s.circles.push_back({{v[0], v[1]}, v[2], "circle 1"});
    s.circles.push_back({{v[3], v[4]}, v[5], "circle 2"});
    // Copied whether or not a reference was given; it reaches the scene only under with_ref, which
    // `ranked` below also requires.
    const Point ref{v[6], v[7]};
    if (c.placed) {
        // Each candidate's squared distance to the reference is said with
        // it, where it is drawn, not halfway to a reference far away.
        const bool ranked = c.with_ref && c.ranked;
        // Each newline starts a further line of the dot's label. The float is widened before
        // printing, so its rounding shows: 0.1f reads 0.10000000149011612 beside a double's 0.1.
        auto d2 = [](double s2, float f) {
            return "\nd\xc2\xb2 " + Number(s2) + "\n(float " + Number(f) + ")";
        };
        // Two candidates with the same bits would put one mark exactly over the other, so they
        // share a dot, and the first one's distances stand for both.
        if (Same(c.first, c.second)) {
            s.dots.push_back(
                {c.first, c.found ? Mark::kChosen : Mark::kDropped,
                 "first = second " + PointText(c.first) + (ranked ? d2(c.s1, c.f1) : "")});
        } else {
            // The winner is not recorded in the call; it is recovered by matching the written
            // point to the first candidate bit for bit. With any other written point the second is
            // marked chosen, and with found 0 both are marked dropped.
            const bool first_won = c.found && Same(c.out, c.first);
            s.dots.push_back({c.first, first_won ? Mark::kChosen : Mark::kDropped,
                              "first " + PointText(c.first) + (ranked ? d2(c.s1, c.f1) : "")});
            s.dots.push_back({c.second, c.found && !first_won ? Mark::kChosen : Mark::kDropped,
                              "second " + PointText(c.second) + (ranked ? d2(c.s2, c.f2) : "")});
        }
        if (ranked) {
            // The empty label leaves these as bare dashed lines, since the distances already stand
            // in the candidates' labels.
            s.links.push_back({ref, c.first, ""});
            s.links.push_back({ref, c.second, ""});
        }
    }
    if (c.with_ref) {
        s.dots.push_back({ref, Mark::kReference, "reference " + PointText(ref)});
    }
    // `out` holds a result only when found is nonzero, so it is printed only then.
    s.caption.push_back(c.found ? "result: 1, PtOut = " + HexPoint(c.out)
                                : "result: 0, PtOut not written");
    AddWhy(c.why, &s);
    return s;
}

Scene LineScene(const LineCall& c) {
    Scene s;
    const double* v = c.v;
    s.title =
        Arguments("IntersectCircleLine", v, c.with_ref ? 9 : 7) + " = " + std::to_string(c.count);
    s.circles.push_back({{v[0], v[1]}, v[2], "circle"});
    const Point p1{v[3], v[4]};
    const Point p2{v[5], v[6]};
    const Point ref{v[7], v[8]};
    s.lines.push_back({p1, p2, "the line"});
    s.dots.push_back({p1, Mark::kGiven, "P1 " + PointText(p1)});
    s.dots.push_back({p2, Mark::kGiven, "P2 " + PointText(p2)});
    // Which slot holds the first root's crossing: slot 0 unless the
    // reference ranked the second root's nearer (or tied, or NaN).
    const bool swapped = c.count == 2 && c.ranked && !(c.dB > c.dA);
    // A single crossing has no rival to be ranked against, so it gets no distance and no link even
    // when a reference was given.
    if (c.count == 1) {
        s.dots.push_back({c.slots[0], Mark::kChosen, "slot 0: touching " + PointText(c.slots[0])});
    } else if (c.count == 2) {
        const char* root0 = swapped ? "second root" : "first root";
        const char* root1 = swapped ? "first root" : "second root";
        // Each crossing's distance to the reference beside it: dA belongs to
        // the first root's, dB to the second's.
        const bool ranked = c.with_ref && c.ranked;
        // The distances swap together with the root names. With dA 5 and dB 3, swapped is true:
        // slot 0 reads "second root" with d 3, slot 1 "first root" with d 5.
        const std::string d0 = ranked ? "\nd " + Number(swapped ? c.dB : c.dA) : "";
        const std::string d1 = ranked ? "\nd " + Number(swapped ? c.dA : c.dB) : "";
        s.dots.push_back({c.slots[0], Mark::kChosen,
                          std::string("slot 0: ") + root0 + " " + PointText(c.slots[0]) + d0});
        s.dots.push_back({c.slots[1], Mark::kSecond,
                          std::string("slot 1: ") + root1 + " " + PointText(c.slots[1]) + d1});
        if (ranked) {
            s.links.push_back({ref, c.slots[0], ""});
            s.links.push_back({ref, c.slots[1], ""});
        }
    }
    if (c.with_ref) {
        s.dots.push_back({ref, Mark::kReference, "reference " + PointText(ref)});
    }
    if (c.count == 0) {
        s.caption.push_back("result: 0, the line misses the circle; nothing written");
    }
    for (int i = 0; i < c.count; ++i) {
        s.caption.push_back("result: " + std::to_string(c.count) + ", slot " + std::to_string(i) +
                            " = " + HexPoint(c.slots[i]));
    }
    AddWhy(c.why, &s);
    return s;
}

Scene CompareScene(const CompareCase& c) {
    Scene s;
    const std::vector<double>& v = c.inputs;
    const size_t n = v.size();
    s.title = "case " + std::to_string(c.index) + ": " + c.entry + ", builds A and B differ";
    // Reads v[i] and v[i + 1], so each use needs i + 1 < n. The size tests below ensure it: in(6)
    // needs 8 inputs, in(7) needs 9.
    auto in = [&](size_t i) { return Point{v[i], v[i + 1]}; };
    // One of these entries with fewer than six inputs falls through to the last branch and is
    // drawn as plain points.
    if ((c.entry == "IntersectCircles" || c.entry == "TypeIntersectCircles" ||
         c.entry == "ValidPoints") &&
        n >= 6) {
        s.circles.push_back({in(0), v[2], "circle 1"});
        s.circles.push_back({in(3), v[5], "circle 2"});
        if (n >= 8) {
            s.dots.push_back({in(6), Mark::kReference, "reference " + PointText(in(6))});
        }
    } else if (c.entry == "IntersectCircleLine" && n >= 7) {
        s.circles.push_back({in(0), v[2], "circle"});
        s.lines.push_back({in(3), in(5), "the line"});
        s.dots.push_back({in(3), Mark::kGiven, "P1"});
        s.dots.push_back({in(5), Mark::kGiven, "P2"});
        if (n >= 9) {
            s.dots.push_back({in(7), Mark::kReference, "reference " + PointText(in(7))});
        }
    } else {
        // The members: the inputs are points, x then y.
        for (size_t i = 0; i + 1 < n; i += 2) {
            // input_names runs parallel to inputs. An odd last value has no partner and gets no
            // dot, but the inputs line still lists it.
            s.dots.push_back({in(i), Mark::kGiven, c.input_names[i] + "/" + c.input_names[i + 1]});
        }
    }
    std::string inputs = "inputs:";
    for (size_t i = 0; i < n; ++i) {
        inputs += " " + c.input_names[i] + " " + Number(v[i]) + (i + 1 < n ? "," : "");
    }
    s.caption.push_back(inputs + (c.reference_text.empty() ? "" : "; " + c.reference_text));
    if (c.has_result) {
        // Render looks for the text "<- differs" to colour a caption line red, so the marker must
        // stay the same in both files.
        s.caption.push_back("result: A " + std::to_string(c.result_a) + ", B " +
                            std::to_string(c.result_b) +
                            (c.result_a != c.result_b ? "   <- differs" : ""));
    }
    // Records in x, y pairs are points: drawn for A and B where written,
    // and where an input record was changed by one build.
    for (size_t i = 0; i < c.labels.size(); ++i) {
        // The records are compared as bits, so 0.0 against -0.0, or two NaNs with different
        // payloads, count as a difference.
        const bool differs = c.a[i] != c.b[i];
        s.caption.push_back(c.labels[i] + ": A " + Hex(FromBits(c.a[i])) + " (" +
                            Number(FromBits(c.a[i])) + "), B " + Hex(FromBits(c.b[i])) + " (" +
                            Number(FromBits(c.b[i])) + ")" + (differs ? "   <- differs" : ""));
        const std::string& l = c.labels[i];
        const size_t x = l.find('x');
        // A record with no 'x' in its label, or with no record after it, cannot start a pair and
        // stays in the caption only.
        if (i + 1 >= c.labels.size() || x == std::string::npos) {
            continue;
        }
        // The next label must be this one with its first 'x' turned into 'y': "P.x" pairs with
        // "P.y", but not with "Q.y".
        std::string ly = l;
        ly[x] = 'y';
        if (c.labels[i + 1] != ly) {
            continue;
        }
        // A change in either coordinate moves the point, so y is checked as well as x.
        const bool moved = differs || c.a[i + 1] != c.b[i + 1];
        if (l.find("unchanged") != std::string::npos && !moved) {
            continue;
        }
        const Point pa{FromBits(c.a[i]), FromBits(c.a[i + 1])};
        const Point pb{FromBits(c.b[i]), FromBits(c.b[i + 1])};
        // Reduces the label to the point's name: "P.x unchanged" becomes "P.x", then "P". A bare
        // "x" is kept, as the size test stops it from being emptied.
        std::string where = l.substr(0, l.find(' '));
        if (where.size() > 1 && where.back() == 'x') {
            where.pop_back();
            if (!where.empty() && where.back() == '.') {
                where.pop_back();
            }
        }
        if (where.empty()) {
            where = "point";
        }
        // The inset, if one is needed, looks at the points that differ.
        if (!(std::isnan(pa.x) && std::isnan(pa.y))) {
            // Only a point with both coordinates NaN is left out. With one NaN the dot is still
            // added, and Render reports it in a note instead of drawing it.
            s.dots.push_back({pa, Mark::kBuildA, "A " + where + " " + PointText(pa), moved});
        }
        if (!(std::isnan(pb.x) && std::isnan(pb.y))) {
            // Build B's mark is a ring wider than build A's disc, so both remain visible where the
            // two points coincide.
            s.dots.push_back({pb, Mark::kBuildB, "B " + where + " " + PointText(pb), moved});
        }
    }
    s.caption.push_back("replay: " + c.replay);
    return s;
}

} // namespace vxsvg
