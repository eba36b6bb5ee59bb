#pragma once

#include "platform/display/DisplayObject.h"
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

/// A text box. Unlike other objects, writing width or height sizes the box and leaves the text's
/// scale alone; the number of lines comes from the backend's text metrics.
class TextField : public DisplayObject {
public:
    explicit TextField(Runtime& rt);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    void appendText(std::string_view more);
    const TextStyle& style() const { return m_style; }
    void setStyle(const TextStyle& style);

    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool v);
    bool multiline() const { return m_multiline; }
    void setMultiline(bool v);
    bool selectable() const { return m_selectable; }
    void setSelectable(bool v) { m_selectable = v; }
    /// An input field takes typed text while it has the focus.
    bool isInput() const { return m_input; }
    void setInput(bool v) { m_input = v; }
    int maxChars() const { return m_maxChars; }
    void setMaxChars(int n) { m_maxChars = n; }

    double width() const override { return m_boxWidth * std::abs(scaleX()); }
    double height() const override { return m_boxHeight * std::abs(scaleY()); }
    void setWidth(double w) override;
    void setHeight(double h) override;
    double boxWidth() const { return m_boxWidth; }
    double boxHeight() const { return m_boxHeight; }

    int numLines() const;
    double textWidth() const;
    double textHeight() const;

    Rect contentBounds() const override { return {0, 0, m_boxWidth, m_boxHeight}; }
    Hit hitTest(Point p) override;

    /// Typed text from the platform's input method, for the focused input field.
    void insertTyped(std::string_view typed);
    void backspace();

private:
    void measure() const;

    std::string m_text;
    TextStyle m_style;
    bool m_wordWrap = false, m_multiline = false, m_selectable = false, m_input = false;
    int m_maxChars = 0;
    double m_boxWidth = 100, m_boxHeight = 30;
    mutable bool m_measured = false;
    mutable int m_lines = 1;
    mutable double m_textWidth = 0, m_textHeight = 0;
};

} // namespace pv
