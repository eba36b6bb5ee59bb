/*
 * A plain value of how a text looks and sits in its box; equality compares every field, leading
 * included.
 */
#pragma once

#include "platform/display/Shape.h"

#include <string>

namespace pv {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    std::string font = "DejaVu Sans";
    double size = 24;
    bool bold = false;
    Color color;
    TextAlign align = TextAlign::Left;
    double leading = 0; // extra space between lines
    bool operator==(const TextStyle&) const = default;
};

} // namespace pv
