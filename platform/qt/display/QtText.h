#pragma once

#include "platform/display/DisplayBackend.h"
#include "platform/display/TextField.h"
#include "platform/display/TextGeometry.h"

#include <QFont>
#include <QTextLayout>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pv::qt {

/// The font of a text style: its family, a pixel size of `size` units, bold. Hinting is off so
/// that a text measures the same at every device scale.
QFont fontFor(const TextStyle& style);

/// A text laid out into lines placed inside its box (in the box's units), ready to draw.
/// Line breaks count only in multiline boxes; word wrap breaks at the box width, and inside a word
/// that is wider than the box.
///
/// With `elide`, a text that does not wrap and lays out as one line wider than the box is cut to
/// fit and ends in "…" (U+2026); `metrics` are then those of the cut text. That is for drawing
/// only: a text field's own metrics are always those of its whole text.
struct ShapedText {
    QTextLayout layout;
    TextLayout metrics;
    /// The byte offset into the UTF-8 text at which each UTF-16 unit of the layout's text starts,
    /// and one more for the end.
    std::vector<std::size_t> byteAt;
    /// Where the caret can stand, worked out on first use (never for an elided text).
    mutable std::optional<TextGeometry> geometry;
};

/// The caret places of a shaped text: one stop per cursor position Qt allows (whole graphemes),
/// at the x the painter draws it.
const TextGeometry& caretGeometry(const ShapedText& shaped);

std::unique_ptr<ShapedText> shapeText(const std::string& text, const TextStyle& style, double width,
                                      bool wordWrap, bool multiline, bool elide = false);

/// Whether a text with these metrics is drawn cut with an ellipsis (see shapeText).
bool needsEllipsis(const TextLayout& whole, double width, bool wordWrap);

/// Measures text exactly as the painter draws it. Needs a QGuiApplication (the offscreen platform
/// serves tests without a window).
///
///     pv::HeadlessBackend backend(pv::qt::layoutTextWithQt);
TextLayout layoutTextWithQt(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                            bool multiline);
/// The caret places of a text laid out as layoutTextWithQt lays it out.
///
///     pv::HeadlessBackend backend(pv::qt::layoutTextWithQt, pv::qt::textGeometryWithQt);
TextGeometry textGeometryWithQt(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                                bool multiline);

/// The UTF-16 index (as Qt counts) of a byte offset into UTF-8 text, and back. An offset inside
/// a character counts as that character's start.
int utf16Index(std::string_view utf8, std::size_t byteOffset);
std::size_t byteOffsetOf(std::string_view utf8, int utf16Index);

/// Keeps shaped texts between frames, so an unchanged label is not laid out again on every paint.
class TextCache {
public:
    const ShapedText& get(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                          bool multiline, bool elide = false);
    const TextGeometry& geometry(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                                 bool multiline) {
        return caretGeometry(get(text, style, width, wordWrap, multiline));
    }
    /// What a text field is drawn with: a typed-into field's shown text whole; any other field's
    /// text cut to fit with an ellipsis where it is wider (one line) or taller (wrapped) than its box.
    const ShapedText& drawn(const TextField& field);
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    static constexpr std::size_t maxEntries = 2048;
    std::unordered_map<std::string, std::unique_ptr<ShapedText>> m_entries;
};

/// A text laid out in more lines than its box is tall enough for, as it is drawn: the lines the
/// box holds, the last of them cut to fit and ending in "…" (U+2026), joined by line separators;
/// nothing when it fits or its box holds no line at all. A line that pokes out by less than a
/// quarter of its height still counts as held. For drawing only, like shapeText's `elide`.
///
///     if (auto cut = cutToBox(whole, style, width, boxHeight)) shaped = &cache.get(*cut, ...);
std::optional<std::string> cutToBox(const ShapedText& whole, const TextStyle& style, double width,
                                    double boxHeight);

} // namespace pv::qt
