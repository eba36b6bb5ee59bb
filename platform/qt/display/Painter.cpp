#include "platform/qt/display/Painter.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/QtText.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace pv::qt {

namespace {

QColor toQColor(const Color& c) {
    QColor q(QRgb(0xFF000000u | (c.rgb & 0xFFFFFFu)));
    q.setAlphaF(static_cast<float>(std::clamp(c.alpha, 0.0, 1.0)));
    return q;
}

QRectF toQRect(const Rect& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

QBrush brushFor(const Fill& fill, const QRectF& box) {
    switch (fill.type) {
    case Fill::Type::None:
        return Qt::NoBrush;
    case Fill::Type::Solid:
        return QBrush(toQColor(fill.color));
    case Fill::Type::Linear: {
        // The gradient runs through the box's centre along the angle and spans the box exactly.
        double rad = fill.angle * std::numbers::pi / 180.0;
        double dx = std::cos(rad), dy = std::sin(rad);
        double half = (std::abs(box.width() * dx) + std::abs(box.height() * dy)) / 2;
        QPointF c = box.center();
        QLinearGradient g(c - QPointF(dx, dy) * half, c + QPointF(dx, dy) * half);
        g.setColorAt(0, toQColor(fill.color));
        g.setColorAt(1, toQColor(fill.color2));
        return QBrush(g);
    }
    }
    return Qt::NoBrush;
}

QPen penFor(const Stroke& stroke) {
    if (stroke.width <= 0)
        return Qt::NoPen;
    QPen pen(toQColor(stroke.color), stroke.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath polyline(const std::vector<Point>& points, bool closed) {
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].x, points[i].y);
    if (closed)
        path.closeSubpath();
    return path;
}

/// The filled area of one item, for masks.
QPainterPath areaOf(const ShapeItem& item) {
    QPainterPath path;
    switch (item.type) {
    case ShapeItem::Type::Rect:
        path.addRect(toQRect(item.rect));
        break;
    case ShapeItem::Type::RoundRect:
        path.addRoundedRect(toQRect(item.rect), item.radius, item.radius);
        break;
    case ShapeItem::Type::Ellipse:
        path.addEllipse(toQRect(item.rect));
        break;
    case ShapeItem::Type::Line:
        break; // a line has no area
    case ShapeItem::Type::Path:
        if (item.points.size() >= 3)
            path = polyline(item.points, true);
        break;
    }
    return path;
}

void prepare(QPainter& p);

class TreePainter {
public:
    TreePainter(QPainter& painter, TextCache* texts, DrawingCache* drawings, const QTransform& topToDevice,
                QRectF area)
        : m_p(painter)
        , m_texts(texts)
        , m_drawings(drawings)
        , m_topToDevice(topToDevice)
        , m_area(area)
        , m_dpr(painter.device() ? painter.device()->devicePixelRatio() : 1.0) {}

    void object(const DisplayObject& obj, const QTransform& parentToDevice, double alpha) {
        if (!obj.visible() || obj.isMask())
            return;
        double a = alpha * obj.alpha();
        if (a <= 0)
            return;
        QTransform t = toQTransform(obj.localMatrix()) * parentToDevice;
        const DisplayObject* mask = obj.mask();
        // The layers right on the stage are kept as images once they stand still, so a picker or
        // a dialog moving over the home screen does not draw the home screen again each frame.
        const bool settledLayer = m_drawings && !obj.cacheAsBitmap() && obj.parent() &&
                                  obj.parent()->kind() == DisplayObject::Kind::Stage &&
                                  dynamic_cast<const Container*>(&obj) && m_drawings->settled(obj);
        if (!mask && m_drawings && obj.cacheAsBitmap() && cached(obj, t, a))
            return;
        if (!mask && settledLayer && keptOnScreen(obj, t, a))
            return;
        if (!mask) {
            content(obj, t, a);
            return;
        }
        QRectF maskRect;
        QPainterPath maskArea = maskPath(*mask, maskRect);
        QRectF saved = m_area;
        m_area = m_area.intersected(maskRect.isNull() ? maskArea.boundingRect() : maskRect);
        if (m_area.isEmpty()) {
            ++m_stats.culled;
        } else {
            m_p.save();
            m_p.resetTransform();
            if (!maskRect.isNull())
                m_p.setClipRect(maskRect, Qt::IntersectClip);
            else
                m_p.setClipPath(maskArea, Qt::IntersectClip);
            content(obj, t, a);
            m_p.restore();
        }
        m_area = saved;
    }

    void content(const DisplayObject& obj, const QTransform& t, double a) {
        switch (obj.kind()) {
        case DisplayObject::Kind::Shape:
            shape(static_cast<const Shape&>(obj), t, a);
            return;
        case DisplayObject::Kind::Text:
            text(static_cast<const TextField&>(obj), t, a);
            return;
        case DisplayObject::Kind::Bitmap:
            bitmap(static_cast<const Bitmap&>(obj), t, a);
            return;
        default:
            break;
        }
        auto* container = dynamic_cast<const Container*>(&obj);
        if (!container || container->numChildren() == 0)
            return;
        if (obj.kind() != DisplayObject::Kind::Stage && outside(obj.contentBounds(), t))
            return;
        // Children under an opaque child that covers all that is left to paint cannot show:
        // a results screen over the home screen paints only itself.
        int first = 0;
        if (a >= 1) {
            for (int i = container->numChildren() - 1; i > 0; --i) {
                if (covers(*container->getChildAt(i), t, 0)) {
                    first = i;
                    m_stats.culled += i;
                    break;
                }
            }
        }
        for (int i = first; i < container->numChildren(); ++i)
            object(*container->getChildAt(i), t, a);
    }

    const PaintStats& stats() const { return m_stats; }

private:
    // Whether `obj`, drawn under `parentToDevice`, hides the whole paintable area with opaque
    // paint: an unrotated solid rectangle, found at most a few levels down.
    bool covers(const DisplayObject& obj, const QTransform& parentToDevice, int depth) const {
        if (depth > 6 || !obj.visible() || obj.isMask() || obj.alpha() < 1 || obj.mask())
            return false;
        QTransform t = toQTransform(obj.localMatrix()) * parentToDevice;
        if (t.m12() != 0 || t.m21() != 0)
            return false;
        if (obj.kind() == DisplayObject::Kind::Shape) {
            for (const ShapeItem& item : static_cast<const Shape&>(obj).items()) {
                bool square = item.type == ShapeItem::Type::Rect ||
                              (item.type == ShapeItem::Type::RoundRect && item.radius <= 0);
                if (square && item.fill.type == Fill::Type::Solid && item.fill.color.alpha >= 1 &&
                    t.mapRect(toQRect(item.rect)).contains(m_area))
                    return true;
            }
            return false;
        }
        if (obj.kind() == DisplayObject::Kind::Button)
            return false;
        auto* container = dynamic_cast<const Container*>(&obj);
        if (!container)
            return false;
        for (int i = container->numChildren() - 1; i >= 0; --i)
            if (covers(*container->getChildAt(i), t, depth + 1))
                return true;
        return false;
    }

    bool outside(const Rect& local, const QTransform& t) {
        if (local.width <= 0 || local.height <= 0) {
            ++m_stats.culled;
            return true;
        }
        // A pixel of slack for antialiased edges.
        QRectF device = t.mapRect(toQRect(local)).adjusted(-1, -1, 1, 1);
        if (device.intersects(m_area))
            return false;
        ++m_stats.culled;
        return true;
    }

    void shape(const Shape& shape, const QTransform& t, double a) {
        if (shape.items().empty() || outside(shape.contentBounds(), t))
            return;
        m_p.setTransform(t);
        m_p.setOpacity(a);
        for (const ShapeItem& item : shape.items()) {
            QRectF r = toQRect(item.rect);
            QPen pen = penFor(item.stroke);
            switch (item.type) {
            case ShapeItem::Type::Rect:
                m_p.setPen(pen);
                m_p.setBrush(brushFor(item.fill, r));
                m_p.drawRect(r);
                break;
            case ShapeItem::Type::RoundRect:
                m_p.setPen(pen);
                m_p.setBrush(brushFor(item.fill, r));
                m_p.drawRoundedRect(r, item.radius, item.radius);
                break;
            case ShapeItem::Type::Ellipse:
                m_p.setPen(pen);
                m_p.setBrush(brushFor(item.fill, r));
                m_p.drawEllipse(r);
                break;
            case ShapeItem::Type::Line:
                if (item.points.size() >= 2 && pen.style() != Qt::NoPen) {
                    m_p.setPen(pen);
                    m_p.drawLine(QPointF(item.points[0].x, item.points[0].y),
                                 QPointF(item.points[1].x, item.points[1].y));
                }
                break;
            case ShapeItem::Type::Path: {
                if (item.points.size() < 2)
                    break;
                QPainterPath path = polyline(item.points, item.closed);
                if (item.fill.type != Fill::Type::None && item.points.size() >= 3) {
                    // An open path fills as if closed; its outline stays open.
                    m_p.setPen(Qt::NoPen);
                    m_p.setBrush(brushFor(item.fill, path.boundingRect()));
                    m_p.drawPath(path);
                }
                if (pen.style() != Qt::NoPen) {
                    m_p.setPen(pen);
                    m_p.setBrush(Qt::NoBrush);
                    m_p.drawPath(path);
                }
                break;
            }
            }
        }
        ++m_stats.painted;
    }

    void text(const TextField& field, const QTransform& t, double a) {
        if (field.isInput()) {
            inputText(field, t, a);
            return;
        }
        if (field.text().empty() || outside(field.contentBounds(), t))
            return;
        const TextStyle& style = field.style();
        const double width = field.boxWidth();
        const bool wrap = field.wordWrap(), multiline = field.multiline();
        std::unique_ptr<ShapedText> own;
        const ShapedText* shaped = nullptr;
        if (m_texts) {
            shaped = &m_texts->get(field.text(), style, width, wrap, multiline);
            // A one-line label wider than its box is drawn cut with an ellipsis; its text and
            // metrics stay whole. The plain shape is looked up first: most labels fit. Typed
            // text is not cut: its end is where the typing goes on.
            if (!field.isInput() && needsEllipsis(shaped->metrics, width, wrap))
                shaped = &m_texts->get(field.text(), style, width, wrap, multiline, true);
        } else {
            own = shapeText(field.text(), style, width, wrap, multiline, !field.isInput());
            shaped = own.get();
        }
        // Likewise a wrapped text taller than its box ends in an ellipsis on the last line the
        // box holds, instead of a line cut through.
        std::unique_ptr<ShapedText> cutOwn;
        if (!field.isInput() && wrap)
            if (auto cut = cutToBox(*shaped, style, width, field.boxHeight())) {
                if (m_texts) {
                    shaped = &m_texts->get(*cut, style, width, wrap, multiline);
                } else {
                    cutOwn = shapeText(*cut, style, width, wrap, multiline);
                    shaped = cutOwn.get();
                }
            }
        const TextLayout& m = shaped->metrics;
        // Text that fits needs no clip; the rest is cut at the box.
        bool fits = m.textWidth <= width + 0.01 && m.textHeight <= field.boxHeight() + 0.01;
        if (!fits) {
            m_p.save();
            m_p.setTransform(t);
            m_p.setClipRect(QRectF(0, 0, width, field.boxHeight()), Qt::IntersectClip);
        } else {
            m_p.setTransform(t);
        }
        m_p.setOpacity(a);
        m_p.setPen(toQColor(style.color));
        m_p.setBrush(Qt::NoBrush);
        shaped->layout.draw(&m_p, QPointF(0, 0));
        if (!fits)
            m_p.restore();
        ++m_stats.painted;
    }

    // An input field: its shown text scrolled inside the box and cut at it (never elided), whole
    // lines only, with the selection behind the text, the composition underlined and the caret.
    void inputText(const TextField& field, const QTransform& t, double a) {
        const bool focused = field.focused();
        const std::string& composing = field.composing();
        if ((field.text().empty() && composing.empty() && !focused) || outside(field.contentBounds(), t))
            return;
        const TextStyle& style = field.style();
        const std::string shown = field.shownText();
        std::unique_ptr<ShapedText> own;
        const ShapedText* shaped = nullptr;
        if (m_texts) {
            shaped = &m_texts->get(shown, style, field.boxWidth(), field.wordWrap(), field.multiline());
        } else {
            own = shapeText(shown, style, field.boxWidth(), field.wordWrap(), field.multiline());
            shaped = own.get();
        }
        const TextGeometry& g = field.geometry();
        const QPointF scroll(field.scrollX(), field.scrollY());

        m_p.save();
        m_p.setTransform(t);
        m_p.setClipRect(QRectF(0, 0, field.boxWidth(), field.shownHeight()), Qt::IntersectClip);
        m_p.setOpacity(a);
        m_p.setPen(Qt::NoPen);
        if (focused && field.hasSelection()) {
            m_p.setBrush(toQColor(field.selectionColor()));
            for (const QRectF& r : spans(g, field.shownOffset(field.selectionStart()),
                                         field.shownOffset(field.selectionEnd()), true))
                m_p.drawRect(r.translated(-scroll));
        }
        m_p.setPen(toQColor(style.color));
        m_p.setBrush(Qt::NoBrush);
        shaped->layout.draw(&m_p, -scroll);
        if (!composing.empty()) {
            const std::size_t from = field.caret();
            const double thick = std::max(1.5, style.size / 14);
            m_p.setPen(Qt::NoPen);
            m_p.setBrush(toQColor(style.color));
            for (const QRectF& r : spans(g, from, from + composing.size(), false))
                m_p.drawRect(QRectF(r.left(), r.top(), r.width(), thick).translated(-scroll));
        }
        if (field.caretShown()) {
            const Rect c = field.caretRect();
            m_p.setPen(Qt::NoPen);
            m_p.setBrush(toQColor(field.caretColor()));
            m_p.drawRect(toQRect(c));
        }
        m_p.restore();
        ++m_stats.painted;
    }

    /// The stretch of each line between two offsets of the shown text. With `wholeLines` a span
    /// that runs on past a line's end covers its trailing blanks and its full height, as a
    /// selection is drawn; otherwise it is a thin band under the baseline, as an underline is.
    static std::vector<QRectF> spans(const TextGeometry& g, std::size_t from, std::size_t to,
                                     bool wholeLines) {
        std::vector<QRectF> out;
        if (to <= from)
            return out;
        for (std::size_t l = caret::lineOf(g, from); l < g.lines.size(); ++l) {
            const TextLine& line = g.lines[l];
            if (line.stops.front().offset >= to)
                break;
            const double left = caret::stopOf(g, std::max(from, line.stops.front().offset)).x;
            const bool runsOn = to > line.stops.back().offset;
            const double right = runsOn ? line.endX : caret::stopOf(g, to).x;
            if (right <= left)
                continue;
            if (wholeLines)
                out.emplace_back(left, line.top, right - left, line.height);
            else
                out.emplace_back(left, line.baseline + 2, right - left, 0);
        }
        return out;
    }

    void bitmap(const Bitmap& bmp, const QTransform& t, double a) {
        auto* picture = dynamic_cast<const QtPicture*>(bmp.picture().get());
        if (!picture || picture->image().isNull() || outside(bmp.contentBounds(), t))
            return;
        const QImage& image = picture->image();
        const double sx = picture->pixelsPerUnitX(), sy = picture->pixelsPerUnitY();
        m_p.setOpacity(a);
        auto same = [](double v, double s) { return std::abs(v - s) <= s * 1e-3; };
        if (t.type() <= QTransform::TxScale && same(t.m11() * m_dpr, sx) && same(t.m22() * m_dpr, sy)) {
            // One image pixel to one device pixel: snap to whole pixels, so a snapshot shows as
            // sharp as the art it was taken from, and the copy is a plain blit.
            m_p.resetTransform();
            // Qt leaves its blit path for a filtered one while smoothing is on, even unscaled.
            m_p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            QPointF at(std::round(t.dx() * m_dpr) / m_dpr, std::round(t.dy() * m_dpr) / m_dpr);
            if (m_dpr == 1)
                m_p.drawImage(at.toPoint(), image);
            else
                m_p.drawImage(QRectF(at, QSizeF(image.size()) / m_dpr), image);
        } else {
            m_p.setTransform(QTransform::fromScale(1 / sx, 1 / sy) * t);
            m_p.setRenderHint(QPainter::SmoothPixmapTransform, bmp.smoothing());
            m_p.drawImage(QPointF(0, 0), image);
        }
        ++m_stats.painted;
    }

    /// Draws `obj` from its kept drawing, making the drawing first when it is stale. False when it
    /// cannot be kept (turned, mirrored or too large), so it is drawn directly.
    bool cached(const DisplayObject& obj, const QTransform& t, double a) {
        if (t.m12() != 0 || t.m21() != 0 || t.m11() <= 0 || t.m22() <= 0)
            return false;
        Rect local = obj.contentBounds();
        if (local.width <= 0 || local.height <= 0)
            return true;
        if (outside(local, t))
            return true;
        const double sx = t.m11() * m_dpr, sy = t.m22() * m_dpr;
        const int pad = 2; // antialiased edges and strokes that pass the bounds a little
        const QSize size(static_cast<int>(std::ceil(local.width * sx)) + 2 * pad,
                         static_cast<int>(std::ceil(local.height * sy)) + 2 * pad);
        if (static_cast<long long>(size.width()) * size.height() > 4096LL * 4096)
            return false;
        const DrawingCache::Entry* entry = m_drawings->valid(obj, sx, sy);
        if (!entry) {
            QTransform toImage(sx, 0, 0, sy, pad - local.x * sx, pad - local.y * sy);
            entry = &m_drawings->put(obj, sx, sy, drawInto(obj, toImage, size));
        }
        QPointF origin = t.map(QPointF(local.x, local.y)) * m_dpr - QPointF(pad, pad);
        blit(entry->image, QPoint(int(std::round(origin.x())), int(std::round(origin.y()))), a);
        return true;
    }

    /// Draws a layer that stands still from an image of the part of it on the screen, made again
    /// when the layer changes or moves.
    bool keptOnScreen(const DisplayObject& obj, const QTransform& t, double a) {
        Rect local = obj.contentBounds();
        if (local.width <= 0 || local.height <= 0)
            return false;
        QRectF device = t.mapRect(toQRect(local)).intersected(m_area);
        if (device.isEmpty())
            return false;
        const QRect pixels(
            QPoint(int(std::floor(device.left() * m_dpr)), int(std::floor(device.top() * m_dpr))),
            QPoint(int(std::ceil(device.right() * m_dpr)) - 1, int(std::ceil(device.bottom() * m_dpr)) - 1));
        const DrawingCache::Entry* entry = m_drawings->valid(obj, m_dpr, m_dpr);
        if (entry && (entry->placed != t || entry->image.size() != pixels.size()))
            entry = nullptr;
        if (!entry) {
            QTransform toImage = t * QTransform::fromScale(m_dpr, m_dpr) *
                                 QTransform::fromTranslate(-pixels.left(), -pixels.top());
            entry = &m_drawings->put(obj, m_dpr, m_dpr, drawInto(obj, toImage, pixels.size()), t);
        }
        blit(entry->image, pixels.topLeft(), a);
        return true;
    }

    /// `obj`'s content drawn through `toImage` into a new transparent image.
    QImage drawInto(const DisplayObject& obj, const QTransform& toImage, QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter q(&image);
        prepare(q);
        QTransform topToImage = toQTransform(obj.concatenatedMatrix().inverted()) * toImage;
        TreePainter inner(q, m_texts, m_drawings, topToImage, QRectF(QPointF(0, 0), QSizeF(size)));
        inner.content(obj, toImage, 1.0);
        q.end();
        return image;
    }

    /// Copies a kept image to the device, its top left at device pixel `at`.
    void blit(const QImage& image, QPoint at, double a) {
        m_p.save();
        m_p.resetTransform();
        m_p.setOpacity(a);
        m_p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (m_dpr == 1)
            m_p.drawImage(at, image);
        else
            m_p.drawImage(QRectF(QPointF(at) / m_dpr, QSizeF(image.size()) / m_dpr), image);
        m_p.restore();
        ++m_stats.painted;
    }

    /// The mask's drawn area in device space. `asRect` is set when the area is one upright
    /// rectangle, which clips fastest.
    QPainterPath maskPath(const DisplayObject& mask, QRectF& asRect) {
        std::vector<QPainterPath> parts;
        bool onlyRect = true;
        collectMask(mask, toQTransform(mask.concatenatedMatrix()) * m_topToDevice, true, parts, onlyRect);
        asRect = QRectF();
        if (parts.empty())
            return QPainterPath();
        if (parts.size() == 1 && onlyRect) {
            asRect = parts[0].boundingRect();
            return parts[0];
        }
        QPainterPath area = parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
            area = area.united(parts[i]);
        return area;
    }

    void collectMask(const DisplayObject& obj, const QTransform& t, bool isRoot,
                     std::vector<QPainterPath>& parts, bool& onlyRect) {
        if (!isRoot && (!obj.visible() || obj.isMask()))
            return;
        bool upright = t.type() <= QTransform::TxScale;
        auto addBox = [&](const Rect& r) {
            if (r.width <= 0 || r.height <= 0)
                return;
            QPainterPath path;
            path.addRect(toQRect(r));
            parts.push_back(t.map(path));
            onlyRect = onlyRect && upright;
        };
        switch (obj.kind()) {
        case DisplayObject::Kind::Shape:
            for (const ShapeItem& item : static_cast<const Shape&>(obj).items()) {
                QPainterPath area = areaOf(item);
                if (area.isEmpty())
                    continue;
                parts.push_back(t.map(area));
                onlyRect = onlyRect && upright && item.type == ShapeItem::Type::Rect;
            }
            return;
        case DisplayObject::Kind::Text:
        case DisplayObject::Kind::Bitmap:
            addBox(obj.contentBounds());
            return;
        default:
            break;
        }
        if (auto* c = dynamic_cast<const Container*>(&obj)) {
            for (int i = 0; i < c->numChildren(); ++i) {
                const DisplayObject* child = c->getChildAt(i);
                collectMask(*child, toQTransform(child->localMatrix()) * t, false, parts, onlyRect);
            }
        }
    }

    QPainter& m_p;
    TextCache* m_texts;
    DrawingCache* m_drawings;
    QTransform m_topToDevice;
    QRectF m_area;
    double m_dpr;
    PaintStats m_stats;
};

TextCache* textCacheOf(const DisplayObject& obj) {
    auto* backend = dynamic_cast<QtDisplayBackend*>(&obj.runtime().backend());
    return backend ? &backend->textCache() : nullptr;
}

DrawingCache* drawingCacheOf(const DisplayObject& obj) {
    auto* backend = dynamic_cast<QtDisplayBackend*>(&obj.runtime().backend());
    if (!backend)
        return nullptr;
    backend->drawingCache().prune();
    return &backend->drawingCache();
}

QRectF paintableArea(QPainter& p) {
    QRectF area;
    if (QPaintDevice* dev = p.device())
        area = QRectF(0, 0, dev->width(), dev->height());
    if (p.hasClipping())
        area = area.intersected(p.worldTransform().mapRect(p.clipBoundingRect()));
    return area;
}

void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

} // namespace

PaintStats paintTree(QPainter& painter, const DisplayObject& root, const QTransform& deviceTransform) {
    painter.save();
    QRectF area = paintableArea(painter);
    prepare(painter);
    QTransform topToDevice = deviceTransform;
    if (const DisplayObject* parent = root.parent())
        topToDevice = toQTransform(parent->concatenatedMatrix().inverted()) * deviceTransform;
    TreePainter tree(painter, textCacheOf(root), drawingCacheOf(root), topToDevice, area);
    tree.object(root, deviceTransform, 1.0);
    painter.restore();
    return tree.stats();
}

PaintStats paintContent(QPainter& painter, const DisplayObject& source, const QTransform& toDevice) {
    painter.save();
    QRectF area = paintableArea(painter);
    prepare(painter);
    QTransform topToDevice = toQTransform(source.concatenatedMatrix().inverted()) * toDevice;
    TreePainter tree(painter, textCacheOf(source), drawingCacheOf(source), topToDevice, area);
    tree.content(source, toDevice, 1.0);
    painter.restore();
    return tree.stats();
}

QTransform stageTransform(const Stage& stage, QSizeF size) {
    return QTransform::fromScale(size.width() / stage.stageWidth(), size.height() / stage.stageHeight());
}

PaintStats paintFrame(QPainter& painter, const Stage& stage, QSizeF size, QColor background) {
    painter.fillRect(QRectF(QPointF(0, 0), size), background);
    return paintTree(painter, stage, stageTransform(stage, size));
}

QImage renderStage(Runtime& rt, QSize size, QColor background) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    paintTree(p, rt.stage(), stageTransform(rt.stage(), QSizeF(size)));
    return image;
}

} // namespace pv::qt
