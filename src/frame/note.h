// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The decisions of the circle routines, reported as they are taken to a
// listener that wants to know why a result came out as it did (the
// command-line host's --why). The exported entry points pass NoNote, whose
// calls compile to nothing; a listener derives from it and hides the calls it
// cares about. A listener only receives values the routine has computed
// anyway, so the arithmetic and its results are the same with or without one.
#ifndef VARDIMOX_SRC_FRAME_NOTE_H
#define VARDIMOX_SRC_FRAME_NOTE_H

namespace vardimox {

// Which of ValidPoints' tests turned the circles away.
enum class ValidTest { kNone, kApart, kInside1, kInside2 };

// How IntersectCircles placed the foot point of the radical line.
enum class FootKind { kSameY, kSameX, kGeneral };

struct NoNote {
    // Whether the listener takes the line's two distances: computing them
    // costs two square roots the routine otherwise mostly does without.
    static constexpr bool kWantsDistances = false;
    // ValidPoints: the centre distance, and the test that gave 0 (kNone: 1).
    void CentreDistance(double) {}
    void ValidDecided(ValidTest) {}
    // TypeIntersectCircles: the two single-precision values compared.
    void PairTest(float /*distance*/, float /*radius_sum*/) {}
    // IntersectCircles.
    void EqualCentres() {}
    void Foot(FootKind) {}
    void Radicand(double /*q*/) {}
    void RankSquares(double /*d1*/, double /*d2*/, float /*f1*/, float /*f2*/) {}
    // IntersectCircleLine: dx = x2 - x1, the discriminant, the two distances.
    void LineDx(double) {}
    void Discriminant(double) {}
    void RankDistances(double /*dA*/, double /*dB*/) {}
};

} // namespace vardimox

#endif
