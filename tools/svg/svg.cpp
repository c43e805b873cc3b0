// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
#include "svg.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <direct.h>
#endif
#if !defined(S_ISDIR)
#define S_ISDIR(mode) (((mode)&S_IFMT) == S_IFDIR)
#endif

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vxsvg {
namespace {

// The layout, in pixels: the main panel, the inset panel to its right when
// there is one, then the legend, the notes and the caption.
constexpr double kLeft = 64;
constexpr double kTop = 44;
constexpr double kPanelW = 720;
constexpr double kPanelH = 480;
constexpr double kGap = 56;
constexpr double kInsetW = 320;
constexpr double kLine = 15; // caption line height
// Every text is monospace, so that its extent is known without the font: a
// character advances at most kEm of the font size in the monospace fonts
// viewers pick (0.6 in most of them), and a line reaches kAscent above its
// baseline and kDescent below. Labels are placed by these boxes, and the
// suite measures the pictures by the same rule.
constexpr double kEm = 0.62;
constexpr double kAscent = 0.8;
constexpr double kDescent = 0.25;
constexpr double kCaption = 11.5;         // caption font size
constexpr double kCharW = kEm * kCaption; // a caption character
constexpr double kTickSize = 10;          // tick labels
constexpr double kLabelSize = 12;         // labels of points, circles and segments
constexpr double kLabelLine = 13;         // their line height
constexpr double kMargin = 0.08;          // of the view, on each side
constexpr double kTooClose = 14;          // pixels: closer than this, the inset shows them
constexpr double kHuge = 1e5;             // pixels: beyond, a circle is drawn point by point

const char* const kCircleColours[] = {"#3a66b0", "#8a4fb0", "#555555"};
const char kLineColour[] = "#178a7e";
const char kChosen[] = "#d62728";
const char kSecond[] = "#ff7f0e";
const char kReference[] = "#2ca02c";
const char kBuildA[] = "#1f6fd6";
const char kBuildB[] = "#ff7f0e";

bool Finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

std::string Fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Pixel coordinates, two decimals: enough for any renderer, and the same
// text on every platform for the same double.
std::string Px(double v) {
    if (!(v > -1e7)) {
        v = -1e7;
    } else if (v > 1e7) {
        v = 1e7;
    }
    std::string s = Fmt("%.2f", v);
    return s == "-0.00" ? "0.00" : s;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters are not allowed in XML 1.0.
            out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
        }
    }
    return out;
}

// A box on the canvas, in pixels.
struct Rect {
    double x0, y0, x1, y1;

    bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(const Rect& o) const {
        return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1;
    }
    Rect Grown(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// Characters, not bytes: "d\xc2\xb2" is two.
size_t Chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) {
        n += (c & 0xc0) != 0x80;
    }
    return n;
}

double TextWidth(const std::string& s, double size) {
    return kEm * size * static_cast<double>(Chars(s));
}

// The box of lines of text whose first baseline is at y, from x (or ending
// at x).
Rect TextBox(double x, double y, const std::vector<std::string>& lines, double size,
             double line_height, bool end) {
    double w = 0;
    for (const std::string& l : lines) {
        w = std::max(w, TextWidth(l, size));
    }
    const double x0 = end ? x - w : x;
    const double last = y + line_height * static_cast<double>(lines.empty() ? 0 : lines.size() - 1);
    return {x0, y - kAscent * size, x0 + w, last + kDescent * size};
}

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        const size_t nl = s.find('\n', at);
        out.push_back(s.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) {
            return out;
        }
        at = nl + 1;
    }
}

// World box, grown point by point. Halves keep the sums finite for any two
// finite numbers.
struct Box {
    bool empty = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void Add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return;
        }
        if (empty) {
            x0 = x1 = x;
            y0 = y1 = y;
            empty = false;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    void Add(Point p) { Add(p.x, p.y); }
    double CentreX() const { return (x0 / 2) + (x1 / 2); }
    double CentreY() const { return (y0 / 2) + (y1 / 2); }
    // Half the extent; the whole of it where halving would lose it (a
    // subnormal width), and by halves where the width overflows.
    double HalfW() const { return Half(x0, x1); }
    double HalfH() const { return Half(y0, y1); }
    static double Half(double lo, double hi) {
        const double d = hi - lo;
        if (!std::isfinite(d)) {
            return (hi / 2) - (lo / 2);
        }
        return (d / 2 > 0) ? d / 2 : d;
    }
};

// A panel: where it is on the canvas and how world coordinates map into it.
// The map is anchored at a corner of the box it fits, a point that is a
// double: the middle of a box one rounding wide is not one.
struct View {
    double left, top, w, h;
    double xa, ya, scale; // the anchor and pixels per unit
    double pxa, pya;      // the anchor's pixel

    double PxC() const { return left + (w / 2); }
    double PyC() const { return top + (h / 2); }
    double X(double x) const { return pxa + (scale * (x - xa)); }
    double Y(double y) const { return pya - (scale * (y - ya)); }
    // The world coordinates at the panel's edges.
    double XLo() const { return xa + ((left - pxa) / scale); }
    double XHi() const { return xa + ((left + w - pxa) / scale); }
    double YLo() const { return ya - ((top + h - pya) / scale); }
    double YHi() const { return ya - ((top - pya) / scale); }
    bool Shows(double px, double py, double slack) const {
        return px >= left - slack && px <= left + w + slack && py >= top - slack &&
               py <= top + h + slack;
    }
};

