// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// vardimox-cli: asks the library about circles and lines given on the
// command line.
//
//   vardimox-cli [--hex] [--json] [--why] [--svg FILE] pair    X1 Y1 R1 X2 Y2 R2
//   vardimox-cli [--hex] [--json] [--why] [--svg FILE] circles X1 Y1 R1 X2 Y2 R2 [RX RY]
//   vardimox-cli [--hex] [--json] [--why] [--svg FILE] line    CX CY R X1 Y1 X2 Y2 [RX RY]
//
// The results come from the shared library, through its exported entry
// points. --why replays the same call on the library's own inline arithmetic
// with a listener attached, which reports each decision as it is taken.
// --svg draws the call (tools/svg), from those same results.
//
// The Windows packages carry a build of this program made with MinGW-w64
// (VARDIMOX_CLI_LOADER), so that it needs no redistributable. A GNU compiler
// cannot call the DLL's members by their MSVC names, so that build links no
// library: it loads Vardimox.dll from its own folder, or the DLL --lib names,
// and calls every entry point through vardimox-compare's loader (library.h),
// as a host calls them. It prints what the linked build prints.
#if defined(VARDIMOX_CLI_LOADER)
// CFloatPoint as the plain struct of two doubles; its members are the DLL's,
// reached through the loader.
#define VARDIMOX_C_VIEW
#endif
#include <Vardimox.h>

#if defined(VARDIMOX_CLI_LOADER)
#include "library.h"
#include "fp_state.h"
#include "pe_imports.h"

// The replay for --why calls atan and cos by unqualified name from namespace
// vardimox: these find the C runtime functions the loaded DLL itself imports
// (the tool's own C runtime may round them differently), so that the values
// --why shows are the ones behind the DLL's result.
namespace vardimox {
double atan(double v);
double cos(double v);
} // namespace vardimox
#endif

#include "circles/intersect_circle_line.h"
#include "circles/intersect_circles.h"
#include "circles/pair_tests.h"

#include "vardimox_json.h"

#include "calls.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(VARDIMOX_CLI_LOADER)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#if defined(VARDIMOX_CLI_LOADER)
#define VXCLI_LIB "[--lib DLL] "
#else
#define VXCLI_LIB ""
#endif

namespace {

const char kSynopsis[] =
    "usage: vardimox-cli " VXCLI_LIB "[--hex] [--json] [--why] [--svg FILE] pair    X1 Y1 R1 X2 "
    "Y2 R2\n"
    "       vardimox-cli " VXCLI_LIB "[--hex] [--json] [--why] [--svg FILE] circles X1 Y1 R1 X2 "
    "Y2 R2 [RX RY]\n"
    "       vardimox-cli " VXCLI_LIB "[--hex] [--json] [--why] [--svg FILE] line    CX CY R X1 "
    "Y1 X2 Y2 [RX RY]\n"
    "       vardimox-cli --help\n";

const char kUsage[] =
    "\n"
    "  pair     how two circles (centre and radius each) stand to each other:\n"
    "           TypeIntersectCircles and ValidPoints\n"
    "  circles  where two circles cross (IntersectCircles), the crossing nearer\n"
    "           the reference point (RX, RY) if one is given\n"
    "  line     where a circle and the straight line through (X1, Y1) and (X2, Y2)\n"
    "           cross (IntersectCircleLine), the one nearer (RX, RY) first\n"
    "\n"
    "  --hex    print every coordinate's bit pattern too (NaN sign and payload)\n"
    "  --json   print the results as one JSON object\n"
    "  --why    say which path of the routine decided the result\n"
    "  --svg FILE  also draw the call as an SVG picture: the circles and the line,\n"
    "           the candidates, the reference, the result and the --why lines\n"
#if defined(VARDIMOX_CLI_LOADER)
    "  --lib DLL  ask this build of the library (default: Vardimox.dll beside\n"
    "           vardimox-cli.exe)\n"
#endif
    "  -h, --help  print this and exit\n"
    "\n"
    "Numbers are C doubles: decimal, hex-float (0x1.8p+1), inf, nan, -0.\n"
    "A number outside the range of double (1e400, 1e-400) is an error.\n"
#if defined(VARDIMOX_CLI_LOADER)
    "Exit status: 0 answered, 2 bad arguments (or a picture that cannot be written,\n"
    "or a library that cannot be loaded).\n";
#else
    "Exit status: 0 answered, 2 bad arguments (or a picture that cannot be written).\n";
#endif

int Fail(const std::string& message) {
    std::fprintf(stderr, "vardimox-cli: %s\n%s", message.c_str(), kSynopsis);
    return 2;
}

uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The shortest decimal that reads back as the same double, as every tool
// prints it (vxsvg::Number; the example hosts print the same form).
std::string Text(double v) {
    return vxsvg::Number(v);
}

std::string Text(float v) {
    return Text(static_cast<double>(v));
}

std::string Hex(double v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(Bits(v)));
    return buf;
}

