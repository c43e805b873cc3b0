// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// Pictures of calls: a scene of circles, lines and marked points, written as
// a plain SVG 1.1 document that any browser shows. The view fits what is
// finite with a margin, with axes and scale labels; when the points that
// matter would be too close to tell apart at that scale (a tiny circle next
// to a huge one, a reference far away, two results one bit apart), a second
// panel beside it shows them enlarged. What cannot be drawn (NaN, infinite
// or overflowing coordinates) is said in the picture instead.
//
// Each panel carries its view transform, so a reader can find a point's
// pixel: px = pxc + scale * (x - xc), py = pyc - scale * (y - yc), from the
// attribute vx:view="xc yc scale pxc pyc" of the panel's group.
//
// Every text is monospace and kept whole on the picture; a label is placed
// near what it names (its attribute vx:for gives that point, x y) where it
// overlaps no other text and hides no mark, with a thin line to it when it
// had to go further away. Lines and segments are clipped to their panel.
#ifndef VARDIMOX_TOOLS_SVG_SVG_H
#define VARDIMOX_TOOLS_SVG_SVG_H

#include <cstdio>
#include <string>
#include <vector>

namespace vxsvg {

struct Point {
    double x;
    double y;
};

// How a point is marked. The colours are fixed, so that a test can look for
// them: kChosen is filled red, kDropped a hollow red ring, kSecond filled
// orange, kReference a green diamond, kGiven a small black square, kBuildA a
// filled blue disc and kBuildB a hollow orange ring around it.
enum class Mark { kChosen, kDropped, kSecond, kReference, kGiven, kBuildA, kBuildB };

struct Dot {
    Point p;
    Mark mark;
    // Its name, "name (x, y)" drawn as two lines; a '\n' starts another
    // (what is said of the point: its distance to the reference, say).
    std::string label;
    // Whether the inset must show it, when the main view cannot tell the
    // points apart (the reference and given points never are).
    bool focus = true;
};

struct Circle {
    Point centre;
    double radius;
    std::string label;
};

// The unbounded line through a and b, drawn across the view.
struct Line {
    Point a;
    Point b;
    std::string label;
};

// A dashed segment, with a text (if any) at the middle of its part in view.
struct Link {
    Point from;
    Point to;
    std::string label;
};

struct Scene {
    std::string title;
    std::vector<Circle> circles;
    std::vector<Line> lines;
    std::vector<Link> links;
    std::vector<Dot> dots;
    std::vector<std::string> caption; // wrapped to the picture's width
    std::vector<std::string> notes;   // said under the view, before the caption
};

// The SVG document of a scene.
std::string Render(const Scene& scene);

// The shortest decimal that reads back as the same double.
std::string Number(double v);
std::string PointText(Point p);
std::string Hex(double v);

// Makes the folder the pictures go to, unless it is one already.
bool MakeFolder(const std::string& path, std::string* error);

// A file for the picture, opened before the work it shows is done, so that
// a bad path is reported before anything else is printed.
class File {
  public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // On failure error says why, naming the path.
    bool Open(const std::string& path, std::string* error);
    bool Write(const std::string& text, std::string* error);
    bool is_open() const { return file_ != nullptr; }

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

} // namespace vxsvg

#endif
