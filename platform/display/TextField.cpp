/*
 * Edits UTF-8 text at a caret, has the backend lay it out and scrolls the box to follow the caret.
 * A text change goes through textChanged, which drops the cached layout and marks the scroll
 * stale; both are worked out again when next read. An open composition stays outside m_text and is
 * spliced in only for display, so the editing keys and pressAt commit it before they use layout
 * offsets as text offsets. Stage switches the focused state, on which the blink timer and the
 * notices to the backend depend.
 */
#include "platform/display/TextField.h"

#include "platform/display/Runtime.h"
#include "platform/events/Event.h"
#include "platform/time/Juggler.h"

#include <algorithm>

namespace pv {

namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx, so counting or cutting at
// the other bytes respects code points.
bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Code points in UTF-8 text.
std::size_t countChars(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return !continuationByte(c); }));
}

// The first `n` code points of `s`.
std::string_view firstChars(std::string_view s, std::size_t n) {
    std::size_t cut = 0;
    // Stops at the first byte of character n + 1, so a multi-byte character is kept whole: "aéb"
    // with n = 2 is cut at byte 3, after both bytes of "é".
    for (std::size_t seen = 0; cut < s.size(); ++cut) {
        if (!continuationByte(s[cut]) && seen++ == n)
            break;
    }
    return s.substr(0, cut);
}

std::string withoutLineBreaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\n' && c != '\r')
            out += c;
    return out;
}

// A pasted text keeps its words apart: each line break ("\r\n", "\r" or "\n") becomes one blank.
std::string lineBreaksAsBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The '\r' of a pair is dropped and its '\n' then gives the one blank, so "a\r\nb" becomes
        // "a b".
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            continue;
        out += s[i] == '\n' || s[i] == '\r' ? ' ' : s[i];
    }
    return out;
}

} // namespace

TextField::TextField(Runtime& rt)
    : DisplayObject(rt, Kind::Text) {}

TextField::~TextField() {
    // Stage::setFocus gave the backend a pointer to this field, which has to be withdrawn before
    // the object is gone.
    if (m_focused)
        runtime().backend().textInputFocus(nullptr);
}

void TextField::setText(std::string text) {
    // The cap applies to input fields only, and cutting through firstChars never splits a
    // character.
    if (m_maxChars > 0 && m_input)
        text.resize(firstChars(text, static_cast<std::size_t>(m_maxChars)).size());
    // Setting the same text still has work to do while a composition is open, because the
    // composition must leave the display.
    const bool wasComposing = !m_composing.empty();
    if (text == m_text && !wasComposing)
        return;
    m_text = std::move(text);
    m_composing.clear();
    m_caret = m_anchor = m_text.size();
    m_goalX = -1;
    if (!m_focused)
        m_scrollX = m_scrollY = 0; // a field without the focus shows its text from the start
    textChanged();
    if (wasComposing && m_focused)
        runtime().backend().textInputReset();
}

void TextField::appendText(std::string_view more) {
    setText(m_text + std::string(more));
}

void TextField::setStyle(const TextStyle& style) {
    if (style == m_style)
        return;
    m_style = style;
    textChanged();
}

void TextField::setWordWrap(bool v) {
    m_wordWrap = v;
    textChanged();
}

void TextField::setMultiline(bool v) {
    m_multiline = v;
    textChanged();
}

void TextField::setWidth(double w) {
    // The box is stored unscaled, as width() multiplies by the scale: writing 200 at scale 2
    // stores 100. At scale 0 the value is stored as given to avoid dividing by zero.
    double box = scaleX() != 0 ? w / std::abs(scaleX()) : w;
    if (box != m_boxWidth) {
        m_boxWidth = box;
        textChanged();
    }
}

void TextField::setHeight(double h) {
    double box = scaleY() != 0 ? h / std::abs(scaleY()) : h;
    if (box != m_boxHeight) {
        m_boxHeight = box;
        // The layout depends on the box's width but not its height, so the cached metrics and
        // geometry stay valid and only the scroll is redone.
        m_scrollStale = true;
        changed();
    }
}

void TextField::setCaretColor(Color c) {
    m_caretColor = c;
    changed();
}

void TextField::setSelectionColor(Color c) {
    m_selectionColor = c;
    changed();
}