// A JSON value: finite numbers as numbers, the others as strings.
std::string Json(double v) {
    return vxjson::Double(v, Text(v));
}

std::string JsonString(const std::string& s) {
    return vxjson::String(s);
}

// Reads one argument as a double. Spaces around the number are ignored; the
// rest must be a number in full and within the range of double.
bool ParseNumber(const char* text, const char* name, int position, double* out,
                 std::string* error) {
    const char* begin = text;
    while (std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    const bool parsed = end != begin;
    while (parsed && std::isspace(static_cast<unsigned char>(*end))) {
        ++end;
    }
    const std::string where =
        "argument " + std::to_string(position) + " (" + name + ") '" + text + "'";
    if (!parsed || *end != '\0') {
        *error = where + " is not a number";
        return false;
    }
    // strtod reports ERANGE for a subnormal result too; only a value that
    // became infinite or zero has lost what was written.
    if (errno == ERANGE && (std::isinf(v) || v == 0.0)) {
        *error = where + (std::isinf(v) ? " is too large for a double"
                                        : " is too small for a double (it would be zero)");
        return false;
    }
    *out = v;
    return true;
}

struct Command {
    const char* name;
    int count;        // numbers without a reference point
    bool reference;   // whether two more may give one
    const char* what; // the message when the count is wrong
    const char* names[9];
};

const Command kCommands[] = {
    {"pair", 6, false, "pair takes 6 numbers", {"X1", "Y1", "R1", "X2", "Y2", "R2"}},
    {"circles",
     6,
     true,
     "circles takes 6 numbers, or 8 with a reference point",
     {"X1", "Y1", "R1", "X2", "Y2", "R2", "RX", "RY"}},
    {"line",
     7,
     true,
     "line takes 7 numbers, or 9 with a reference point",
     {"CX", "CY", "R", "X1", "Y1", "X2", "Y2", "RX", "RY"}},
};

// What the routines report while the call is replayed for --why.
struct Why : vardimox::NoNote {
    static constexpr bool kWantsDistances = true;
    double centre_distance = 0;
    vardimox::ValidTest valid_test = vardimox::ValidTest::kNone;
    bool pair_seen = false;
    float pair_distance = 0;
    float pair_sum = 0;
    bool equal_centres = false;
    bool foot_seen = false;
    vardimox::FootKind foot = vardimox::FootKind::kGeneral;
    bool q_seen = false;
    double q = 0;
    bool ranked = false;
    double s1 = 0, s2 = 0;
    float f1 = 0, f2 = 0;
    double dx = 0;
    bool disc_seen = false;
    double disc = 0;
    double dA = 0, dB = 0;

    void CentreDistance(double d) { centre_distance = d; }
    void ValidDecided(vardimox::ValidTest t) { valid_test = t; }
    void PairTest(float d, float s) {
        pair_seen = true;
        pair_distance = d;
        pair_sum = s;
    }
    void EqualCentres() { equal_centres = true; }
    void Foot(vardimox::FootKind k) {
        foot_seen = true;
        foot = k;
    }
    void Radicand(double v) {
        q_seen = true;
        q = v;
    }
    void RankSquares(double a, double b, float fa, float fb) {
        ranked = true;
        s1 = a;
        s2 = b;
        f1 = fa;
        f2 = fb;
    }
    void LineDx(double v) { dx = v; }
    void Discriminant(double v) {
        disc_seen = true;
        disc = v;
    }
    void RankDistances(double a, double b) {
        ranked = true;
        dA = a;
        dB = b;
    }
};

const char* RelationName(int code) {
    switch (code) {
    case CR_OVERLAP:
        return "CR_OVERLAP";
    case CR_APART:
        return "CR_APART";
    case CR_IDENTICAL:
        return "CR_IDENTICAL";
    default:
        return "unknown";
    }
}

void ExplainPairTest(const Why& w, int type, std::vector<std::string>* why) {
    const std::string d = Text(w.pair_distance);
    const std::string s = Text(w.pair_sum);
    if (type == CR_APART) {
        why->push_back("pair test: the centre distance in single precision, " + d +
                       ", is >= the radius sum in single precision, " + s +
                       ": CR_APART (apart, touching from outside, or crossing by less than "
                       "single precision resolves)");
    } else if (type == CR_IDENTICAL) {
        why->push_back("pair test: centre distance " + d + " < radius sum " + s +
                       " in single precision, and the centres and radii are exactly equal: "
                       "CR_IDENTICAL");
    } else if (std::isnan(w.pair_distance) || std::isnan(w.pair_sum)) {
        why->push_back("pair test: centre distance " + d + ", radius sum " + s +
                       ": a NaN fails the apart test and every equality: CR_OVERLAP");
    } else {
        why->push_back("pair test: centre distance " + d + " < radius sum " + s +
                       " in single precision, and the circles are not identical: CR_OVERLAP");
    }
}

void ExplainValid(const Why& w, double r1, double r2, std::vector<std::string>* why) {
    const double d = w.centre_distance;
    const std::string ds = Text(d);
    switch (w.valid_test) {
    case vardimox::ValidTest::kApart:
        why->push_back("ValidPoints: centre distance " + ds + " > r1 + r2 = " + Text(r1 + r2) +
                       ": the circles lie apart, 0");
        break;
    case vardimox::ValidTest::kInside1:
        why->push_back("ValidPoints: r2 = " + Text(r2) + " > d + r1 = " + Text(d + r1) +
                       ": circle 1 lies strictly inside circle 2, 0");
        break;
    case vardimox::ValidTest::kInside2:
        why->push_back("ValidPoints: r1 = " + Text(r1) + " > d + r2 = " + Text(d + r2) +
                       ": circle 2 lies strictly inside circle 1 (or a radius is negative), 0");
        break;
    case vardimox::ValidTest::kNone:
        why->push_back("ValidPoints: centre distance " + ds +
                       "; none of d > r1 + r2, r2 > d + r1, r1 > d + r2 holds (strict, and "
                       "false for NaN): a common point, 1");
        break;
    }
}

void ExplainCircles(const Why& w, int type, int result, bool with_ref,
                    std::vector<std::string>* why) {
    ExplainPairTest(w, type, why);
    if (type != CR_OVERLAP) {
        why->push_back("not CR_OVERLAP: nothing written, 0");
        return;
    }
    if (w.equal_centres) {
        why->push_back("the centres are exactly equal: circles with one centre and different "
                       "radii never cross, 0");
        return;
    }
    switch (w.foot) {
    case vardimox::FootKind::kSameY:
        why->push_back("the centres share their y: the radical line is vertical, the "
                       "first candidate is the one with the larger y");
        break;
    case vardimox::FootKind::kSameX:
        why->push_back("the centres share their x: the radical line is horizontal, the "
                       "first candidate is the one with the larger x");
        break;
    case vardimox::FootKind::kGeneral:
        why->push_back("general position: the candidates are placed through atan and cos, the "
                       "first is the one with the larger x");
        break;
    }
    const std::string q = "q = r1*r1 - h*h = " + Text(w.q);
    if (w.q < 0.0) {
        why->push_back(q + " is below zero: no common point (one circle inside the other, or "
                           "q rounded below zero; there is no tolerance), 0");
        return;
    }
    if (w.q == 0.0) {
        why->push_back(q + " exactly: the circles touch, both candidates are one point");
    } else if (std::isnan(w.q)) {
        why->push_back(q + ": NaN is not below zero, so the call goes on and writes NaN");
    } else {
        why->push_back(q + " > 0: two candidates");
    }
    if (!with_ref) {
        why->push_back("no reference point: the first candidate is written, 1");
        return;
    }
    std::string r = "squared distances to the reference: first " + Text(w.s1) + ", second " +
                    Text(w.s2) + "; in single precision " + Text(w.f1) + " and " + Text(w.f2) +
                    ": ";
    if (w.f2 > w.f1) {
        r += "the first is strictly nearer, so the first candidate wins";
    } else if (w.f1 == w.f2) {
        r += "equal in single precision, so the second candidate wins";
        if (w.s1 < w.s2) {
            r += " although in double the first is nearer";
        }
    } else if (std::isnan(w.f1) || std::isnan(w.f2)) {
        r += "a NaN distance, so the second candidate wins";
    } else {
        r += "the second is nearer, so the second candidate wins";
    }
    why->push_back(r + ", " + std::to_string(result));
}

void ExplainLine(const Why& w, int result, bool with_ref, std::vector<std::string>* why) {
    const bool vertical = w.dx == 0.0;
    if (vertical) {
        why->push_back("dx = x2 - x1 = " + Text(w.dx) +
                       " exactly: a vertical line x = x2, solved for y");
    } else {
        why->push_back("dx = x2 - x1 = " + Text(w.dx) +
                       (std::isnan(w.dx) ? ": NaN is not zero, so the sloped path"
                                         : ": a sloped line y = m (x - x1) + y1, solved for x"));
    }
    const std::string d = "discriminant " + Text(w.disc);
    if (w.disc < 0.0) {
        why->push_back(d + " below zero: the line misses the circle, 0");
        return;
    }
    if (w.disc == 0.0) {
        why->push_back(d + " exactly: the line touches the circle, slot 0 written, 1");
        return;
    }
    why->push_back(d +
                   (std::isnan(w.disc) ? ": NaN takes the two-crossing path"
                                       : " > 0: the line cuts the circle") +
                   std::string(vertical ? "; the first root (-a1 + s) has the larger y"
                                        : "; the first root (-a1 + s) has the larger x"));
    if (!with_ref) {
        why->push_back("no reference point: the slots keep root order, 2");
        return;
    }
    std::string r = "distances to the reference in double precision: first root's crossing " +
                    Text(w.dA) + ", second's " + Text(w.dB) + ": ";
    if (w.dB > w.dA) {
        r += "the first is strictly nearer, so the slots keep root order";
    } else if (w.dA == w.dB) {
        r += "a tie, so the second root's crossing goes into slot 0";
    } else if (std::isnan(w.dA) || std::isnan(w.dB)) {
        r += "a NaN distance, so the second root's crossing goes into slot 0";
    } else {
        r += "the second is nearer, so it goes into slot 0";
    }
    why->push_back(r + ", " + std::to_string(result));
}

struct Output {
    bool hex = false;
    bool json = false;
    bool why = false;
    vxsvg::File* svg = nullptr;
};

// Writes the picture of the call, when one was asked for: before the
// results are printed, so that a picture which cannot be written (a full
// disk, a file that takes no data) stops the command before it prints
// anything.
int Picture(const Output& o, const vxsvg::Scene& scene) {
    std::string error;
    if (!o.svg->Write(vxsvg::Render(scene), &error)) {
        std::fprintf(stderr, "vardimox-cli: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

vxsvg::Point P(const CFloatPoint& p) {
    return {p.x, p.y};
}

std::string PointText(const CFloatPoint& p, bool hex) {
    std::string s = "(" + Text(p.x) + ", " + Text(p.y) + ")";
    if (hex) {
        s += " [" + Hex(p.x) + ", " + Hex(p.y) + "]";
    }
    return s;
}

std::string PointJson(const CFloatPoint& p) {
    return "{\"x\": " + Json(p.x) + ", \"y\": " + Json(p.y) + ", \"x_bits\": \"" + Hex(p.x) +
           "\", \"y_bits\": \"" + Hex(p.y) + "\"}";
}

// Prints one result: lines of text, or one JSON object.
void Print(const Output& o, const char* command, const double* v, int n,
           const std::vector<std::pair<std::string, std::string>>& fields,
           const std::vector<std::string>& text, const std::vector<std::string>& why) {
    if (o.json) {
        std::string s = std::string("{\"command\": \"") + command + "\", \"arguments\": [";
        for (int i = 0; i < n; ++i) {
            s += (i ? ", " : "") + Json(v[i]);
        }
        s += "]";
        for (const auto& f : fields) {
            s += ", \"" + f.first + "\": " + f.second;
        }
        if (o.why) {
            s += ", \"why\": [";
            for (size_t i = 0; i < why.size(); ++i) {
                s += (i ? ", " : "") + JsonString(why[i]);
            }
            s += "]";
        }
        std::printf("%s}\n", s.c_str());
        return;
    }
    for (const auto& line : text) {
        std::printf("%s\n", line.c_str());
    }
    if (o.why) {
        for (const auto& line : why) {
            std::printf("why: %s\n", line.c_str());
        }
    }
}

// The library's entry points, called as a host calls them: the centres and
// the reference through CFloatPoint's constructor, the records by pointer.
#if defined(VARDIMOX_CLI_LOADER)
const vxcompare::Library* g_lib = nullptr;

vxcompare::Point Raw(const CFloatPoint& p) {
    return {p.x, p.y};
}

CFloatPoint Cooked(const vxcompare::Point& p) {
    CFloatPoint c;
    c.x = p.x;
    c.y = p.y;
    return c;
}

CFloatPoint NewPoint(double x, double y) {
    vxcompare::Point p;
    g_lib->CtorDD(&p, x, y);
    return Cooked(p);
}

CFloatPoint NewPoint() {
    vxcompare::Point p;
    g_lib->CtorVoid(&p);
    return Cooked(p);
}

int CallType(const double* v) {
    return g_lib->TypeIntersectCircles(Raw(NewPoint(v[0], v[1])), v[2], Raw(NewPoint(v[3], v[4])),
                                       v[5]);
}

int CallValid(const double* v) {
    return g_lib->ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
}

int CallCircles(const double* v, CFloatPoint* out, CFloatPoint* ref) {
    vxcompare::Point o = Raw(*out);
    vxcompare::Point r = ref != nullptr ? Raw(*ref) : vxcompare::Point{0.0, 0.0};
    const int found =
        g_lib->IntersectCircles(Raw(NewPoint(v[0], v[1])), v[2], Raw(NewPoint(v[3], v[4])), v[5],
                                &o, ref != nullptr ? &r : nullptr);
    *out = Cooked(o);
    return found;
}

int CallLine(const double* v, CFloatPoint* slots, CFloatPoint* ref) {
    vxcompare::Point o[2] = {Raw(slots[0]), Raw(slots[1])};
    vxcompare::Point r = ref != nullptr ? Raw(*ref) : vxcompare::Point{0.0, 0.0};
    const int count = g_lib->IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], o,
                                                 ref != nullptr ? &r : nullptr);
    slots[0] = Cooked(o[0]);
    slots[1] = Cooked(o[1]);
    return count;
}
#else
CFloatPoint NewPoint(double x, double y) {
    return CFloatPoint(x, y);
}

CFloatPoint NewPoint() {
    return CFloatPoint();
}

int CallType(const double* v) {
    return TypeIntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]), v[5]);
}

