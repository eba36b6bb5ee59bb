#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/display/Shape.h"
#include "platform/display/TextGeometry.h"
#include "platform/display/TextStyle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

class Timer;

/// A text box. Unlike other objects, writing width or height sizes the box and leaves the text's
/// scale alone; the number of lines comes from the backend's text metrics.
///
/// An input field is edited at a caret that blinks while it has the focus: taps and drags place
/// the caret and select, the editing keys move it, typed and committed text goes in at it, and
/// the box scrolls to keep it in view (sideways on one line, by whole lines when it wraps). Enter
/// never breaks a line: it stays a key for the app. Offsets are byte offsets into the UTF-8 text.
///
///     field->setInput(true);
///     rt.stage().setFocus(field); // the caret blinks, a phone shows its keyboard
///     rt.typeText("9mm");
class TextField : public DisplayObject {
public:
    explicit TextField(Runtime& rt);
    ~TextField() override;

    const std::string& text() const { return m_text; }
    /// Replaces the text; the caret goes to its end and a composition is dropped.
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
    /// The most characters an input field holds; 0 is no cap.
    int maxChars() const { return m_maxChars; }
    void setMaxChars(int n) { m_maxChars = n; }

    double width() const override { return m_boxWidth * std::abs(scaleX()); }
    double height() const override { return m_boxHeight * std::abs(scaleY()); }
    void setWidth(double w) override;
    void setHeight(double h) override;
    double boxWidth() const { return m_boxWidth; }
    double boxHeight() const { return m_boxHeight; }

    /// Metrics of the text as shown (with a composition, if any).
    int numLines() const;
    double textWidth() const;
    double textHeight() const;

    Rect contentBounds() const override { return {0, 0, m_boxWidth, m_boxHeight}; }
    Hit hitTest(Point p) override;

    // Caret and selection. The selection runs from the anchor to the caret; both are at
    // character boundaries.
    std::size_t caret() const { return m_caret; }
    std::size_t anchor() const { return m_anchor; }
    std::size_t selectionStart() const { return std::min(m_caret, m_anchor); }
    std::size_t selectionEnd() const { return std::max(m_caret, m_anchor); }
    bool hasSelection() const { return m_caret != m_anchor; }
    std::string selectedText() const;
    void setSelection(std::size_t anchor, std::size_t caret);
    void setCaret(std::size_t offset) { setSelection(offset, offset); }
    void selectAll() { setSelection(0, m_text.size()); }

    // Editing, as the user edits; nothing happens unless this is an input field.
    /// Puts `typed` in place of the selection, or at the caret. Line breaks are left out (Enter is
    /// a key, not text); with a cap, only what fits goes in.
    void insertTyped(std::string_view typed);
    /// Deletes the selection, or the character before the caret.
    void backspace();
    /// Deletes the selection, or the character after the caret.
    void deleteForward();
    void copy() const;
    void cut();
    /// Puts the clipboard's text in, each line break as one blank.
    void paste();
    /// Arrows, Home and End (with Shift they select; Control+Home and +End go to the ends),
    /// Backspace, Delete, and with Control: A, C, X and V. Returns whether the key was one of them.
    bool editKey(int keyCode, unsigned modifiers);
    /// The pointer pressed at `local` (the box's coordinates): the caret goes to the character
    /// boundary nearest to it. A drag then selects from there to where the pointer is.
    void pressAt(Point local);
    void dragTo(Point local);

    // The input method's composition: text not yet committed, shown underlined at the caret.
    const std::string& composing() const { return m_composing; }
    /// Shows `text` as the composition (replacing the selection once it starts); `cursor` is the
    /// caret's offset inside it (its end when absent).
    void setComposing(std::string text, std::optional<std::size_t> cursor = std::nullopt);
    /// Takes the composed text into the text where it stands, and tells the input method so.
    void finishComposing();
    /// The text as drawn: the composition put in at the caret.
    std::string shownText() const;
    /// Where a text offset lies in the shown text.
    std::size_t shownOffset(std::size_t offset) const;
    /// The caret's offset in the shown text.
    std::size_t shownCaret() const { return m_caret + (m_composing.empty() ? 0 : m_composingCursor); }

    /// Layout of the shown text in the box, before scrolling.
    const TextGeometry& geometry() const;
    /// How far the shown text is scrolled, in box units: sideways and down.
    double scrollX() const;
    double scrollY() const;
    /// The caret as drawn, in the box's coordinates after scrolling.
    Rect caretRect() const { return caretRectAt(shownCaret()); }
    /// Where the caret would be drawn at an offset of the shown text.
    Rect caretRectAt(std::size_t shownOffset) const;
    /// The height of the box that shows whole lines only, from its top: a line cut at the bottom
    /// is not drawn.
    double shownHeight() const;

    bool focused() const { return m_focused; }
    /// Whether the caret is drawn now: focused, no selection, and in the shown half of its blink.
    bool caretShown() const { return m_focused && m_caretOn && !hasSelection(); }
    /// Whether the blink timer runs (only while focused).
    bool blinking() const;
    static constexpr uint32_t blinkMs = 530;
    static constexpr double caretWidth = 2.5;

    Color caretColor() const { return m_caretColor.value_or(m_style.color); }
    void setCaretColor(Color c);
    /// The fill behind selected text.
    Color selectionColor() const {
        return m_selectionColor.value_or(Color{m_style.color.rgb, m_style.color.alpha * 0.25});
    }
    void setSelectionColor(Color c);

private:
    friend class Stage;
    void focusIn();
    void focusOut();

    void measure() const;
    void textChanged();
    void caretMoved();
    void restartBlink();
    void replaceSelection(std::string_view with);
    void moveCaret(std::size_t to, bool extend);
    std::string capped(std::string_view text) const;
    void updateScroll() const;

    std::string m_text;
    TextStyle m_style;
    bool m_wordWrap = false, m_multiline = false, m_selectable = false, m_input = false;
    int m_maxChars = 0;
    double m_boxWidth = 100, m_boxHeight = 30;
    mutable bool m_measured = false;
    mutable int m_lines = 1;
    mutable double m_textWidth = 0, m_textHeight = 0;

    std::size_t m_caret = 0, m_anchor = 0;
    std::string m_composing;
    std::size_t m_composingCursor = 0;
    double m_goalX = -1; // x kept while the caret moves up and down
    bool m_focused = false, m_caretOn = false;
    std::unique_ptr<Timer> m_blink;
    mutable std::optional<TextGeometry> m_geometry;
    mutable bool m_scrollStale = true;
    mutable double m_scrollX = 0, m_scrollY = 0;
    std::optional<Color> m_caretColor, m_selectionColor;
};

} // namespace pv