// Fits a box into a panel with the margin, one scale for both axes. A box
// of no size gets a span of its own magnitude (or 1 at the origin).
bool Fit(const Box& b, double left, double top, double w, double h, View* v) {
    if (b.empty) {
        return false;
    }
    double hw = b.HalfW();
    double hh = b.HalfH();
    if (!(hw > 0) && !(hh > 0)) {
        const double m = std::max(std::fabs(b.CentreX()), std::fabs(b.CentreY()));
        hw = hh = (m > 0) ? m / 4 : 1.0;
    }
    const double sx = hw > 0 ? (w / 2) / hw : INFINITY;
    const double sy = hh > 0 ? (h / 2) / hh : INFINITY;
    const double s = std::min(sx, sy) * (1 - 2 * kMargin);
    if (!std::isfinite(s) || !(s > 0)) {
        return false;
    }
    *v = View{left, top, w, h, b.x0, b.y0, s, 0, 0};
    v->pxa = v->PxC() - (s * b.HalfW());
    v->pya = v->PyC() + (s * b.HalfH());
    return true;
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double Step(double span, int count) {
    const double raw = span / count;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * p >= raw) {
            return m * p;
        }
    }
    return 10 * p;
}

// Tick labels with as many digits as it takes to tell neighbours apart.
std::string TickLabel(double v, double step, double magnitude) {
    if (std::fabs(v) < step * 1e-6) {
        v = 0;
    }
    int digits = 1 + static_cast<int>(std::ceil(std::log10(std::max(magnitude, step) / step)));
    digits = std::max(1, std::min(17, digits));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// A text placed on the canvas: tick labels, the title, the legend.
struct Placed {
    double x, y;
    std::string text;
    bool end; // anchored at its end
    Rect box;
};

// A panel's grid and its tick labels. Labels that would overlap a
// neighbour are thinned to every second, third, ... one; a y label too wide
// for the room left of the panel goes inside it, over its grid line.
struct Ticks {
    std::vector<double> xs, ys; // grid lines, pixels
    std::vector<Placed> labels;
};

// Keeps every k-th of the labels along one axis, the smallest k for which
// none overlaps the next kept one.
void Thin(std::vector<Placed>* labels) {
    for (size_t k = 1; k <= labels->size(); ++k) {
        bool clear = true;
        for (size_t i = 0; i + k < labels->size() && clear; i += k) {
            clear = !(*labels)[i].box.Grown(3).Overlaps((*labels)[i + k].box);
        }
        if (clear) {
            std::vector<Placed> kept;
            for (size_t i = 0; i < labels->size(); i += k) {
                kept.push_back((*labels)[i]);
            }
            labels->swap(kept);
            return;
        }
    }
}

Ticks MakeTicks(const View& v, int ticks, double room_left, double canvas_w) {
    Ticks t;
    const double xlo = v.XLo(), xhi = v.XHi();
    const double ylo = v.YLo(), yhi = v.YHi();
    const double xmag = std::max(std::fabs(xlo), std::fabs(xhi));
    const double ymag = std::max(std::fabs(ylo), std::fabs(yhi));
    // No finer than the doubles there: ticks one rounding apart at least.
    const double mag = std::max(xmag, ymag);
    const double step =
        std::max(Step(std::max(xhi - xlo, yhi - ylo), ticks), std::nextafter(mag, INFINITY) - mag);
    if (!std::isfinite(step) || !(step > 0)) {
        return t;
    }
    const double bottom = v.top + v.h;
    std::vector<Placed> xl, yl;
    // Counted, not stepped: near 1e16 steps a double cannot add.
    const double xfirst = std::ceil(xlo / step) * step;
    for (int n = 0; n < 4 * ticks && xfirst + n * step <= xhi; ++n) {
        const double tv = xfirst + n * step;
        const double px = v.X(tv);
        t.xs.push_back(px);
        const std::string text = TickLabel(tv, step, xmag);
        const double w = TextWidth(text, kTickSize);
        const Rect box = TextBox(px - w / 2, bottom + 14, {text}, kTickSize, 0, false);
        if (box.x0 >= 2 && box.x1 <= canvas_w - 2) {
            xl.push_back({box.x0, bottom + 14, text, false, box});
        }
    }
    const double yfirst = std::ceil(ylo / step) * step;
    for (int n = 0; n < 4 * ticks && yfirst + n * step <= yhi; ++n) {
        const double tv = yfirst + n * step;
        const double py = v.Y(tv);
        t.ys.push_back(py);
        const std::string text = TickLabel(tv, step, ymag);
        if (TextWidth(text, kTickSize) <= room_left - 6) {
            yl.push_back({v.left - 4, py + 4, text, true,
                          TextBox(v.left - 4, py + 4, {text}, kTickSize, 0, true)});
        } else if (py - 3 - kAscent * kTickSize >= v.top + 1) {
            yl.push_back({v.left + 4, py - 3, text, false,
                          TextBox(v.left + 4, py - 3, {text}, kTickSize, 0, false)});
        }
    }
    Thin(&xl);
    // Bottom to top, as they were made.
    Thin(&yl);
    t.labels = xl;
    t.labels.insert(t.labels.end(), yl.begin(), yl.end());
    return t;
}

// The part of a + t (b - a), t0 <= t <= t1, inside the panel, clipped in
// world coordinates: in pixels a far point would carry the rounding of its
// huge pixel coordinate into the part in view, and a renderer given such a
// coordinate may draw the segment pointing elsewhere. False when no part of
// it is in view.
bool Clip(const View& v, Point a, Point b, double t0, double t1, Point* e0, Point* e1) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) {
        return false;
    }
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - v.XLo(), v.XHi() - a.x, a.y - v.YLo(), v.YHi() - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    if (!(t0 < t1)) {
        return false;
    }
    // Each end from the given point nearer it.
    auto at = [&](double t) {
        return t <= 0.5 ? Point{a.x + t * dx, a.y + t * dy}
                        : Point{b.x + (t - 1) * dx, b.y + (t - 1) * dy};
    };
    *e0 = at(t0);
    *e1 = at(t1);
    return true;
}