int CallValid(const double* v) {
    return ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
}

int CallCircles(const double* v, CFloatPoint* out, CFloatPoint* ref) {
    return IntersectCircles(CFloatPoint(v[0], v[1]), v[2], CFloatPoint(v[3], v[4]), v[5], out, ref);
}

int CallLine(const double* v, CFloatPoint* slots, CFloatPoint* ref) {
    return IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], slots, ref);
}
#endif

int Pair(const Output& o, const double* v) {
    const int type = CallType(v);
    const int valid = CallValid(v);
    std::vector<std::string> why;
    if (o.why || o.svg) {
        Why w;
        vardimox::TypeIntersectCircles(vardimox::Vec{v[0], v[1]}, v[2], vardimox::Vec{v[3], v[4]},
                                       v[5], w);
        vardimox::ValidPoints(v[0], v[1], v[2], v[3], v[4], v[5], w);
        ExplainPairTest(w, type, &why);
        ExplainValid(w, v[2], v[5], &why);
    }
    if (o.svg) {
        const vxsvg::PairCall call{
            {v[0], v[1], v[2], v[3], v[4], v[5]}, type, RelationName(type), valid, why};
        if (Picture(o, vxsvg::PairScene(call)) != 0) {
            return 2;
        }
    }
    Print(o, "pair", v, 6,
          {{"TypeIntersectCircles", std::to_string(type)},
           {"relation", std::string("\"") + RelationName(type) + "\""},
           {"ValidPoints", std::to_string(valid)}},
          {"TypeIntersectCircles: " + std::to_string(type) + " " + RelationName(type),
           "ValidPoints: " + std::to_string(valid) +
               (valid ? " (the circles have a common point)" : " (no common point)")},
          why);
    return 0;
}

