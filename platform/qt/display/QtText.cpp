#include "platform/qt/display/QtText.h"

#include "platform/text/Utf16.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pv::qt {

namespace {

// Wide enough that a line without wrapping never breaks.
constexpr double unwrappedLineWidth = 1.0e6;

// The text as Qt lays it out, with the byte offset of each UTF-16 unit. QTextLayout breaks lines
// only at the Unicode line separator; a single-line box shows a break as a blank. "\r\n" is one
// break.
struct DisplayString {
    QString text;
    std::vector<std::size_t> byteAt;
};

DisplayString displayString(const std::string& text, bool multiline) {
    DisplayString d;
    d.text.reserve(static_cast<qsizetype>(text.size()));
    d.byteAt.reserve(text.size() + 1);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = pv::text::decodeUtf8At(text, pos);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && pos < text.size() && text[pos] == '\n')
                ++pos;
            d.text += multiline ? QChar(QChar::LineSeparator) : QChar(' ');
            d.byteAt.push_back(start);
        } else if (QChar::requiresSurrogates(c)) {
            d.text += QChar(QChar::highSurrogate(c));
            d.text += QChar(QChar::lowSurrogate(c));
            d.byteAt.push_back(start);
            d.byteAt.push_back(start);
        } else {
            d.text += QChar(static_cast<char16_t>(c));
            d.byteAt.push_back(start);
        }
    }
    d.byteAt.push_back(text.size());
    return d;
}

void appendBytes(std::string& key, const void* data, std::size_t n) {
    key.append(static_cast<const char*>(data), n);
}

} // namespace

QFont fontFor(const TextStyle& style) {
    QFont font(QString::fromStdString(style.font));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size))));
    font.setBold(style.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

namespace {

// Lays `text` (already in display form) out into lines placed in a box `width` units wide.
std::unique_ptr<ShapedText> layOut(const QString& text, const TextStyle& style, double width, bool wordWrap) {
    auto shaped = std::make_unique<ShapedText>();
    QTextLayout& layout = shaped->layout;
    layout.setText(text);
    layout.setFont(fontFor(style));

    QTextOption option;
    // Design metrics keep advances independent of the painter's scale, so the lines drawn at any
    // device scale are the lines measured here.
    option.setUseDesignMetrics(true);
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    bool wraps = wordWrap && width > 0;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    int lines = 0;
    double y = 0, widest = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wraps ? width : unwrappedLineWidth);
        double natural = line.naturalTextWidth();
        double x = 0;
        if (width > 0) {
            if (style.align == TextAlign::Center)
                x = (width - natural) / 2;
            else if (style.align == TextAlign::Right)
                x = width - natural;
        }
        line.setPosition(QPointF(x, y));
        y += line.height() + style.leading;
        widest = std::max(widest, natural);
        ++lines;
    }
    layout.endLayout();

    shaped->metrics.numLines = std::max(1, lines);
    shaped->metrics.textWidth = widest;
    shaped->metrics.textHeight = lines > 0 ? y - style.leading : 0;
    return shaped;
}

// A hair over the box still fits: widths are sums of fractional advances.
constexpr double fitSlack = 0.01;

} // namespace

bool needsEllipsis(const TextLayout& whole, double width, bool wordWrap) {
    return !wordWrap && width > 0 && whole.numLines == 1 && whole.textWidth > width + fitSlack;
}

std::unique_ptr<ShapedText> shapeText(const std::string& text, const TextStyle& style, double width,
                                      bool wordWrap, bool multiline, bool elide) {
    DisplayString display = displayString(text, multiline);
    const QString& shown = display.text;
    auto shaped = layOut(shown, style, width, wordWrap);
    if (!elide || !needsEllipsis(shaped->metrics, width, wordWrap)) {
        shaped->byteAt = std::move(display.byteAt);
        return shaped;
    }
    // Font metrics and the layout's design metrics can differ by a fraction of a unit, so the
    // cut is checked against the layout and made again a little shorter if it still overflows.
    const QFontMetricsF metrics(fontFor(style));
    std::unique_ptr<ShapedText> cut;
    double room = width;
    for (int attempt = 0; attempt < 4; ++attempt) {
        cut = layOut(metrics.elidedText(shown, Qt::ElideRight, room), style, width, wordWrap);
        const double over = cut->metrics.textWidth - width;
        if (over <= fitSlack)
            break;
        room -= over + 0.5;
    }
    return cut; // drawn clipped at the box should it still overflow
}

TextLayout layoutTextWithQt(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                            bool multiline) {
    return shapeText(text, style, width, wordWrap, multiline)->metrics;
}

const TextGeometry& caretGeometry(const ShapedText& shaped) {
    if (shaped.geometry)
        return *shaped.geometry;
    const QTextLayout& layout = shaped.layout;
    const int units = static_cast<int>(layout.text().size());
    auto byteAt = [&](int i) {
        return shaped.byteAt.empty()
                   ? std::size_t(0)
                   : shaped.byteAt[std::min<std::size_t>(std::size_t(i), shaped.byteAt.size() - 1)];
    };
    TextGeometry g;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int start = line.textStart(), end = start + line.textLength();
        // A wrapped or broken line has no stop at its end: that place is the next line's start.
        int lastStop = end;
        if (i + 1 < layout.lineCount())
            lastStop = std::min(end, layout.lineAt(i + 1).textStart() - 1);
        TextLine out;
        out.top = line.y();
        out.height = line.height();
        out.baseline = line.y() + line.ascent();
        out.endX = std::max(line.cursorToX(end), line.x() + line.naturalTextWidth());
        for (int p = start; p <= lastStop; ++p)
            if (p == units || p == start || layout.isValidCursorPosition(p))
                out.stops.push_back({byteAt(p), line.cursorToX(p)});
        g.lines.push_back(std::move(out));
    }
    if (g.lines.empty()) {
        const QFontMetricsF metrics(layout.font());
        TextLine out;
        out.height = metrics.height();
        out.baseline = metrics.ascent();
        out.stops.push_back({0, 0});
        g.lines.push_back(std::move(out));
    }
    shaped.geometry = std::move(g);
    return *shaped.geometry;
}