struct Writer {
    std::string out;
    std::vector<std::string> notes;
    // What labels must keep clear of: every text written so far.
    std::vector<Rect> taken;
    Rect canvas{0, 0, 0, 0}; // where a label may go, when not in its panel

    void Add(const std::string& s) { out += s + "\n"; }

    void Text(double x, double y, const std::string& text, const char* attrs) {
        Add("<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" " + attrs + ">" + Escape(text) +
            "</text>");
    }

    void Axes(const View& v, const std::string& clip, const Ticks& t) {
        const double bottom = v.top + v.h;
        Add("<g class=\"ticks\" stroke=\"#e4e4e4\" stroke-width=\"1\">");
        for (double px : t.xs) {
            Add("<line x1=\"" + Px(px) + "\" y1=\"" + Px(v.top) + "\" x2=\"" + Px(px) + "\" y2=\"" +
                Px(bottom) + "\"/>");
        }
        for (double py : t.ys) {
            Add("<line x1=\"" + Px(v.left) + "\" y1=\"" + Px(py) + "\" x2=\"" + Px(v.left + v.w) +
                "\" y2=\"" + Px(py) + "\"/>");
        }
        Add("</g>");
        // The axes themselves, where they cross the view.
        Add("<g clip-path=\"url(#" + clip + ")\" stroke=\"#9a9a9a\" stroke-width=\"1.2\">");
        if (v.XLo() <= 0 && 0 <= v.XHi()) {
            Add("<line x1=\"" + Px(v.X(0)) + "\" y1=\"" + Px(v.top) + "\" x2=\"" + Px(v.X(0)) +
                "\" y2=\"" + Px(bottom) + "\"/>");
        }
        if (v.YLo() <= 0 && 0 <= v.YHi()) {
            Add("<line x1=\"" + Px(v.left) + "\" y1=\"" + Px(v.Y(0)) + "\" x2=\"" +
                Px(v.left + v.w) + "\" y2=\"" + Px(v.Y(0)) + "\"/>");
        }
        Add("</g>");
        Add("<g font-family=\"monospace\" font-size=\"10\" fill=\"#666666\">");
        for (const Placed& l : t.labels) {
            Text(l.x, l.y, l.text, l.end ? "text-anchor=\"end\"" : "");
        }
        Add("</g>");
    }

