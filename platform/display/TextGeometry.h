#pragma once

#include "platform/display/Geometry.h"
#include "platform/display/TextStyle.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace pv {

/// A place where the caret can stand: a byte offset into the UTF-8 text, at a character boundary,
/// and its x in the text box.
struct CaretStop {
    std::size_t offset = 0;
    double x = 0;
    bool operator==(const CaretStop&) const = default;
};

/// One laid-out line, in the box's units. Its stops run left to right. A line that wraps or ends in
/// a line break has no stop after its last character (that place is the next line's first stop),
/// so every stop belongs to exactly one line.
struct TextLine {
    double top = 0, height = 0, baseline = 0;
    double endX = 0; // right of the line's last character, trailing blanks included
    std::vector<CaretStop> stops;
};

/// Where the caret can stand in a laid-out text, as the backend draws it: at least one line, each
/// with at least one stop, offsets rising from line to line.
struct TextGeometry {
    std::vector<TextLine> lines;
};

/// The caret rules on a laid-out text, free functions of its geometry.
///
///     std::size_t at = caret::offsetAt(field.geometry(), {x, y});
///     std::size_t after = caret::next(field.geometry(), at);
namespace caret {

/// The line that holds the stop at or before `offset`.
std::size_t lineOf(const TextGeometry& g, std::size_t offset);
/// The stop at `offset`, or the last one before it.
CaretStop stopOf(const TextGeometry& g, std::size_t offset);
/// The stop nearest to a point of the box: the line under it (the first above, the last below),
/// then the stop nearest along the line.
std::size_t offsetAt(const TextGeometry& g, Point p);
/// The stop on `line` nearest to `x`.
std::size_t offsetOnLine(const TextGeometry& g, std::size_t line, double x);
/// The next stop after `offset`, or `offset` at the end.
std::size_t next(const TextGeometry& g, std::size_t offset);
/// The stop before `offset`, or `offset` at the start.
std::size_t previous(const TextGeometry& g, std::size_t offset);
std::size_t lineStart(const TextGeometry& g, std::size_t line);
std::size_t lineEnd(const TextGeometry& g, std::size_t line);

} // namespace caret

/// A layout with one advance per character and one height per line, wrapping at blanks (and
/// inside a word wider than the box): what a backend without fonts measures.
TextGeometry fixedAdvanceGeometry(std::string_view text, TextAlign align, double width, bool wordWrap,
                                  bool multiline, double advance, double lineHeight, double leading);

} // namespace pv
