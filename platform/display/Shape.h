#pragma once

#include "platform/display/DisplayObject.h"

#include <cstdint>
#include <vector>

namespace pv {

/// A colour as 0xRRGGBB with its own opacity.
struct Color {
    uint32_t rgb = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;
};

struct Fill {
    enum class Type { None, Solid, Linear };
    Type type = Type::None;
    Color color;       // solid colour, or the gradient's start
    Color color2;      // the gradient's end
    double angle = 90; // degrees; 90 runs top to bottom
    static Fill none() { return {}; }
    static Fill solid(Color c) { return {Type::Solid, c, {}, 90}; }
    static Fill linear(Color from, Color to, double angle = 90) { return {Type::Linear, from, to, angle}; }
    bool operator==(const Fill&) const = default;
};

struct Stroke {
    double width = 0; // 0: no stroke
    Color color;
    bool operator==(const Stroke&) const = default;
};

/// One piece of vector art.
struct ShapeItem {
    enum class Type { Rect, RoundRect, Ellipse, Line, Path };
    Type type = Type::Rect;
    Rect rect;                 // Rect, RoundRect, Ellipse
    double radius = 0;         // RoundRect corner radius
    std::vector<Point> points; // Line (two points), Path
    bool closed = true;        // Path
    Fill fill;
    Stroke stroke;
    bool operator==(const ShapeItem&) const = default;
};

/// Vector art: rectangles, rounded rectangles, ellipses, lines and paths with fill and stroke.
/// Takes no pointer events of its own: a hit on it goes to its nearest interactive ancestor.
class Shape : public DisplayObject {
public:
    explicit Shape(Runtime& rt)
        : DisplayObject(rt, Kind::Shape) {}
    void add(ShapeItem item);
    void clear();
    const std::vector<ShapeItem>& items() const { return m_items; }

    Rect contentBounds() const override;
    Hit hitTest(Point p) override;

private:
    std::vector<ShapeItem> m_items;
};

} // namespace pv