int Circles(const Output& o, const double* v, int n) {
    const bool with_ref = n == 8;
    CFloatPoint out = NewPoint();
    CFloatPoint ref = NewPoint(with_ref ? v[6] : 0.0, with_ref ? v[7] : 0.0);
    const int found = CallCircles(v, &out, with_ref ? &ref : nullptr);
    std::vector<std::string> why;
    Why w;
    if (o.why || o.svg) {
        CFloatPoint replay = NewPoint();
        vardimox::IntersectCircles(vardimox::Vec{v[0], v[1]}, v[2], vardimox::Vec{v[3], v[4]}, v[5],
                                   &replay, with_ref ? &ref : nullptr, w);
        const int type = CallType(v);
        ExplainCircles(w, type, found, with_ref, &why);
    }
    if (o.svg) {
        // Both candidates from the library itself: without a reference it
        // writes the first; a NaN reference ranks nothing nearer, so it
        // writes the second.
        CFloatPoint first = NewPoint(), second = NewPoint(), nan_ref = NewPoint(NAN, NAN);
        CallCircles(v, &first, nullptr);
        CallCircles(v, &second, &nan_ref);
        if (Picture(o, vxsvg::CirclesScene({{v[0], v[1], v[2], v[3], v[4], v[5], ref.x, ref.y},
                                            with_ref,
                                            found,
                                            P(out),
                                            found != 0,
                                            P(first),
                                            P(second),
                                            w.ranked,
                                            w.s1,
                                            w.s2,
                                            w.f1,
                                            w.f2,
                                            why})) != 0) {
            return 2;
        }
    }
    std::vector<std::string> text{"IntersectCircles: " + std::to_string(found)};
    text.push_back(found ? "crossing " + PointText(out, o.hex) : "the circles do not cross");
    Print(o, "circles", v, n,
          {{"result", std::to_string(found)},
           {"crossings", found ? "[" + PointJson(out) + "]" : "[]"}},
          text, why);
    return 0;
}

