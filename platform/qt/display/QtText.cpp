#include "platform/qt/display/QtText.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pv::qt {

namespace {

// Wide enough that a line without wrapping never breaks.
constexpr double unwrappedLineWidth = 1.0e6;

QString displayText(const std::string& text, bool multiline) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    // QTextLayout breaks lines only at the Unicode line separator; a single-line box shows a
    // break as a space.
    s.replace(QChar('\n'), multiline ? QChar(QChar::LineSeparator) : QChar(' '));
    return s;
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
    const QString shown = displayText(text, multiline);
    auto shaped = layOut(shown, style, width, wordWrap);
    if (!elide || !needsEllipsis(shaped->metrics, width, wordWrap))
        return shaped;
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