    void DrawCircle(const View& v, const Circle& c, const char* colour) {
        const double r = std::fabs(c.radius) * v.scale;
        const double cx = v.X(c.centre.x);
        const double cy = v.Y(c.centre.y);
        if (!std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cy)) {
            return;
        }
        // Skip a circle that misses the panel, or holds it entirely.
        const double nx = std::max(v.left, std::min(cx, v.left + v.w));
        const double ny = std::max(v.top, std::min(cy, v.top + v.h));
        const double near = std::hypot(nx - cx, ny - cy);
        const double far =
            std::hypot(std::max(std::fabs(cx - v.left), std::fabs(cx - v.left - v.w)),
                       std::max(std::fabs(cy - v.top), std::fabs(cy - v.top - v.h)));
        if (near > r + 4 || far < r - 4) {
            return;
        }
        const std::string style = std::string("fill=\"none\" stroke=\"") + colour +
                                  "\" stroke-width=\"2\"" +
                                  (c.radius < 0 ? " stroke-dasharray=\"6 4\"" : "");
        if (r < kHuge && std::fabs(cx) < kHuge && std::fabs(cy) < kHuge) {
            Add("<circle cx=\"" + Px(cx) + "\" cy=\"" + Px(cy) + "\" r=\"" + Px(std::max(r, 0.6)) +
                "\" " + style + "/>");
            return;
        }
        // Too large for a renderer's fixed-point coordinates, and for pixel
        // arithmetic: the circle's four branches over the panel, each
        // point solved in world coordinates, as polylines.
        const double cwx = c.centre.x, cwy = c.centre.y, rw = std::fabs(c.radius);
        for (int branch = 0; branch < 4; ++branch) {
            const bool along_x = branch < 2;
            const double sign = (branch % 2) ? -1.0 : 1.0;
            const double extent = along_x ? v.w : v.h;
            std::string pts;
            for (int i = 0; i <= 240; ++i) {
                const double pixel = (along_x ? v.left : v.top) + extent * (i / 240.0);
                const double t = along_x ? v.xa + ((pixel - v.pxa) / v.scale)
                                         : v.ya - ((pixel - v.pya) / v.scale);
                const double d = t - (along_x ? cwx : cwy);
                // r^2 - d^2 as accurately as doubles allow: near the top the
                // difference of squares, near the side the product.
                const double q = (std::fabs(d) < rw / 2 && std::isfinite(rw * rw))
                                     ? (rw * rw) - (d * d)
                                     : (rw - d) * (rw + d);
                if (!(q >= 0)) {
                    if (!pts.empty()) {
                        Add("<polyline points=\"" + pts + "\" " + style + "/>");
                        pts.clear();
                    }
                    continue;
                }
                const double o = (along_x ? cwy : cwx) + sign * std::sqrt(q);
                const double px = along_x ? pixel : v.X(o);
                const double py = along_x ? v.Y(o) : pixel;
                // Only where the pixel's coordinate is a double near it:
                // between two doubles there is no circle to draw.
                const double back = along_x ? v.X(t) : v.Y(t);
                if (std::fabs(back - pixel) < 1 && v.Shows(px, py, 4)) {
                    pts += (pts.empty() ? "" : " ") + Px(px) + "," + Px(py);
                }
            }
            if (!pts.empty()) {
                Add("<polyline points=\"" + pts + "\" " + style + "/>");
            }
        }
    }

    void DrawLine(const View& v, const Line& l) {
        Point e0, e1;
        if (Clip(v, l.a, l.b, -INFINITY, INFINITY, &e0, &e1)) {
            Add(std::string("<line x1=\"") + Px(v.X(e0.x)) + "\" y1=\"" + Px(v.Y(e0.y)) +
                "\" x2=\"" + Px(v.X(e1.x)) + "\" y2=\"" + Px(v.Y(e1.y)) + "\" stroke=\"" +
                kLineColour + "\" stroke-width=\"2\"/>");
        }
    }

    void DrawMark(double x, double y, Mark m) {
        const std::string at = "cx=\"" + Px(x) + "\" cy=\"" + Px(y) + "\"";
        switch (m) {
        case Mark::kChosen:
            Add("<circle " + at + " r=\"6.5\" fill=\"" + kChosen +
                "\" stroke=\"#000000\" stroke-width=\"1\"/>");
            break;
        case Mark::kDropped:
            Add("<circle " + at + " r=\"6.5\" fill=\"#ffffff\" stroke=\"" + kChosen +
                "\" stroke-width=\"2.5\"/>");
            break;
        case Mark::kSecond:
            Add("<circle " + at + " r=\"6\" fill=\"" + kSecond +
                "\" stroke=\"#000000\" stroke-width=\"1\"/>");
            break;
        case Mark::kReference:
            Add("<path d=\"M" + Px(x) + "," + Px(y - 7) + " L" + Px(x + 7) + "," + Px(y) + " L" +
                Px(x) + "," + Px(y + 7) + " L" + Px(x - 7) + "," + Px(y) + " Z\" fill=\"" +
                kReference + "\" stroke=\"#000000\" stroke-width=\"1\"/>");
            break;
        case Mark::kGiven:
            Add("<rect x=\"" + Px(x - 3.5) + "\" y=\"" + Px(y - 3.5) +
                "\" width=\"7\" height=\"7\" fill=\"#222222\"/>");
            break;
        case Mark::kBuildA:
            Add("<circle " + at + " r=\"5.5\" fill=\"" + kBuildA +
                "\" stroke=\"#000000\" stroke-width=\"1\"/>");
            break;
        case Mark::kBuildB:
            Add("<circle " + at + " r=\"10\" fill=\"none\" stroke=\"" + kBuildB +
                "\" stroke-width=\"3\"/>");
            break;
        }
    }

    static std::string Halo() {
        return " stroke=\"#ffffff\" stroke-width=\"3\" stroke-linejoin=\"round\" "
               "stroke-opacity=\"0.9\"";
    }

    // Where a label of w by h pixels goes near the pixel (px, py): the
    // nearest of rings of places around it, first inside its panel, then
    // anywhere on the picture above the legend; never over another text or
    // over a mark. False when there is no such place.
    bool Place(const View& v, double px, double py, double w, double h,
               const std::vector<Rect>& marks, Rect* box, int* ring) const {
        static const double dirs[8][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1},
                                          {0, -1}, {0, 1}, {1, 0},   {-1, 0}};
        const Rect panel = Rect{v.left, v.top, v.left + v.w, v.top + v.h}.Grown(-2);
        // The first passes keep a label clear of the other marks around it
        // too, so that it is not read as theirs; the last only off them.
        for (int pass = 0; pass < 3; ++pass) {
            const Rect area = pass == 0 ? panel : canvas;
            for (int r = 0; r < 16; ++r) {
                const double d = 6 + 12 * r;
                for (const auto& dir : dirs) {
                    const double k = (dir[0] != 0 && dir[1] != 0) ? 0.75 : 1.0;
                    const double x0 = dir[0] > 0   ? px + k * d
                                      : dir[0] < 0 ? px - k * d - w
                                                   : px - w / 2;
                    const double y0 = dir[1] > 0   ? py + k * d
                                      : dir[1] < 0 ? py - k * d - h
                                                   : py - h / 2;
                    const Rect c{x0, y0, x0 + w, y0 + h};
                    if (!c.Inside(area)) {
                        continue;
                    }
                    bool clear = true;
                    for (const Rect& t : taken) {
                        clear = clear && !c.Overlaps(t.Grown(1));
                    }
                    for (const Rect& m : marks) {
                        const double mx = (m.x0 / 2) + (m.x1 / 2), my = (m.y0 / 2) + (m.y1 / 2);
                        const bool other = std::hypot(mx - px, my - py) > 20;
                        clear = clear && !c.Overlaps(pass < 2 && other ? m.Grown(28) : m);
                    }
                    if (clear) {
                        *box = c;
                        *ring = r;
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // A label near the pixel (px, py) of the world point `at` it names,
    // which the picture records (vx:for) so that a reader can tell what each
    // label belongs to. One placed away from its point gets a thin line to
    // it. A white outline under the glyphs first: readable over any curve,
    // while the curve stays visible between the letters.
    void Label(const View& v, double px, double py, Point at, const std::vector<std::string>& lines,
               double size, const std::string& attrs, const std::vector<Rect>& marks) {
        const Rect probe = TextBox(0, 0, lines, size, kLabelLine, false);
        Rect box;
        int ring = 0;
        if (!Place(v, px, py, probe.x1 - probe.x0, probe.y1 - probe.y0, marks, &box, &ring)) {
            return;
        }
        taken.push_back(box);
        if (ring > 1) {
            const double nx = std::max(box.x0, std::min(px, box.x1));
            const double ny = std::max(box.y0, std::min(py, box.y1));
            const double len = std::hypot(nx - px, ny - py);
            const double sx = px + (nx - px) * (7 / len), sy = py + (ny - py) * (7 / len);
            Add("<line class=\"leader\" x1=\"" + Px(sx) + "\" y1=\"" + Px(sy) + "\" x2=\"" +
                Px(nx) + "\" y2=\"" + Px(ny) + "\" stroke=\"#999999\" stroke-width=\"0.8\"/>");
        }
        const double x = box.x0;
        const double y = box.y0 + kAscent * size;
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            text += i == 0 ? Escape(lines[i])
                           : "<tspan x=\"" + Px(x) + "\" dy=\"" + Px(kLabelLine) + "\">" +
                                 Escape(lines[i]) + "</tspan>";
        }
        char where[80];
        std::snprintf(where, sizeof where, " vx:for=\"%.17g %.17g\"", at.x, at.y);
        const std::string head = "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\"" + where +
                                 (attrs.empty() ? "" : " " + attrs);
        Add(head + Halo() + ">" + text + "</text>");
        Add(head + ">" + text + "</text>");
    }

    // A point's label: its name, and its coordinates on a second line, then
    // any further lines it has (a distance, say).
    static std::vector<std::string> DotLines(const std::string& label) {
        std::vector<std::string> lines = SplitLines(label);
        const size_t cut = lines[0].find(" (");
        if (cut != std::string::npos) {
            const std::string tail = lines[0].substr(cut + 1);
            lines[0] = lines[0].substr(0, cut);
            lines.insert(lines.begin() + 1, tail);
        }
        return lines;
    }

    // Everything of the scene in one panel, labels beside what they name.
    void Panel(const Scene& s, const View& v, const std::string& name, const Ticks& ticks,
               bool result_labels) {
        const std::string clip = name + "-clip";
        Add("<clipPath id=\"" + clip + "\"><rect x=\"" + Px(v.left) + "\" y=\"" + Px(v.top) +
            "\" width=\"" + Px(v.w) + "\" height=\"" + Px(v.h) + "\"/></clipPath>");
        char view[160];
        std::snprintf(view, sizeof view, "%.17g %.17g %.17g %.17g %.17g", v.xa, v.ya, v.scale,
                      v.pxa, v.pya);
        Add("<g id=\"" + name + "\" vx:view=\"" + view + "\">");
        Add("<rect x=\"" + Px(v.left) + "\" y=\"" + Px(v.top) + "\" width=\"" + Px(v.w) +
            "\" height=\"" + Px(v.h) + "\" fill=\"#ffffff\" stroke=\"#bbbbbb\"/>");
        Axes(v, clip, ticks);
        Add("<g clip-path=\"url(#" + clip + ")\">");
        for (size_t i = 0; i < s.circles.size(); ++i) {
            DrawCircle(v, s.circles[i], kCircleColours[std::min<size_t>(i, 2)]);
        }
        for (const Line& l : s.lines) {
            DrawLine(v, l);
        }
        Add("<g stroke=\"#777777\" stroke-width=\"1\" stroke-dasharray=\"4 3\">");
        std::vector<std::pair<Point, const Link*>> link_labels;
        for (const Link& k : s.links) {
            Point e0, e1;
            if (Finite(k.from) && Finite(k.to) && Clip(v, k.from, k.to, 0, 1, &e0, &e1)) {
                Add("<line x1=\"" + Px(v.X(e0.x)) + "\" y1=\"" + Px(v.Y(e0.y)) + "\" x2=\"" +
                    Px(v.X(e1.x)) + "\" y2=\"" + Px(v.Y(e1.y)) + "\"/>");
                if (!k.label.empty()) {
                    // The middle of the part in view.
                    link_labels.push_back({{(e0.x / 2) + (e1.x / 2), (e0.y / 2) + (e1.y / 2)}, &k});
                }
            }
        }
        Add("</g>");
        Add("</g>");
        // The marks this panel shows, which no label may hide.
        std::vector<Rect> marks;
        for (const Dot& d : s.dots) {
            const double x = v.X(d.p.x), y = v.Y(d.p.y);
            if (Finite(d.p) && v.Shows(x, y, 12)) {
                marks.push_back(Rect{x, y, x, y}.Grown(d.mark == Mark::kBuildB ? 11 : 8));
            }
        }
        // Labels under the marks, and unclipped, so that one near the edge
        // stays whole: the results first, nearest their points.
        Add("<g font-family=\"monospace\" font-size=\"12\" fill=\"#111111\">");
        for (int pass = 0; pass < 2; ++pass) {
            for (const Dot& d : s.dots) {
                const double x = v.X(d.p.x), y = v.Y(d.p.y);
                const bool result = d.mark != Mark::kReference && d.mark != Mark::kGiven;
                if (result != (pass == 0) || d.label.empty() || !Finite(d.p) || !v.Shows(x, y, 0) ||
                    !(result_labels || !result)) {
                    continue;
                }
                Label(v, x, y, d.p, DotLines(d.label), kLabelSize, "", marks);
            }
        }
        for (const auto& k : link_labels) {
            Label(v, v.X(k.first.x), v.Y(k.first.y), k.first, SplitLines(k.second->label), 11,
                  "font-size=\"11\" font-style=\"italic\" fill=\"#333333\"", marks);
        }
        for (size_t i = 0; i < s.circles.size(); ++i) {
            const Circle& c = s.circles[i];
            const double r = std::fabs(c.radius);
            if (!(result_labels || r * v.scale > 40)) {
                continue;
            }
            // The first of these points of the circle in view: top left,
            // then round it.
            static const double angles[] = {135, 45, 90, 180, 0, 225, 315, 270};
            for (double a : angles) {
                const double rad = a * (3.14159265358979323846 / 180);
                const Point on{c.centre.x + r * std::cos(rad), c.centre.y + r * std::sin(rad)};
                const double x = v.X(on.x), y = v.Y(on.y);
                if (Finite(on) && std::isfinite(x) && std::isfinite(y) && v.Shows(x, y, -8)) {
                    Label(v, x, y, on, {c.label}, kLabelSize,
                          std::string("fill=\"") + kCircleColours[std::min<size_t>(i, 2)] + "\"",
                          marks);
                    break;
                }
            }
        }
        Add("</g>");
        Add("<g clip-path=\"url(#" + clip + ")\">");
        // Given points and the reference under the results, the chosen last.
        static const Mark order[] = {Mark::kGiven,  Mark::kReference, Mark::kBuildB, Mark::kDropped,
                                     Mark::kSecond, Mark::kChosen,    Mark::kBuildA};
        for (Mark m : order) {
            for (const Dot& d : s.dots) {
                if (d.mark != m || !Finite(d.p)) {
                    continue;
                }
                const double x = v.X(d.p.x), y = v.Y(d.p.y);
                if (!v.Shows(x, y, 12)) {
                    continue;
                }
                DrawMark(x, y, m);
            }
        }
        Add("</g>");
        Add("</g>");
    }
};

std::vector<std::string> Wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string rest = text;
    bool first = true;
    while (!rest.empty()) {
        const size_t room = first ? width : width - 4;
        std::string line;
        if (rest.size() <= room) {
            line = rest;
            rest.clear();
        } else {
            size_t cut = rest.rfind(' ', room);
            if (cut == std::string::npos || cut == 0) {
                cut = room;
            }
            line = rest.substr(0, cut);
            rest = rest.substr(cut);
            while (!rest.empty() && rest[0] == ' ') {
                rest.erase(0, 1);
            }
        }
        lines.push_back(first ? line : "    " + line);
        first = false;
    }
    return lines;
}

const char* DotKind(Mark m) {
    switch (m) {
    case Mark::kReference:
        return "the reference point";
    case Mark::kGiven:
        return "a given point of the line";
    default:
        return "a result";
    }
}

} // namespace