int Line(const Output& o, const double* v, int n) {
    const bool with_ref = n == 9;
    CFloatPoint slots[2] = {NewPoint(), NewPoint()};
    CFloatPoint ref = NewPoint(with_ref ? v[7] : 0.0, with_ref ? v[8] : 0.0);
    const int count = CallLine(v, slots, with_ref ? &ref : nullptr);
    std::vector<std::string> why;
    Why w;
    if (o.why || o.svg) {
        CFloatPoint replay[2] = {NewPoint(), NewPoint()};
        vardimox::IntersectCircleLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], replay,
                                      with_ref ? &ref : nullptr, w);
        ExplainLine(w, count, with_ref, &why);
    }
    if (o.svg) {
        if (Picture(o, vxsvg::LineScene({{v[0], v[1], v[2], v[3], v[4], v[5], v[6], ref.x, ref.y},
                                         with_ref,
                                         count,
                                         {P(slots[0]), P(slots[1])},
                                         w.ranked,
                                         w.dA,
                                         w.dB,
                                         why})) != 0) {
            return 2;
        }
    }
    std::vector<std::string> text{"IntersectCircleLine: " + std::to_string(count)};
    std::string crossings = "[";
    if (count == 0) {
        text.push_back("the line misses the circle");
    }
    for (int i = 0; i < count; ++i) {
        text.push_back("crossing " + std::to_string(i + 1) + " " + PointText(slots[i], o.hex));
        crossings += (i ? ", " : "") + PointJson(slots[i]);
    }
    Print(o, "line", v, n, {{"result", std::to_string(count)}, {"crossings", crossings + "]"}},
          text, why);
    return 0;
}

} // namespace

