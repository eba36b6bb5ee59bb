/*
 * Plain value types for points, rectangles and affine transforms, plus the rounding that puts
 * positions on the twentieth grid.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace pv {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    // The right and bottom edges are outside, so of two rectangles sharing an edge just one
    // contains a point on it.
    bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    Rect united(const Rect& o) const {
        // An empty side is ignored, so a default rectangle does not stretch the union to the
        // origin.
        if (empty())
            return o;
        if (o.empty())
            return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
    }
    bool operator==(const Rect&) const = default;
};

/// A 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// this after `inner`: maps through `inner` first.
    Matrix operator*(const Matrix& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    Matrix inverted() const {
        double det = a * d - b * c;
        // A scale of zero cannot be undone; the all-zero matrix maps every point to 0,0 instead of
        // dividing by zero.
        if (det == 0)
            return {0, 0, 0, 0, 0, 0};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Rect mapRect(const Rect& r) const {
        Point p[4] = {map({r.x, r.y}), map({r.right(), r.y}), map({r.x, r.bottom()}),
                      map({r.right(), r.bottom()})};
        // The result is the upright box around the four mapped corners: a 10 by 20 rectangle
        // turned 90 degrees becomes 20 by 10.
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }
};

/// Positions are held in whole twentieths of a unit.
inline double toTwentieths(double v) {
    if (!std::isfinite(v))
        return v;
    // For example 1.03 gives 20.6, rounds to 21 and returns 1.05.
    return std::round(v * 20.0) / 20.0;
}

} // namespace pv
