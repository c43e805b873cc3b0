// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Vardimox authors
//
// The exported members of CFloatPoint. Each is a thin shell over the inline
// arithmetic in point_ops.h.
#include "point_ops.h"

#include <Vardimox.h>

using vardimox::Vec;

namespace {
inline Vec AsVec(const CFloatPoint& p) {
    return Vec{p.x, p.y};
}
} // namespace

CFloatPoint::CFloatPoint(void) : x(0.0), y(0.0) {}

CFloatPoint::CFloatPoint(double x_, double y_) : x(x_), y(y_) {}

// y comes from the third argument; the second is never read. Hosts rely on it.
CFloatPoint::CFloatPoint(int x_, int, int y_)
    : x(static_cast<double>(x_)), y(static_cast<double>(y_)) {}

CFloatPoint& CFloatPoint::operator=(CFloatPoint const& other) {
    x = other.x;
    y = other.y;
    return *this;
}

int CFloatPoint::operator==(CFloatPoint& other) {
    return vardimox::Equal(AsVec(*this), AsVec(other)) ? 1 : 0;
}

CFloatPoint CFloatPoint::operator-(CFloatPoint& other) {
    const Vec d = vardimox::Sub(AsVec(*this), AsVec(other));
    return CFloatPoint(d.x, d.y);
}

double CFloatPoint::Distance(CFloatPoint& other) {
    return vardimox::Distance(AsVec(*this), AsVec(other));
}

double CFloatPoint::GetModulo(void) {
    return vardimox::Modulo(AsVec(*this));
}

double CFloatPoint::GetModuloSquare(void) {
    return vardimox::ModuloSquare(AsVec(*this));
}

void CFloatPoint::SetPoint(double x_, double y_) {
    x = x_;
    y = y_;
}