#if defined(VARDIMOX_CLI_LOADER)
namespace {

using MathFunction = double(VXA_CDECL*)(double);
MathFunction g_atan = nullptr;
MathFunction g_cos = nullptr;

// The address the loader bound to `name` in the module's import table, or
// null where the module does not import it by name.
MathFunction ImportedFunction(HMODULE module, const char* name) {
    const void* p = vxpe::BoundImport(module, name);
    MathFunction f;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

// Vardimox.dll in the folder of this program.
std::string BesideThisProgram(const char* file) {
    char self[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string dir = n > 0 && n < sizeof self ? std::string(self, n) : std::string();
    const size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    return dir + file;
}

// Loads the library the results come from; false, with the message written,
// when it cannot be used.
bool LoadTheLibrary(const char* given, std::unique_ptr<vxcompare::Library>* lib) {
    const std::string path = given != nullptr ? given : BesideThisProgram("Vardimox.dll");
    std::string problem = vxcompare::CheckLibraryFile(path);
    if (problem.empty()) {
        lib->reset(new vxcompare::Library(path));
        problem = (*lib)->error();
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "vardimox-cli: %s%s\n", problem.c_str(),
                     given == nullptr ? "; --lib DLL names another build" : "");
        return false;
    }
    g_lib = lib->get();
    // The handle of the module just loaded (loading it again only counts it
    // once more).
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module != nullptr) {
        g_atan = ImportedFunction(module, "atan");
        g_cos = ImportedFunction(module, "cos");
    }
    // The floating-point environment a Windows host runs the DLL in: what a
    // process of the MSVC C runtime starts with (fp_state.h). MinGW's
    // start-up sets 64-bit x87 precision instead, under which a C runtime's
    // atan and cos may give other last bits than the host gets.
    vxcompare::SetDefaultFpEnv();
    return true;
}

} // namespace

