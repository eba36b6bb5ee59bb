/*
 * Lays out text with one advance for all characters, and finds caret places in any laid-out text.
 * The layout function splits the text into paragraphs, wraps each into lines and gives every line
 * its stops; the caret functions only read them. Searches by offset need stops that rise within a
 * line and from line to line. Without a first line or a first stop they return 0, an empty stop or
 * the given offset.
 */
#include "platform/display/TextGeometry.h"

#include "platform/text/Utf16.h"

#include <algorithm>
#include <cmath>

namespace pv {

namespace caret {

namespace {

bool emptyGeometry(const TextGeometry& g) {
    return g.lines.empty() || g.lines.front().stops.empty();
}

// Index of the last stop on `line` at or before `offset` (0 when all lie after it).
std::size_t stopIndex(const TextLine& line, std::size_t offset) {
    auto it = std::upper_bound(line.stops.begin(), line.stops.end(), offset,
                               [](std::size_t o, const CaretStop& s) { return o < s.offset; });
    return it == line.stops.begin() ? 0 : static_cast<std::size_t>(it - line.stops.begin()) - 1;
}

} // namespace

std::size_t lineOf(const TextGeometry& g, std::size_t offset) {
    if (emptyGeometry(g))
        return 0;
    auto it = std::upper_bound(g.lines.begin(), g.lines.end(), offset, [](std::size_t o, const TextLine& l) {
        return l.stops.empty() || o < l.stops.front().offset;
    });
    return it == g.lines.begin() ? 0 : static_cast<std::size_t>(it - g.lines.begin()) - 1;
}

// An offset inside a multi-byte character falls back to that character's start: with stops at 0
// and 2, offset 1 gives the stop at 0.
CaretStop stopOf(const TextGeometry& g, std::size_t offset) {
    if (emptyGeometry(g))
        return {};
    const TextLine& line = g.lines[lineOf(g, offset)];
    return line.stops[stopIndex(line, offset)];
}

std::size_t offsetOnLine(const TextGeometry& g, std::size_t line, double x) {
    if (emptyGeometry(g))
        return 0;
    const TextLine& l = g.lines[std::min(line, g.lines.size() - 1)];
    const CaretStop* best = &l.stops.front();
    // The strict comparison keeps the earlier stop on a tie: between stops at x 0 and 10, x 5
    // picks the first.
    for (const CaretStop& s : l.stops)
        if (std::abs(s.x - x) < std::abs(best->x - x))
            best = &s;
    return best->offset;
}

std::size_t offsetAt(const TextGeometry& g, Point p) {
    if (emptyGeometry(g))
        return 0;
    std::size_t line = 0;
    // Only the next line's top is compared, so the leading below a line still counts as that line.
    while (line + 1 < g.lines.size() && p.y >= g.lines[line + 1].top)
        ++line;
    return offsetOnLine(g, line, p.x);
}

std::size_t next(const TextGeometry& g, std::size_t offset) {
    if (emptyGeometry(g))
        return offset;
    for (std::size_t l = lineOf(g, offset); l < g.lines.size(); ++l)
        for (const CaretStop& s : g.lines[l].stops)
            if (s.offset > offset)
                return s.offset;
    return offset;
}

std::size_t previous(const TextGeometry& g, std::size_t offset) {
    if (emptyGeometry(g))
        return offset;
    for (std::size_t l = lineOf(g, offset) + 1; l-- > 0;) {
        const auto& stops = g.lines[l].stops;
        for (auto it = stops.rbegin(); it != stops.rend(); ++it)
            if (it->offset < offset)
                return it->offset;
    }
    return offset;
}

std::size_t lineStart(const TextGeometry& g, std::size_t line) {
    if (emptyGeometry(g))
        return 0;
    return g.lines[std::min(line, g.lines.size() - 1)].stops.front().offset;
}

// On a wrapped line this is the stop before its last character, as the place after it belongs to
// the next line.
std::size_t lineEnd(const TextGeometry& g, std::size_t line) {
    if (emptyGeometry(g))
        return 0;
    return g.lines[std::min(line, g.lines.size() - 1)].stops.back().offset;
}

} // namespace caret

namespace {

bool isBlank(char32_t c) {
    return c == ' ' || c == '\t';
}

} // namespace

TextGeometry fixedAdvanceGeometry(std::string_view text, TextAlign align, double width, bool wordWrap,
                                  bool multiline, double advance, double lineHeight, double leading) {
    // Code points with the byte offset where each starts; one more entry for the end.
    std::vector<char32_t> cps;
    std::vector<std::size_t> at;
    for (std::size_t pos = 0; pos < text.size();) {
        at.push_back(pos);
        cps.push_back(text::decodeUtf8At(text, pos));
    }
    at.push_back(text.size());
    const std::size_t n = cps.size();

    TextGeometry g;
    auto emit = [&](std::size_t from, std::size_t to, bool lastOfParagraph) {
        // Trailing blanks do not shift the alignment but keep their stops: with advance 10 and
        // width 100, centred "abcd " starts at 30 and has endX 80.
        std::size_t shown = to;
        while (shown > from && isBlank(cps[shown - 1]))
            --shown;
        const double natural = double(shown - from) * advance;
        double x0 = 0;
        if (width > 0 && align == TextAlign::Center)
            x0 = (width - natural) / 2;
        else if (width > 0 && align == TextAlign::Right)
            x0 = width - natural;
        TextLine line;
        line.top = double(g.lines.size()) * (lineHeight + leading);
        line.height = lineHeight;
        line.baseline = line.top + lineHeight * 0.8;
        line.endX = x0 + double(to - from) * advance;
        // A paragraph's last line also gets a stop at its end, and an empty line keeps its single
        // stop; a wrapped line leaves that place to the next one.
        const std::size_t last = lastOfParagraph || to == from ? to : to - 1;
        for (std::size_t k = from; k <= last; ++k)
            line.stops.push_back({at[k], x0 + double(k - from) * advance});
        g.lines.push_back(std::move(line));
    };
    const bool wraps = wordWrap && width > 0;
    // The small addition keeps rounding from costing a character when the box is a whole number of
    // advances wide; the minimum of 1 makes a forced break always move on.
    const std::size_t perLine = std::max<std::size_t>(1, std::size_t(std::floor(width / advance + 1e-9)));
    auto wrap = [&](std::size_t from, std::size_t to) {
        std::size_t lineStart = from, pos = from;
        while (wraps && pos < to) {
            std::size_t wordEnd = pos;
            while (wordEnd < to && !isBlank(cps[wordEnd]))
                ++wordEnd;
            std::size_t blanksEnd = wordEnd;
            while (blanksEnd < to && isBlank(cps[blanksEnd]))
                ++blanksEnd;
            // Blanks after the word are not counted, so they may hang past the box. With perLine
            // 5, "ab cdef" becomes "ab " and "cdef"; with perLine 3, "abcdefgh" becomes "abc",
            // "def" and "gh".
            if (wordEnd - lineStart > perLine) {
                if (pos > lineStart) { // the word starts the next line
                    emit(lineStart, pos, false);
                    lineStart = pos;
                } else { // a word wider than the box breaks inside
                    emit(lineStart, lineStart + perLine, false);
                    lineStart = pos = lineStart + perLine;
                }
                continue;
            }
            pos = blanksEnd;
        }
        emit(lineStart, to, true);
    };
    std::size_t paragraph = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!multiline || (cps[i] != '\n' && cps[i] != '\r'))
            continue;
        wrap(paragraph, i);
        // A CR LF pair is one break, so no stop falls between the two.
        if (cps[i] == '\r' && i + 1 < n && cps[i + 1] == '\n')
            ++i;
        paragraph = i + 1;
    }
    // Runs even when nothing is left, so empty text, or text ending in a break, still gets a last
    // line.
    wrap(paragraph, n);
    return g;
}

} // namespace pv