// Fills the metrics cache on the first read after textChanged cleared it; the getters call this
// before they return a value.
void TextField::measure() const {
    if (m_measured)
        return;
    TextLayout layout =
        runtime().backend().layoutText(shownText(), m_style, m_boxWidth, m_wordWrap, m_multiline);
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

// Changes

void TextField::textChanged() {
    // Both caches are dropped before the backend is told, so reading the geometry in response
    // gives the new layout.
    m_measured = false;
    m_geometry.reset();
    m_scrollStale = true;
    changed();
    if (m_focused) {
        restartBlink();
        runtime().backend().textInputChanged();
    }
}

// The text is the same, so the cached layout is kept; only the scroll has to follow the caret.
void TextField::caretMoved() {
    m_scrollStale = true;
    changed();
    if (m_focused) {
        restartBlink();
        runtime().backend().textInputChanged();
    }
}

void TextField::restartBlink() {
    // The caret shows at once after every change and move, as on every platform.
    m_caretOn = true;
    // Restarting the timer gives the caret a full interval on show, instead of what was left of
    // the running one.
    if (m_blink) {
        m_blink->stop();
        m_blink->start();
    }
}

bool TextField::blinking() const {
    return m_blink && m_blink->running();
}

void TextField::focusIn() {
    if (!m_input || m_focused)
        return;
    m_focused = true;
    m_blink = std::make_unique<Timer>(runtime().juggler(), blinkMs);
    m_blink->onTick([this] {
        m_caretOn = !m_caretOn;
        changed();
    });
    restartBlink();
    m_scrollStale = true;
    changed();
}

void TextField::focusOut() {
    if (!m_focused)
        return;
    // Has to come while m_focused is still true, since finishComposing resets the input method
    // only for a focused field.
    finishComposing();
    m_focused = false;
    m_caretOn = false;
    m_blink.reset();
    m_scrollX = m_scrollY = 0;
    m_scrollStale = true;
    changed();
}

// Caret and selection

std::string TextField::selectedText() const {
    return m_text.substr(selectionStart(), selectionEnd() - selectionStart());
}

void TextField::setSelection(std::size_t anchor, std::size_t caret) {
    // Committing lengthens m_text and moves the caret, so the offsets below are read against the
    // committed text. Callers that derive offsets from the layout commit beforehand to get
    // matching ones.
    finishComposing();
    // Clamps an offset to the text and moves one inside a character back to its first byte: offset
    // 1 in "é" becomes 0.
    auto snap = [this](std::size_t o) {
        o = std::min(o, m_text.size());
        while (o > 0 && o < m_text.size() && continuationByte(m_text[o]))
            --o;
        return o;
    };
    anchor = snap(anchor);
    caret = snap(caret);
    // Any other placement of the caret ends a run of Up and Down moves, so their remembered x is
    // forgotten even if the caret stays put.
    m_goalX = -1;
    if (anchor == m_anchor && caret == m_caret)
        return;
    m_anchor = anchor;
    m_caret = caret;
    caretMoved();
}

void TextField::moveCaret(std::size_t to, bool extend) {
    setSelection(extend ? m_anchor : to, to);
}

// Editing

std::string TextField::capped(std::string_view text) const {
    if (m_maxChars <= 0)
        return std::string(text);
    // Selected text is about to be replaced and does not count: with a cap of 5 and 4 characters,
    // 2 of them selected, 3 more fit. A text already over the cap leaves room for 0, which the
    // comparison below ensures without unsigned wraparound.
    const std::size_t kept = countChars(m_text) - countChars(selectedText());
    const std::size_t cap = static_cast<std::size_t>(m_maxChars);
    return std::string(firstChars(text, cap > kept ? cap - kept : 0));
}

void TextField::replaceSelection(std::string_view with) {
    finishComposing();
    const std::string put = capped(with);
    const std::size_t from = selectionStart(), to = selectionEnd();
    if (put.empty() && from == to)
        return;
    m_text.replace(from, to - from, put);
    m_caret = m_anchor = from + put.size();
    m_goalX = -1;
    textChanged();
}

void TextField::insertTyped(std::string_view typed) {
    if (!m_input)
        return;
    replaceSelection(withoutLineBreaks(typed));
}

void TextField::backspace() {
    if (!m_input)
        return;
    finishComposing();
    // Selects the character before the caret and lets replaceSelection remove it, so both cases
    // share one edit. At offset 0 nothing is selected and the call changes nothing.
    if (!hasSelection() && m_caret > 0)
        setSelection(m_caret, caret::previous(geometry(), m_caret));
    replaceSelection("");
}

void TextField::deleteForward() {
    if (!m_input)
        return;
    finishComposing();
    if (!hasSelection() && m_caret < m_text.size())
        setSelection(m_caret, caret::next(geometry(), m_caret));
    replaceSelection("");
}

void TextField::copy() const {
    if (hasSelection())
        runtime().backend().setClipboardText(selectedText());
}

void TextField::cut() {
    if (!m_input || !hasSelection())
        return;
    copy();
    replaceSelection("");
}

void TextField::paste() {
    if (!m_input)
        return;
    replaceSelection(lineBreaksAsBlanks(runtime().backend().clipboardText()));
}

bool TextField::editKey(int keyCode, unsigned modifiers) {
    if (!m_input)
        return false;
    const bool shift = (modifiers & KeyMod::Shift) != 0;
    const bool control = (modifiers & KeyMod::Control) != 0;
    auto lineNow = [this] { return caret::lineOf(geometry(), m_caret); };
    switch (keyCode) {
    case KeyCode::Left:
        finishComposing();
        // Without Shift an arrow key collapses a selection to its edge on that side instead of
        // stepping one character further.
        if (hasSelection() && !shift)
            moveCaret(selectionStart(), false);
        else
            moveCaret(caret::previous(geometry(), m_caret), shift);
        return true;
    case KeyCode::Right:
        finishComposing();
        if (hasSelection() && !shift)
            moveCaret(selectionEnd(), false);
        else
            moveCaret(caret::next(geometry(), m_caret), shift);
        return true;
    case KeyCode::Up:
    case KeyCode::Down: {
        finishComposing();
        const TextGeometry& g = geometry();
        const std::size_t line = lineNow();
        // The x of the first vertical move is kept for the following ones, so passing through a
        // short line does not lose the column.
        const double x = m_goalX >= 0 ? m_goalX : caret::stopOf(g, m_caret).x;
        std::size_t to = 0;
        // Up on the first line goes to the start of the text, and Down on the last line to its
        // end.
        if (keyCode == KeyCode::Up)
            to = line == 0 ? 0 : caret::offsetOnLine(g, line - 1, x);
        else
            to = line + 1 >= g.lines.size() ? m_text.size() : caret::offsetOnLine(g, line + 1, x);
        moveCaret(to, shift);
        // Stored after moveCaret, because setSelection has just reset it to -1.
        m_goalX = x;
        return true;
    }
    case KeyCode::Home:
        finishComposing();
        moveCaret(control ? 0 : caret::lineStart(geometry(), lineNow()), shift);
        return true;
    case KeyCode::End:
        finishComposing();
        moveCaret(control ? m_text.size() : caret::lineEnd(geometry(), lineNow()), shift);
        return true;
    case KeyCode::Backspace:
        backspace();
        return true;
    case KeyCode::Delete:
        deleteForward();
        return true;
    default:
        break;
    }
    // From here on only Control shortcuts count; a plain letter returns false and is left to the
    // caller.
    if (!control)
        return false;
    switch (keyCode) {
    case KeyCode::A:
        selectAll();
        return true;
    case KeyCode::C:
        copy();
        return true;
    case KeyCode::X:
        cut();
        return true;
    case KeyCode::V:
        paste();
        return true;
    default:
        return false;
    }
}

void TextField::pressAt(Point local) {
    if (!m_input)
        return;
    finishComposing();
    // The layout is unscrolled, so the scroll is added to the pointer's position: x 12 in a box
    // scrolled by 30 is x 42 in the layout.
    const std::size_t at = caret::offsetAt(geometry(), {local.x + scrollX(), local.y + scrollY()});
    setSelection(at, at);
}

void TextField::dragTo(Point local) {
    if (!m_input)
        return;
    const std::size_t at = caret::offsetAt(geometry(), {local.x + scrollX(), local.y + scrollY()});
    setSelection(m_anchor, at);
}

// Composition

void TextField::setComposing(std::string text, std::optional<std::size_t> cursor) {
    if (!m_input)
        return;
    text = withoutLineBreaks(text);
    // A repeated report that would change neither text nor cursor is ignored, so it does not
    // restart the blink or notify the backend.
    if (text == m_composing && (!cursor || *cursor == m_composingCursor))
        return;
    if (!text.empty() && m_composing.empty() && hasSelection()) {
        // Composing over a selection replaces it, as typing does.
        m_text.erase(selectionStart(), selectionEnd() - selectionStart());
        m_caret = m_anchor = selectionStart();
    }
    // An empty text removes the composition without committing anything. While one is open the
    // selection is empty, so m_caret alone marks where it stands.
    m_composing = std::move(text);
    std::size_t at = std::min(cursor.value_or(m_composing.size()), m_composing.size());
    while (at > 0 && at < m_composing.size() && continuationByte(m_composing[at]))
        --at;
    m_composingCursor = at;
    textChanged();
}

void TextField::finishComposing() {
    if (m_composing.empty())
        return;
    // The composition is emptied before anything else, so textChanged sees a field without one and
    // a nested call returns at once. What exceeds the cap is dropped here, not while composing.
    const std::string composed = capped(std::exchange(m_composing, std::string()));
    m_text.insert(m_caret, composed);
    m_caret = m_anchor = m_caret + composed.size();
    textChanged();
    if (m_focused)
        runtime().backend().textInputReset();
}

std::string TextField::shownText() const {
    if (m_composing.empty())
        return m_text;
    std::string shown;
    shown.reserve(m_text.size() + m_composing.size());
    // With "abcd", the caret at 2 and "xy" composed, this gives "abxycd".
    shown.append(m_text, 0, m_caret).append(m_composing).append(m_text, m_caret);
    return shown;
}

// Offsets after the caret shift by the composition's length: in that example 2 stays 2 and 3
// becomes 5.
std::size_t TextField::shownOffset(std::size_t offset) const {
    return offset <= m_caret ? offset : offset + m_composing.size();
}

// Layout and scrolling

const TextGeometry& TextField::geometry() const {
    if (!m_geometry) {
        m_geometry =
            runtime().backend().textGeometry(shownText(), m_style, m_boxWidth, m_wordWrap, m_multiline);
        // Guarantees at least one line and one stop per line, even for empty text, as the
        // scrolling code takes front() and back() unchecked.
        if (m_geometry->lines.empty())
            m_geometry->lines.emplace_back();
        for (TextLine& line : m_geometry->lines)
            if (line.stops.empty())
                line.stops.push_back({0, 0});
    }
    return *m_geometry;
}

void TextField::updateScroll() const {
    // Starts from the previous scroll and moves it only as far as the caret needs, then clamps it
    // to the text.
    if (!m_scrollStale)
        return;
    m_scrollStale = false;
    const TextGeometry& g = geometry();

    double left = 0, right = 0;
    for (const TextLine& line : g.lines) {
        left = std::min(left, line.stops.front().x);
        right = std::max({right, line.endX, line.stops.back().x});
    }
    // Whole lines: the lowest scroll shows the last line at the bottom with whole lines above it.
    const double bottom = g.lines.back().top + g.lines.back().height;
    double lowest = 0;
    for (const TextLine& line : g.lines) {
        if (bottom - line.top <= m_boxHeight + 0.01) {
            lowest = line.top;
            break;
        }
        lowest = line.top;
    }
    if (bottom <= m_boxHeight + 0.01)
        lowest = 0;

    if (m_focused) {
        const std::size_t at = shownCaret();
        const CaretStop stop = caret::stopOf(g, at);
        if (stop.x < m_scrollX)
            m_scrollX = stop.x;
        else if (stop.x + caretWidth > m_scrollX + m_boxWidth)
            m_scrollX = stop.x + caretWidth - m_boxWidth;
        const std::size_t lineIndex = caret::lineOf(g, at);
        const TextLine& line = g.lines[lineIndex];
        if (line.top < m_scrollY) {
            m_scrollY = line.top;
        } else if (line.top + line.height > m_scrollY + m_boxHeight + 0.01) {
            std::size_t first = lineIndex;
            while (first > 0 && line.top + line.height - g.lines[first - 1].top <= m_boxHeight + 0.01)
                --first;
            m_scrollY = g.lines[first].top;
        }
    }
    // A wrapping field never scrolls sideways: a blank that hangs past its edge is not text to see.
    m_scrollX = m_wordWrap ? 0 : std::clamp(m_scrollX, left, std::max(left, right + caretWidth - m_boxWidth));
    // Runs without the focus too, so a shorter text or a taller box pulls the scroll back.
    m_scrollY = std::clamp(m_scrollY, 0.0, std::max(0.0, lowest));
}

double TextField::scrollX() const {
    updateScroll();
    return m_scrollX;
}

double TextField::scrollY() const {
    updateScroll();
    return m_scrollY;
}

Rect TextField::caretRectAt(std::size_t at) const {
    const TextGeometry& g = geometry();
    const TextLine& line = g.lines[caret::lineOf(g, at)];
    // The caret is centred on its stop, then kept inside the box: at stop 0, unscrolled, x would
    // be -1.25 and becomes 0.
    const double x = caret::stopOf(g, at).x - scrollX() - caretWidth / 2;
    return {std::clamp(x, 0.0, std::max(0.0, m_boxWidth - caretWidth)), line.top - scrollY(), caretWidth,
            line.height};
}

double TextField::shownHeight() const {
    const TextGeometry& g = geometry();
    const double top = scrollY();
    double shown = 0;
    for (const TextLine& line : g.lines) {
        const double bottom = line.top + line.height - top;
        if (line.top + 0.01 < top)
            continue;
        if (bottom > m_boxHeight + 0.01)
            return shown > 0 ? shown : m_boxHeight;
        shown = bottom;
    }
    return m_boxHeight;
}

} // namespace pv
