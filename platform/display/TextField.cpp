#include "platform/display/TextField.h"

#include "platform/display/Runtime.h"

namespace pv {

TextField::TextField(Runtime& rt)
    : DisplayObject(rt, Kind::Text) {}

void TextField::setText(std::string text) {
    if (m_maxChars > 0 && m_input) {
        // Count code points, not bytes.
        size_t cut = 0;
        int n = 0;
        while (cut < text.size() && n < m_maxChars) {
            unsigned char c = static_cast<unsigned char>(text[cut]);
            cut += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ++n;
        }
        if (cut < text.size())
            text.resize(cut);
    }
    if (text == m_text)
        return;
    m_text = std::move(text);
    m_measured = false;
    changed();
}

void TextField::appendText(std::string_view more) {
    setText(m_text + std::string(more));
}

void TextField::setStyle(const TextStyle& style) {
    if (style == m_style)
        return;
    m_style = style;
    m_measured = false;
    changed();
}

void TextField::setWordWrap(bool v) {
    m_wordWrap = v;
    m_measured = false;
    changed();
}

void TextField::setMultiline(bool v) {
    m_multiline = v;
    m_measured = false;
    changed();
}

void TextField::setWidth(double w) {
    double box = scaleX() != 0 ? w / std::abs(scaleX()) : w;
    if (box != m_boxWidth) {
        m_boxWidth = box;
        m_measured = false;
        changed();
    }
}

void TextField::setHeight(double h) {
    double box = scaleY() != 0 ? h / std::abs(scaleY()) : h;
    if (box != m_boxHeight) {
        m_boxHeight = box;
        changed();
    }
}

void TextField::measure() const {
    if (m_measured)
        return;
    TextLayout layout = runtime().backend().layoutText(m_text, m_style, m_boxWidth, m_wordWrap, m_multiline);
    m_lines = layout.numLines;
    m_textWidth = layout.textWidth;
    m_textHeight = layout.textHeight;
    m_measured = true;
}

int TextField::numLines() const {
    measure();
    return m_lines;
}

double TextField::textWidth() const {
    measure();
    return m_textWidth;
}

double TextField::textHeight() const {
    measure();
    return m_textHeight;
}

DisplayObject::Hit TextField::hitTest(Point p) {
    if (clippedByMask(p) || !contentBounds().contains(p))
        return {};
    if (!mouseEnabled())
        return {};
    return {true, this};
}

void TextField::insertTyped(std::string_view typed) {
    if (!m_input)
        return;
    std::string next = m_text;
    for (char c : typed) {
        if ((c == '\n' || c == '\r') && !m_multiline)
            continue;
        next += c;
    }
    setText(std::move(next));
}

void TextField::backspace() {
    if (!m_input || m_text.empty())
        return;
    std::string next = m_text;
    // Remove one whole UTF-8 sequence.
    size_t i = next.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(next[i]) & 0xC0) == 0x80)
        --i;
    next.resize(i);
    setText(std::move(next));
}

} // namespace pv