TextGeometry textGeometryWithQt(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                                bool multiline) {
    return caretGeometry(*shapeText(text, style, width, wordWrap, multiline));
}

int utf16Index(std::string_view utf8, std::size_t byteOffset) {
    byteOffset = std::min(byteOffset, utf8.size());
    int units = 0;
    for (std::size_t pos = 0; pos < byteOffset;) {
        const std::size_t start = pos;
        const char32_t c = pv::text::decodeUtf8At(utf8, pos);
        if (pos > byteOffset && start < byteOffset)
            break; // the offset lies inside this character
        units += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return units;
}

std::size_t byteOffsetOf(std::string_view utf8, int utf16Index) {
    std::size_t pos = 0;
    for (int units = 0; pos < utf8.size() && units < utf16Index;) {
        std::size_t next = pos;
        const char32_t c = pv::text::decodeUtf8At(utf8, next);
        units += QChar::requiresSurrogates(c) ? 2 : 1;
        if (units > utf16Index)
            break; // the index lies inside a surrogate pair
        pos = next;
    }
    return pos;
}

const ShapedText& TextCache::get(const std::string& text, const TextStyle& style, double width, bool wordWrap,
                                 bool multiline, bool elide) {
    std::string key;
    key.reserve(text.size() + style.font.size() + 40);
    key += text;
    key += '\0';
    key += style.font;
    key += '\0';
    appendBytes(key, &style.size, sizeof style.size);
    appendBytes(key, &style.leading, sizeof style.leading);
    appendBytes(key, &width, sizeof width);
    key += static_cast<char>(style.align);
    key +=
        static_cast<char>((style.bold ? 1 : 0) | (wordWrap ? 2 : 0) | (multiline ? 4 : 0) | (elide ? 8 : 0));

    auto it = m_entries.find(key);
    if (it != m_entries.end())
        return *it->second;
    if (m_entries.size() >= maxEntries)
        m_entries.clear(); // a screen's labels come back within a frame
    auto shaped = shapeText(text, style, width, wordWrap, multiline, elide);
    return *m_entries.emplace(std::move(key), std::move(shaped)).first->second;
}

const ShapedText& TextCache::drawn(const TextField& field) {
    const TextStyle& style = field.style();
    const double width = field.boxWidth();
    const bool wrap = field.wordWrap(), multiline = field.multiline();
    // Typed text is never cut: its end is where the typing goes on.
    if (field.isInput())
        return get(field.shownText(), style, width, wrap, multiline);
    // A one-line label wider than its box is drawn cut with an ellipsis; its text and metrics
    // stay whole. The plain shape is looked up first: most labels fit.
    const ShapedText* shaped = &get(field.text(), style, width, wrap, multiline);
    if (needsEllipsis(shaped->metrics, width, wrap))
        shaped = &get(field.text(), style, width, wrap, multiline, true);
    // Likewise a wrapped text taller than its box ends in an ellipsis on the last line the box
    // holds, instead of a line cut through.
    if (wrap)
        if (auto cut = cutToBox(*shaped, style, width, field.boxHeight()))
            shaped = &get(*cut, style, width, wrap, multiline);
    return *shaped;
}

std::optional<std::string> cutToBox(const ShapedText& whole, const TextStyle& style, double width,
                                    double boxHeight) {
    const QTextLayout& layout = whole.layout;
    const int lines = layout.lineCount();
    if (lines < 2 || whole.metrics.textHeight <= boxHeight + fitSlack)
        return std::nullopt;
    int held = 0;
    while (held < lines) {
        const QTextLine line = layout.lineAt(held);
        if (line.y() + line.height() * 0.75 > boxHeight + fitSlack)
            break;
        ++held;
    }
    if (held == 0 || held == lines)
        return std::nullopt;

    const QString& text = layout.text();
    QString kept;
    for (int i = 0; i + 1 < held; ++i) {
        const QTextLine line = layout.lineAt(i);
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar(QChar::LineSeparator)))
            part.chop(1);
        kept += part;
        kept += QChar(QChar::LineSeparator);
    }
    QString rest = text.mid(layout.lineAt(held - 1).textStart());
    rest.replace(QChar(QChar::LineSeparator), QChar(' '));
    // As for one line: the cut is checked against a layout of it, a little shorter if need be.
    const QFontMetricsF metrics(fontFor(style));
    QString shown;
    double room = width;
    for (int attempt = 0; attempt < 4; ++attempt) {
        shown = kept + metrics.elidedText(rest, Qt::ElideRight, room);
        auto laid = layOut(shown, style, width, true);
        const double over = laid->metrics.textWidth - width;
        if (laid->metrics.numLines <= held && over <= fitSlack)
            break;
        room -= std::max(over, 1.0) + 0.5;
    }
    return shown.toStdString();
}

} // namespace pv::qt