// A DLL that imports neither (a build linked with its own C runtime) leaves
// --why with this program's C runtime.
double vardimox::atan(double v) {
    return g_atan != nullptr ? g_atan(v) : ::atan(v);
}

double vardimox::cos(double v) {
    return g_cos != nullptr ? g_cos(v) : ::cos(v);
}
#endif

int Main(int argc, char** argv) {
    Output o;
    vxsvg::File svg;
    const char* svg_path = nullptr;
#if defined(VARDIMOX_CLI_LOADER)
    const char* lib_path = nullptr;
    std::unique_ptr<vxcompare::Library> lib;
#endif
    std::vector<const char*> words;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            std::fputs(kSynopsis, stdout);
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(a, "--hex") == 0) {
            o.hex = true;
        } else if (std::strcmp(a, "--json") == 0) {
            o.json = true;
        } else if (std::strcmp(a, "--why") == 0) {
            o.why = true;
        } else if (std::strcmp(a, "--svg") == 0) {
            if (i + 1 >= argc) {
                return Fail("--svg takes a file name");
            }
            svg_path = argv[++i];
#if defined(VARDIMOX_CLI_LOADER)
        } else if (std::strcmp(a, "--lib") == 0) {
            if (i + 1 >= argc) {
                return Fail("--lib takes the path of a DLL");
            }
            lib_path = argv[++i];
#endif
        } else if (std::strncmp(a, "--", 2) == 0) {
            return Fail(std::string("unknown option '") + a + "'");
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) {
        return Fail("no command given (pair, circles or line)");
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (std::strcmp(words[0], c.name) == 0) {
            command = &c;
        }
    }
    if (command == nullptr) {
        return Fail(std::string("unknown command '") + words[0] + "' (pair, circles or line)");
    }
    const int n = static_cast<int>(words.size()) - 1;
    if (n != command->count && !(command->reference && n == command->count + 2)) {
        return Fail(std::string(command->what) + "; got " + std::to_string(n));
    }
    double v[9];
    for (int i = 0; i < n; ++i) {
        std::string error;
        if (!ParseNumber(words[1 + i], command->names[i], i + 1, &v[i], &error)) {
            return Fail(error);
        }
    }
#if defined(VARDIMOX_CLI_LOADER)
    if (!LoadTheLibrary(lib_path, &lib)) {
        return 2;
    }
#endif
    // Opened before the call, so that a picture which cannot be written
    // stops the command before it prints anything.
    if (svg_path != nullptr) {
        std::string error;
        if (!svg.Open(svg_path, &error)) {
            return Fail(error);
        }
        o.svg = &svg;
    }
    if (command->name[0] == 'p') {
        return Pair(o, v);
    }
    if (command->name[0] == 'c') {
        return Circles(o, v, n);
    }
    return Line(o, v, n);
}

int main(int argc, char** argv) {
#if !defined(_WIN32)
    // A closed pipe is a write error to report, not a signal that ends the
    // program without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const int status = Main(argc, argv);
    return vxjson::StdoutWritten("vardimox-cli") ? status : 2;
}