std::string Number(double v) {
    if (std::isnan(v)) {
        return std::signbit(v) ? "-nan" : "nan";
    }
    // At least the digits of the integer part, so that 160 is not 1.6e+02.
    const double mag = std::fabs(v);
    int p = (mag >= 1 && mag < 1e17) ? 1 + static_cast<int>(std::log10(mag)) : 1;
    char buf[40];
    for (; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v) {
            break;
        }
    }
    return buf;
}

std::string PointText(Point p) {
    return "(" + Number(p.x) + ", " + Number(p.y) + ")";
}

std::string Hex(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016" PRIx64, b);
    return buf;
}

std::string Render(const Scene& s) {
    Writer w;
    // What is drawn fixes the view; what is not finite is said instead.
    Box all;
    for (size_t i = 0; i < s.circles.size(); ++i) {
        const Circle& c = s.circles[i];
        const double r = std::fabs(c.radius);
        const bool ok = Finite(c.centre) && std::isfinite(r) && std::isfinite(c.centre.x + r) &&
                        std::isfinite(c.centre.x - r) && std::isfinite(c.centre.y + r) &&
                        std::isfinite(c.centre.y - r);
        if (!ok) {
            w.notes.push_back("not drawn: " + c.label + ", centre " + PointText(c.centre) +
                              ", radius " + Number(c.radius) +
                              (Finite(c.centre) && std::isfinite(r)
                                   ? " (its extent overflows a double)"
                                   : " (not finite)"));
            continue;
        }
        if (c.radius < 0) {
            w.notes.push_back(c.label + " has a negative radius, " + Number(c.radius) +
                              ": drawn dashed with its magnitude");
        }
        all.Add(c.centre.x - r, c.centre.y - r);
        all.Add(c.centre.x + r, c.centre.y + r);
    }
    for (const Line& l : s.lines) {
        if (!Finite(l.a) || !Finite(l.b)) {
            w.notes.push_back("not drawn: " + l.label + " through " + PointText(l.a) + " and " +
                              PointText(l.b) + " (a point is not finite)");
        } else if (l.a.x == l.b.x && l.a.y == l.b.y) {
            w.notes.push_back("not drawn: " + l.label + ": its two points are one, " +
                              PointText(l.a) + ", so it has no direction");
        }
    }
    Box focus;
    for (const Dot& d : s.dots) {
        if (!Finite(d.p)) {
            w.notes.push_back(
                "not drawn: " +
                (d.label.empty() ? std::string(DotKind(d.mark)) + " " + PointText(d.p) : d.label) +
                ": not finite");
            continue;
        }
        all.Add(d.p);
        if (d.focus && d.mark != Mark::kReference && d.mark != Mark::kGiven) {
            focus.Add(d.p);
        }
    }

    View main{};
    const bool drawn = Fit(all, kLeft, kTop, kPanelW, kPanelH, &main);
    // The inset: the results, with any circle too small to see at the main
    // scale, when the main view cannot tell them apart.
    View inset{};
    bool has_inset = false;
    if (drawn) {
        for (const Circle& c : s.circles) {
            const double r = std::fabs(c.radius) * main.scale;
            if (Finite(c.centre) && std::isfinite(r) && r < kTooClose / 2) {
                focus.Add(c.centre.x - std::fabs(c.radius), c.centre.y - std::fabs(c.radius));
                focus.Add(c.centre.x + std::fabs(c.radius), c.centre.y + std::fabs(c.radius));
            }
        }
        const double size = 2 * std::max(focus.HalfW(), focus.HalfH()) * main.scale;
        if (!focus.empty && size < kTooClose && (focus.HalfW() > 0 || focus.HalfH() > 0)) {
            has_inset = Fit(focus, kLeft + kPanelW + kGap, kTop, kInsetW, kPanelH, &inset) &&
                        inset.scale > main.scale * 1.5;
            if (!has_inset) {
                w.notes.push_back("the results lie " +
                                  PointText({focus.x1 - focus.x0, focus.y1 - focus.y0}) +
                                  " apart in x and y: too close to draw apart at any scale a "
                                  "double can hold; the bits below tell them apart");
            }
        }
    }

    const double width = kLeft + kPanelW + (has_inset ? kGap + kInsetW : 0) + 24;
    const size_t wrap = static_cast<size_t>((width - 32) / kCharW);
    std::vector<std::string> notes = w.notes;
    notes.insert(notes.end(), s.notes.begin(), s.notes.end());
    if (!drawn) {
        notes.insert(notes.begin(), "nothing could be drawn: no finite circle, line or point");
    }
    if (has_inset) {
        notes.push_back("the panel on the right enlarges " + Fmt("%.3g", inset.scale / main.scale) +
                        " times what is too small to tell apart at the scale of the view");
    }
    std::vector<std::string> lines;
    for (const std::string& n : notes) {
        for (const std::string& l : Wrap(n, wrap)) {
            lines.push_back(l);
        }
    }
    const size_t note_lines = lines.size();
    for (const std::string& c : s.caption) {
        for (const std::string& l : Wrap(c, wrap)) {
            lines.push_back(l);
        }
    }
    // The legend: the marks that appear, in rows as wide as the picture.
    static const struct {
        Mark mark;
        const char* text;
    } legend[] = {{Mark::kChosen, "result written"},
                  {Mark::kSecond, "second result written"},
                  {Mark::kDropped, "candidate dropped"},
                  {Mark::kBuildA, "build A"},
                  {Mark::kBuildB, "build B"},
                  {Mark::kReference, "reference point"},
                  {Mark::kGiven, "given points"}};
    struct Entry {
        Mark mark;
        std::string text;
        double x, y;
    };
    const double legend_y = kTop + kPanelH + 42;
    std::vector<Entry> entries;
    double lx = kLeft, ly = legend_y;
    for (const auto& e : legend) {
        for (const Dot& d : s.dots) {
            if (d.mark == e.mark && Finite(d.p)) {
                const double w_entry = 26 + TextWidth(e.text, 12);
                if (lx > kLeft && lx + w_entry > width - 8) {
                    lx = kLeft;
                    ly += 18;
                }
                entries.push_back({e.mark, e.text, lx, ly});
                lx += w_entry + 18;
                break;
            }
        }
    }
    const double caption_y = ly + 14 + kLine;
    const double height = caption_y + kLine * static_cast<double>(lines.size()) + 8;

    w.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    w.Add("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:vx=\"urn:vardimox:picture\" "
          "version=\"1.1\" width=\"" +
          Px(width) + "\" height=\"" + Px(height) + "\" viewBox=\"0 0 " + Px(width) + " " +
          Px(height) + "\">");
    w.Add("<title>" + Escape(s.title) + "</title>");
    w.Add("<rect x=\"0\" y=\"0\" width=\"" + Px(width) + "\" height=\"" + Px(height) +
          "\" fill=\"#fafafa\"/>");
    // The title in one line: smaller where a long one would leave the picture.
    double title_x = kLeft, title_size = 14;
    const double title_w = TextWidth(s.title, 1);
    if (title_x + title_size * title_w > width - 8) {
        title_x = 16;
        title_size = std::min(14.0, (width - 32) / title_w);
    }
    w.Text(title_x, 24, s.title,
           ("font-family=\"monospace\" font-size=\"" + Fmt("%.2f", title_size) +
            "\" font-weight=\"bold\"")
               .c_str());
    w.taken.push_back(TextBox(title_x, 24, {s.title}, title_size, 0, false));
    w.canvas = Rect{2, 2, width - 2, legend_y - 16};
    // Every tick label is known before any label is placed: a label that
    // does not fit in its panel may reach into the other one's room.
    Ticks main_ticks, inset_ticks;
    if (drawn) {
        main_ticks = MakeTicks(main, 8, kLeft, width);
    }
    const std::string enlarged =
        has_inset ? "enlarged " + Fmt("%.3g", inset.scale / main.scale) + " times" : "";
    if (has_inset) {
        inset_ticks = MakeTicks(inset, 4, kGap, width);
        w.taken.push_back(TextBox(inset.left, kTop - 4, {enlarged}, 12, 0, false));
    }
    for (const Ticks* t : {&main_ticks, &inset_ticks}) {
        for (const Placed& l : t->labels) {
            w.taken.push_back(l.box);
        }
    }
    if (drawn) {
        // With an inset, the results are named there, not in the crowd.
        w.Panel(s, main, "main", main_ticks, !has_inset);
    } else {
        w.Add("<rect x=\"" + Px(kLeft) + "\" y=\"" + Px(kTop) + "\" width=\"" + Px(kPanelW) +
              "\" height=\"" + Px(kPanelH) + "\" fill=\"#ffffff\" stroke=\"#bbbbbb\"/>");
        w.Text(kLeft + kPanelW / 2, kTop + kPanelH / 2, "nothing could be drawn",
               "font-family=\"monospace\" font-size=\"18\" text-anchor=\"middle\" "
               "fill=\"#b00000\"");
    }
    if (has_inset) {
        // Where the inset looks, on the main view.
        const double x0 = main.X(inset.XLo()), x1 = main.X(inset.XHi());
        const double y0 = main.Y(inset.YHi()), y1 = main.Y(inset.YLo());
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const double bw = std::max(x1 - x0, 14.0), bh = std::max(y1 - y0, 14.0);
        w.Add("<rect x=\"" + Px(cx - bw / 2) + "\" y=\"" + Px(cy - bh / 2) + "\" width=\"" +
              Px(bw) + "\" height=\"" + Px(bh) +
              "\" fill=\"none\" stroke=\"#444444\" stroke-width=\"1\" stroke-dasharray=\"3 2\"/>");
        w.Panel(s, inset, "inset", inset_ticks, true);
        w.Text(inset.left, kTop - 4, enlarged,
               "font-family=\"monospace\" font-size=\"12\" fill=\"#444444\"");
    }

    w.Add("<g font-family=\"monospace\" font-size=\"12\" fill=\"#222222\">");
    for (const Entry& e : entries) {
        w.DrawMark(e.x + 8, e.y - 4, e.mark);
        w.Text(e.x + 26, e.y, e.text, "");
    }
    w.Add("</g>");
    w.Add("<g font-family=\"monospace\" font-size=\"11.5\">");
    double y = caption_y;
    for (size_t i = 0; i < lines.size(); ++i, y += kLine) {
        const bool marked = i < note_lines || lines[i].find("<- differs") != std::string::npos;
        w.Text(16, y, lines[i], marked ? "fill=\"#b00000\"" : "fill=\"#222222\"");
    }
    w.Add("</g>");
    w.Add("</svg>");
    return w.out;
}

bool MakeFolder(const std::string& path, std::string* error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            *error = "cannot write pictures into '" + path + "': it is not a folder";
            return false;
        }
        return true;
    }
#if defined(_WIN32)
    const int made = _mkdir(path.c_str());
#else
    const int made = mkdir(path.c_str(), 0777);
#endif
    if (made != 0) {
        *error = "cannot make the folder '" + path + "' for the pictures: " + std::strerror(errno);
        return false;
    }
    return true;
}

File::~File() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool File::Open(const std::string& path, std::string* error) {
    path_ = path;
    struct stat st;
    if (path.empty()) {
        *error = "--svg needs a file name";
        return false;
    }
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "cannot write the picture to '" + path + "': it is a folder";
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        *error = "cannot write the picture to '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool File::Write(const std::string& text, std::string* error) {
    const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        *error = "cannot write the picture to '" + path_ + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace vxsvg
