/*
 * Keeps a list of vector items and works out the shape's bounds and hit area from it on demand,
 * with nothing cached between calls. Adding or clearing items ends in changed(), while the bounds
 * and hit queries only read the list, item by item, through the helpers below.
 */
#include "platform/display/Shape.h"

#include <cmath>

namespace pv {

void Shape::add(ShapeItem item) {
    m_items.push_back(std::move(item));
    changed();
}

void Shape::clear() {
    m_items.clear();
    changed();
}

namespace {
Rect itemBounds(const ShapeItem& item) {
    Rect r;
    if (item.type == ShapeItem::Type::Line || item.type == ShapeItem::Type::Path) {
        if (item.points.empty())
            return {};
        double l = item.points[0].x, t = item.points[0].y, rr = l, bb = t;
        for (auto& p : item.points) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            rr = std::max(rr, p.x);
            bb = std::max(bb, p.y);
        }
        r = {l, t, rr - l, bb - t};
    } else {
        r = item.rect;
    }
    // Half of the stroke lies outside the outline on each side: a width of 4 on a rect at x 10, 20
    // wide, gives x 8 and width 24.
    double half = item.stroke.width / 2;
    if (half > 0)
        r = {r.x - half, r.y - half, r.width + 2 * half, r.height + 2 * half};
    return r;
}

// Even-odd test: each edge crossed by a ray running right from p flips the answer. j starts at the
// last point, so the path counts as closed, and the first condition skips level edges, which would
// otherwise divide by zero.
bool insidePath(const std::vector<Point>& pts, Point p) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            in = !in;
    }
    return in;
}

bool itemContains(const ShapeItem& item, Point p) {
    switch (item.type) {
    case ShapeItem::Type::Rect:
    case ShapeItem::Type::RoundRect:
        return itemBounds(item).contains(p);
    case ShapeItem::Type::Ellipse: {
        const Rect& r = item.rect;
        if (r.width <= 0 || r.height <= 0)
            return false;
        double dx = (p.x - (r.x + r.width / 2)) / (r.width / 2);
        double dy = (p.y - (r.y + r.height / 2)) / (r.height / 2);
        return dx * dx + dy * dy <= 1;
    }
    case ShapeItem::Type::Line:
        return itemBounds(item).contains(p);
    case ShapeItem::Type::Path:
        // An open, unfilled path, or one with fewer than three points, encloses no area to test,
        // so its bounding box is used.
        return item.points.size() >= 3 && (item.fill.type != Fill::Type::None || item.closed)
                   ? insidePath(item.points, p)
                   : itemBounds(item).contains(p);
    }
    return false;
}
} // namespace

Rect Shape::contentBounds() const {
    Rect r;
    for (auto& item : m_items)
        r = r.united(itemBounds(item));
    return r;
}

DisplayObject::Hit Shape::hitTest(Point p) {
    if (clippedByMask(p))
        return {};
    for (auto& item : m_items)
        if (itemContains(item, p))
            return {true, nullptr};
    return {};
}

} // namespace pv
