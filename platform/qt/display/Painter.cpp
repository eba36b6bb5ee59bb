#include "platform/qt/display/Painter.h"

#include "platform/display/Bitmap.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/Backdrop.h"
#include "platform/qt/display/QtDisplayBackend.h"
#include "platform/qt/display/QtText.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>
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

/// The whole pixels inside `r` (the pixels it covers entirely).
QRect innerPixels(const QRectF& r) {
    const int l = int(std::ceil(r.left() - 1e-9)), t = int(std::ceil(r.top() - 1e-9));
    const int rr = int(std::floor(r.right() + 1e-9)), b = int(std::floor(r.bottom() + 1e-9));
    return rr > l && b > t ? QRect(l, t, rr - l, b - t) : QRect();
}

/// Every pixel that `r` touches.
QRect touchedPixels(const QRectF& r) {
    if (r.isEmpty())
        return QRect();
    const int l = int(std::floor(r.left())), t = int(std::floor(r.top()));
    const int rr = int(std::ceil(r.right())), b = int(std::ceil(r.bottom()));
    return QRect(l, t, rr - l, b - t);
}

/// Whether `region` holds all of `rect`.
bool holds(const QRegion& region, const QRect& rect) {
    return rect.isEmpty() || (!region.isEmpty() && (QRegion(rect) - region).isEmpty());
}

/// Opaque areas smaller than this on either side are left out: they hide little and would make
/// the areas ragged.
constexpr int minOpaqueSide = 24;

void addOpaque(QRegion& region, const QRect& r) {
    if (r.width() >= minOpaqueSide && r.height() >= minOpaqueSide)
        region += r;
}

void collectMask(const DisplayObject& obj, const QTransform& t, bool isRoot, std::vector<QPainterPath>& parts,
                 bool& onlyRect) {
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

/// The mask's drawn area in device space. `asRect` is set when the area is one upright
/// rectangle, which clips fastest.
QPainterPath maskPath(const DisplayObject& mask, const QTransform& topToDevice, QRectF& asRect) {
    std::vector<QPainterPath> parts;
    bool onlyRect = true;
    collectMask(mask, toQTransform(mask.concatenatedMatrix()) * topToDevice, true, parts, onlyRect);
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

/// Whether a bitmap's picture, drawn through `t`, lands one image pixel on one device pixel; then
/// it is drawn as a blit at `atPixels` (device pixels).
bool drawnOneToOne(double pixelsPerUnitX, double pixelsPerUnitY, const QTransform& t, double dpr,
                   QPoint& atPixels) {
    auto same = [](double v, double s) { return std::abs(v - s) <= s * 1e-3; };
    if (t.type() > QTransform::TxScale || !same(t.m11() * dpr, pixelsPerUnitX) || !same(t.m22() * dpr, pixelsPerUnitY))
        return false;
    atPixels = QPoint(int(std::round(t.dx() * dpr)), int(std::round(t.dy() * dpr)));
    return true;
}

/// The device pixels that objects paint with opaque colour, found from what they are (solid
/// rectangles, rounded rectangles and ellipses; pictures that know their opaque area) without
/// painting them. It errs on the small side: whatever it names is covered for certain.
class OpaqueFinder {
public:
    /// `area` in the painter's coordinates; the pixels found are device pixels (`dpr` of them to
    /// a coordinate).
    OpaqueFinder(QtDisplayBackend* backend, const QTransform& topToDevice, QRectF area, double dpr)
        : m_backend(backend)
        , m_topToDevice(topToDevice)
        , m_area(area)
        , m_dpr(dpr) {}

    /// What `obj`, drawn under `parentToDevice` with the alpha of its parents, covers.
    QRegion of(const DisplayObject& obj, const QTransform& parentToDevice, double alpha) {
        if (!obj.visible() || obj.isMask() || alpha * obj.alpha() < 1)
            return {};
        QTransform t = toQTransform(obj.localMatrix()) * parentToDevice;
        // Nothing out of the painted area counts (its bounds are kept, so this is cheap).
        const Rect bounds = obj.contentBounds();
        if (bounds.width <= 0 || bounds.height <= 0 || !t.mapRect(toQRect(bounds)).intersects(m_area))
            return {};
        if (auto it = m_memo.find(&obj); it != m_memo.end())
            return it->second;
        QRegion found = content(obj, t);
        if (!found.isEmpty() && obj.mask()) {
            QRectF maskRect;
            maskPath(*obj.mask(), m_topToDevice, maskRect);
            found = maskRect.isNull() ? QRegion() : found & innerPixels(scaled(maskRect));
        }
        if (!found.isEmpty() && obj.cacheAsBitmap())
            found = shrunk(found); // its kept drawing stands within half a pixel of the art
        m_memo.emplace(&obj, found);
        return found;
    }

    /// What `obj`'s own content covers, drawn through `t` (its own place already in it).
    QRegion content(const DisplayObject& obj, const QTransform& t) {
        if (t.m12() != 0 || t.m21() != 0)
            return {};
        switch (obj.kind()) {
        case DisplayObject::Kind::Shape:
            return shape(static_cast<const Shape&>(obj), t);
        case DisplayObject::Kind::Bitmap:
            return bitmap(static_cast<const Bitmap&>(obj), t);
        case DisplayObject::Kind::Text:
            return {};
        default:
            break;
        }
        auto* container = dynamic_cast<const Container*>(&obj);
        if (!container)
            return {};
        QRegion found;
        for (int i = 0; i < container->numChildren(); ++i)
            found += of(*container->getChildAt(i), t, 1);
        return found;
    }

private:
    QRectF scaled(const QRectF& r) const {
        return m_dpr == 1 ? r : QRectF(r.topLeft() * m_dpr, r.size() * m_dpr);
    }

    static QRegion shrunk(const QRegion& region) {
        QRegion out;
        for (const QRect& r : region)
            addOpaque(out, r.adjusted(1, 1, -1, -1));
        return out;
    }

    QRegion shape(const Shape& shape, const QTransform& t) {
        QRegion found;
        const QRect area = touchedPixels(scaled(m_area));
        for (const ShapeItem& item : shape.items()) {
            const Fill& f = item.fill;
            const bool opaqueFill = (f.type == Fill::Type::Solid && f.color.alpha >= 1) ||
                                    (f.type == Fill::Type::Linear && f.color.alpha >= 1 && f.color2.alpha >= 1);
            if (!opaqueFill)
                continue;
            Rect r = item.rect;
            // The largest rectangle inside the curve: corners cut at 45 degrees.
            constexpr double cut = 1 - 1 / std::numbers::sqrt2;
            switch (item.type) {
            case ShapeItem::Type::Rect:
                break;
            case ShapeItem::Type::RoundRect: {
                double radius = std::clamp(item.radius, 0.0, std::min(r.width, r.height) / 2);
                r = {r.x + radius * cut, r.y + radius * cut, r.width - 2 * radius * cut,
                     r.height - 2 * radius * cut};
                break;
            }
            case ShapeItem::Type::Ellipse:
                r = {r.x + r.width * cut / 2, r.y + r.height * cut / 2, r.width * (1 - cut),
                     r.height * (1 - cut)};
                break;
            default:
                continue;
            }
            if (r.width <= 0 || r.height <= 0)
                continue;
            addOpaque(found, innerPixels(scaled(t.mapRect(toQRect(r)))) & area);
        }
        return found;
    }

    QRegion bitmap(const Bitmap& bmp, const QTransform& t) {
        auto* picture = dynamic_cast<QtPicture*>(bmp.picture().get());
        if (!picture)
            return {};
        const QRect area = touchedPixels(scaled(m_area));
        QPoint at;
        if (auto* still = dynamic_cast<QtStillPicture*>(picture); still && m_backend) {
            // Its pixels may be drawn only now, and then at the device scale of now.
            const double sx = m_backend->deviceScaleX(), sy = m_backend->deviceScaleY();
            if (!drawnOneToOne(sx, sy, t, m_dpr, at) ||
                !QRectF(at, QSizeF(still->width() * sx, still->height() * sy)).intersects(area))
                return {};
            return m_backend->stillOpaqueArea(*still).translated(at) & area;
        }
        if (!drawnOneToOne(picture->pixelsPerUnitX(), picture->pixelsPerUnitY(), t, m_dpr, at) ||
            !QRect(at, picture->image().size()).intersects(area))
            return {};
        return picture->opaqueArea().translated(at) & area;
    }

    QtDisplayBackend* m_backend;
    QTransform m_topToDevice;
    QRectF m_area;
    double m_dpr;
    std::unordered_map<const DisplayObject*, QRegion> m_memo;
};

void prepare(QPainter& p);

class TreePainter {
public:
    /// `freshTarget`: the painter draws into a new transparent image (a snapshot or a kept
    /// drawing), where art that many snapshots share may be copied from one drawing of it.
    TreePainter(QPainter& painter, QtDisplayBackend* backend, const QTransform& topToDevice, QRectF area,
                bool freshTarget = false)
        : m_p(painter)
        , m_backend(backend)
        , m_texts(backend ? &backend->textCache() : &m_ownTexts)
        , m_drawings(backend ? &backend->drawingCache() : nullptr)
        , m_topToDevice(topToDevice)
        , m_area(area)
        , m_dpr(painter.device() ? painter.device()->devicePixelRatio() : 1.0)
        , m_opaque(backend, topToDevice, area, m_dpr)
        , m_fresh(freshTarget) {}

    /// Paints nothing under what is known to be covered: leaves and parts of pictures hidden
    /// by opaque art above them are skipped.
    void setSkipHidden(bool skip) { m_skipHidden = skip; }
    void setKeepLayers(bool keep) { m_keepLayers = keep; }

    /// The window's ground where the stage leaves it uncovered, then the stage.
    void frame(const DisplayObject& stage, const QTransform& toDevice, QColor ground) {
        fillGround(stage, toDevice, ground);
        object(stage, toDevice, 1.0);
    }

    /// The window's ground where the stage leaves it uncovered.
    void fillGround(const DisplayObject& stage, const QTransform& toDevice, QColor ground) {
        QRegion bare = QRegion(areaPixels());
        if (m_skipHidden)
            bare -= m_opaque.of(stage, toDevice, 1.0);
        m_p.save();
        toPixels();
        for (const QRect& r : bare)
            m_p.fillRect(r, ground);
        m_p.restore();
    }

    /// The frame over the kept picture of what lies before the part that moves, when the tree
    /// lets it be used or kept now. False when the frame is to be painted whole.
    bool frameOverBackdrop(const Stage& stage, const QTransform& toDevice, Backdrop& backdrop,
                           const std::optional<BackdropKey>& key) {
        backdrop.look(stage);
        if (!key) {
            backdrop.release();
            return false;
        }
        const Backdrop::Ink ink{[this](const PaintPart& p) { return inkPixels(*p.obj, p.parentToDevice, p.alpha); },
                                [this](const PaintPart& p) { return reachOf(*p.obj); }};
        if (const QImage* kept = backdrop.kept(stage, toDevice, *key, ink)) {
            parts(backdrop.afterKept(stage, toDevice), kept);
            return true;
        }
        std::vector<PaintPart> before, after;
        if (!backdrop.worthKeeping() || (backdrop.weighed() && !backdrop.pays()) ||
            !backdrop.split(stage, toDevice, before, after))
            return false;
        if (!backdrop.weighed()) {
            // This frame is painted from the same parts, counting the pixels that those before the
            // mover lay down where the mover and what follows it leave them in sight. A kept
            // picture pays where they lay down more than one copy of those pixels would: layers
            // over layers (a tint over a screen), not a ground under a list.
            fillGround(stage, toDevice, QColor::fromRgba(key->ground));
            std::vector<PaintPart> all = before;
            all.insert(all.end(), after.begin(), after.end());
            long long work = 0, shown = 0;
            parts(all, nullptr, before.size(), &work, &shown);
            backdrop.weigh(2 * work > 3 * shown);
            return true;
        }
        // The parts after the mover that lie wholly beside its reach are kept with what lies
        // before it; one that lies across the reach's edge keeps them all painted each frame.
        QRect reach = backdrop.keepsBeside() ? reachOf(*after.front().obj) : QRect();
        std::vector<bool> painted;
        std::vector<PaintPart> kept = before;
        for (size_t k = 1; !reach.isNull() && k < after.size(); ++k) {
            const QRect pixels = inkPixels(*after[k].obj, after[k].parentToDevice, after[k].alpha);
            if (pixels.isNull() || reach.contains(pixels)) {
                painted.push_back(true);
            } else if (!pixels.intersects(reach)) {
                painted.push_back(false);
                kept.push_back(after[k]);
            } else {
                reach = QRect();
            }
        }
        if (reach.isNull()) {
            painted.clear();
            kept.resize(before.size());
        }
        QImage image = backdropOf(kept, *key);
        if (image.isNull())
            return false;
        backdrop.keep(std::move(image), stage, *key, reach, std::move(painted));
        const QImage* picture = backdrop.kept(stage, toDevice, *key, ink);
        if (!picture)
            return false;
        parts(backdrop.afterKept(stage, toDevice), picture);
        return true;
    }

    /// The device pixels that `obj` may paint under `parentToDevice` (a rectangle holding them,
    /// with room for soft edges and kept drawings' margins); null when it paints nothing.
    QRect inkPixels(const DisplayObject& obj, const QTransform& parentToDevice, double alpha) const {
        if (!obj.visible() || obj.isMask() || alpha * obj.alpha() <= 0)
            return {};
        const QTransform t = toQTransform(obj.localMatrix()) * parentToDevice;
        constexpr int slack = 3;
        auto pixelsOf = [&](const QRectF& local) {
            const QRect pixels = devicePixels(t.mapRect(local));
            return pixels.isNull() ? QRect() : pixels.adjusted(-slack, -slack, slack, slack);
        };
        switch (obj.kind()) {
        case DisplayObject::Kind::Shape: {
            QRect ink;
            for (const ShapeItem& item : static_cast<const Shape&>(obj).items()) {
                if (!paints(item))
                    continue;
                QRectF r = toQRect(item.rect);
                if (item.type == ShapeItem::Type::Line || item.type == ShapeItem::Type::Path) {
                    QPainterPath path = polyline(item.points, false);
                    r = path.boundingRect();
                }
                const double w = std::max(0.0, item.stroke.width) / 2;
                ink |= pixelsOf(r.adjusted(-w, -w, w, w));
            }
            return ink;
        }
        case DisplayObject::Kind::Text:
        case DisplayObject::Kind::Bitmap:
            return pixelsOf(toQRect(obj.contentBounds()));
        default:
            break;
        }
        QRect ink;
        if (auto* c = dynamic_cast<const Container*>(&obj))
            for (int i = 0; i < c->numChildren(); ++i)
                ink |= inkPixels(*c->getChildAt(i), t, alpha * obj.alpha());
        return ink;
    }

    /// The device pixels a masked object may paint, wherever it goes: its mask's, with a pixel
    /// of room. Null for an object without a mask.
    QRect reachOf(const DisplayObject& obj) const {
        const DisplayObject* mask = obj.mask();
        if (!mask)
            return {};
        QRectF rect;
        const QPainterPath area = maskPath(*mask, m_topToDevice, rect);
        const QRectF box = rect.isNull() ? area.boundingRect() : rect;
        if (box.isEmpty())
            return {};
        return devicePixels(box).adjusted(-1, -1, 1, 1) & areaPixels();
    }

    /// Paints `list` in order, each part leaving out what the opaque art of the parts after it
    /// covers. `under`, an opaque picture of the whole device, is copied first where none of them
    /// covers it.
    /// With `work`, counts the pixels that the first `counted` parts lay down, and in `shown` the
    /// pixels that the parts after them leave in sight.
    void parts(const std::vector<PaintPart>& list, const QImage* under, size_t counted = 0,
               long long* work = nullptr, long long* shown = nullptr) {
        const QRect area = areaPixels();
        const QRegion saved = m_covered;
        std::vector<QRegion> above(list.size());
        QRegion covered = m_covered;
        size_t first = 0;
        bool underHidden = false;
        for (size_t k = list.size(); k-- > 0;) {
            above[k] = covered;
            if (!m_skipHidden)
                continue;
            const QRegion opaque = m_opaque.of(*list[k].obj, list[k].parentToDevice, list[k].alpha);
            if (opaque.isEmpty())
                continue;
            covered += opaque;
            if (holds(covered, area)) {
                first = k;
                underHidden = true;
                m_stats.culled += static_cast<int>(k);
                break;
            }
        }
        if (under && !underHidden) {
            m_covered = covered;
            const QRegion opaque(under->rect()); // painted over an opaque ground
            blit(*under, QPoint(0, 0), 1, &opaque);
        }
        if (shown && counted > 0) {
            *shown = 0;
            if (counted > first) {
                const QRegion inSight = QRegion(area) - above[counted - 1];
                for (const QRect& r : inSight)
                    *shown += static_cast<long long>(r.width()) * r.height();
            }
        }
        for (size_t k = first; k < list.size(); ++k) {
            m_covered = above[k];
            m_counting = work && k < counted;
            object(*list[k].obj, list[k].parentToDevice, list[k].alpha);
        }
        m_counting = false;
        if (work)
            *work = m_work;
        m_covered = saved;
    }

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
        const bool settledLayer = m_drawings && m_keepLayers && !obj.cacheAsBitmap() && obj.parent() &&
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
        QPainterPath maskArea = maskPath(*mask, m_topToDevice, maskRect);
        QRectF saved = m_area;
        m_area = m_area.intersected(maskRect.isNull() ? maskArea.boundingRect() : maskRect);
        if (m_area.isEmpty()) {
            ++m_stats.culled;
        } else {
            m_p.save();
            m_p.resetTransform();
            const bool pathClip = maskRect.isNull();
            if (!pathClip)
                m_p.setClipRect(maskRect, Qt::IntersectClip);
            else
                m_p.setClipPath(maskArea, Qt::IntersectClip);
            m_pathClips += pathClip;
            content(obj, t, a);
            m_pathClips -= pathClip;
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
        const int n = container->numChildren();
        if (!m_skipHidden || a < 1 || n == 1) {
            for (int i = 0; i < n; ++i)
                object(*container->getChildAt(i), t, a);
            return;
        }
        // What each child leaves in sight: the parts that no opaque art above it covers, that of
        // the later children and that of the layers over this one. Children wholly under it are
        // skipped: a results screen over the home screen paints only itself.
        const QRect area = areaPixels();
        const QRegion saved = m_covered;
        std::vector<QRegion> above(static_cast<size_t>(n));
        QRegion covered = m_covered;
        int first = 0;
        for (int i = n - 1; i >= 0; --i) {
            above[static_cast<size_t>(i)] = covered;
            if (i == 0)
                break;
            const QRegion opaque = m_opaque.of(*container->getChildAt(i), t, a);
            if (opaque.isEmpty())
                continue;
            covered += opaque;
            if (holds(covered, area)) {
                first = i;
                m_stats.culled += i;
                break;
            }
        }
        for (int i = first; i < n; ++i) {
            m_covered = above[static_cast<size_t>(i)];
            object(*container->getChildAt(i), t, a);
        }
        m_covered = saved;
    }

    const PaintStats& stats() const { return m_stats; }
    void markOverBackdrop(bool over) { m_stats.overBackdrop = over; }

private:
    /// The painter's area in device pixels.
    QRect areaPixels() const {
        return touchedPixels(m_dpr == 1 ? m_area : QRectF(m_area.topLeft() * m_dpr, m_area.size() * m_dpr));
    }
    QRect devicePixels(const QRectF& r) const {
        return touchedPixels(m_dpr == 1 ? r : QRectF(r.topLeft() * m_dpr, r.size() * m_dpr));
    }
    /// Painter coordinates in device pixels from now on.
    void toPixels() {
        m_p.resetTransform();
        if (m_dpr != 1)
            m_p.setTransform(QTransform::fromScale(1 / m_dpr, 1 / m_dpr));
    }
    /// Whether the art that lies over `device` (painter coordinates) hides all of it.
    bool hidden(const QRectF& device) {
        if (m_covered.isEmpty() || !holds(m_covered, devicePixels(device) & areaPixels()))
            return false;
        ++m_stats.culled;
        return true;
    }
    /// In a fresh target, what has been drawn so far (in device pixels).
    void drew(const QRectF& device) {
        if (m_fresh)
            m_drawn += devicePixels(device);
        counted(device);
    }
    /// While work is counted, the pixels that a drawing over `device` (painter coordinates) lays
    /// down where nothing above covers them.
    void counted(const QRectF& device) {
        if (m_counting)
            counted(QRegion(devicePixels(device) & areaPixels()));
    }
    void counted(QRegion pixels) {
        if (!m_counting)
            return;
        if (!m_covered.isEmpty())
            pixels -= m_covered;
        for (const QRect& r : pixels)
            m_work += static_cast<long long>(r.width()) * r.height();
    }

    bool outside(const Rect& local, const QTransform& t) {
        if (local.width <= 0 || local.height <= 0) {
            ++m_stats.culled;
            return true;
        }
        // A pixel of slack for antialiased edges.
        QRectF device = t.mapRect(toQRect(local)).adjusted(-1, -1, 1, 1);
        if (device.intersects(m_area))
            return !hidden(device) ? false : true;
        ++m_stats.culled;
        return true;
    }

    /// Whether an item lays down any paint: a tap area is often a rectangle of no colour.
    static bool paints(const ShapeItem& item) {
        const bool filled = item.fill.type == Fill::Type::Linear ||
                            (item.fill.type == Fill::Type::Solid && item.fill.color.alpha > 0);
        const bool stroked = item.stroke.width > 0 && item.stroke.color.alpha > 0;
        return stroked || (filled && item.type != ShapeItem::Type::Line);
    }

    void shape(const Shape& shape, const QTransform& t, double a) {
        if (std::none_of(shape.items().begin(), shape.items().end(), paints) ||
            outside(shape.contentBounds(), t))
            return;
        const QRectF device = t.mapRect(toQRect(shape.contentBounds())).adjusted(-1, -1, 1, 1);
        if (m_backend && sharedShape(shape, t, a, device))
            return;
        // Large opaque upright rectangles, a screen's ground, are filled only where they show:
        // their whole pixels take exactly their colour, and the ring of pixels they only partly
        // cover is drawn as a path of its own. The shape's other items are drawn as they are, in
        // their order.
        if (!m_p.hasClipping() && a >= 1 && t.type() <= QTransform::TxScale &&
            std::any_of(shape.items().begin(), shape.items().end(),
                        [&](const ShapeItem& item) { return splitFill(item, t); })) {
            const QRect area = areaPixels();
            m_p.save();
            m_p.setOpacity(1);
            for (const ShapeItem& item : shape.items()) {
                if (!paints(item))
                    continue;
                const QRectF rect = deviceRect(item, t);
                const bool boxed = item.type != ShapeItem::Type::Line && item.type != ShapeItem::Type::Path;
                if (splitFill(item, t)) {
                    fillShown(rect, item, area);
                } else if (const QRect touched = touchedPixels(rect.adjusted(-2, -2, 2, 2)) & area;
                           !boxed || (!touched.isEmpty() && !holds(m_covered, touched))) {
                    m_p.setTransform(t);
                    drawItem(item);
                }
            }
            m_p.restore();
            drew(device);
            ++m_stats.painted;
            return;
        }
        drawItems(shape, t, a);
        drew(device);
        ++m_stats.painted;
    }

    /// Where a rectangle, rounded rectangle or ellipse lands, its outline included.
    QRectF deviceRect(const ShapeItem& item, const QTransform& t) const {
        const double w = item.stroke.width > 0 ? item.stroke.width / 2 : 0;
        const QRectF r = t.mapRect(toQRect(item.rect).adjusted(-w, -w, w, w));
        return QRectF(r.topLeft() * m_dpr, r.size() * m_dpr);
    }

    /// Whether `item` is an opaque upright rectangle without an outline whose whole pixels, at
    /// least `minSplitSide` each way, may be filled apart from its soft edges.
    bool splitFill(const ShapeItem& item, const QTransform& t) const {
        if (item.type != ShapeItem::Type::Rect || item.stroke.width > 0 || item.fill.type != Fill::Type::Solid ||
            item.fill.color.alpha < 1)
            return false;
        const QRect inner = innerPixels(deviceRect(item, t));
        return inner.width() >= minSplitSide && inner.height() >= minSplitSide;
    }

    /// Fills what shows of `item`, which lands on `rect` (device pixels): its whole pixels with
    /// plain fills, then the ring of pixels it only partly covers.
    void fillShown(const QRectF& rect, const ShapeItem& item, const QRect& area) {
        const QColor colour = toQColor(item.fill.color);
        auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
        const bool onWholePixels = whole(rect.left()) && whole(rect.top()) && whole(rect.right()) &&
                                   whole(rect.bottom());
        const QRect inner = onWholePixels ? rect.toRect() : innerPixels(rect);
        toPixels();
        m_p.setPen(Qt::NoPen);
        QRegion shown = QRegion(inner & area);
        if (!m_covered.isEmpty())
            shown -= m_covered;
        for (const QRect& piece : shown)
            m_p.fillRect(piece, colour);
        if (onWholePixels)
            return;
        const QRect ring = touchedPixels(rect) & area;
        if (ring.isEmpty() || holds(m_covered | inner, ring))
            return;
        QPainterPath edge;
        edge.setFillRule(Qt::OddEvenFill);
        edge.addRect(rect);
        edge.addRect(QRectF(inner));
        m_p.setBrush(colour);
        m_p.drawPath(edge);
    }

    void drawItems(const Shape& shape, const QTransform& t, double a) {
        m_p.setTransform(t);
        m_p.setOpacity(a);
        for (const ShapeItem& item : shape.items())
            drawItem(item);
    }

    /// One item, through the painter's transform and opacity as they stand.
    void drawItem(const ShapeItem& item) {
        if (!paints(item))
            return;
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
                m_p.drawLine(QPointF(item.points[0].x, item.points[0].y), QPointF(item.points[1].x, item.points[1].y));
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

    /// Curved art is copied from the one drawing the shape cache keeps of it where the ground it
    /// lands on is known: a part of a fresh image where nothing lies yet, or pixels of one opaque
    /// colour, such as an offer row's price box on its card. The same items at the same scale and
    /// the same place within a pixel give the same pixels on the same ground, so every row's card
    /// and price box is drawn once.
    bool sharedShape(const Shape& shape, const QTransform& t, double a, const QRectF& device) {
        if (t.type() > QTransform::TxScale || m_dpr != 1 ||
            m_p.compositionMode() != QPainter::CompositionMode_SourceOver)
            return false;
        bool curved = false;
        for (const ShapeItem& item : shape.items())
            curved = curved || item.type == ShapeItem::Type::RoundRect || item.type == ShapeItem::Type::Ellipse ||
                     item.type == ShapeItem::Type::Path;
        const QRect pixels = devicePixels(device);
        const long long area = static_cast<long long>(pixels.width()) * pixels.height();
        if (!curved || area < plainGroundArea)
            return false;
        const double wholeX = std::floor(t.dx()), wholeY = std::floor(t.dy());
        ShapeCache::Key key{shape.items(), t.m11(), t.m22(), t.dx() - wholeX, t.dy() - wholeY, a};
        // The shape drawn with its origin in the first pixel, on an image just holding it.
        const QTransform inPixel(t.m11(), 0, 0, t.m22(), key.fracX, key.fracY);
        const QRect extent = touchedPixels(inPixel.mapRect(toQRect(shape.contentBounds())).adjusted(-1, -1, 1, 1));
        const QPoint at(int(wholeX) + extent.left(), int(wholeY) + extent.top());
        if (m_fresh && area >= sharedShapeArea && !m_drawn.intersects(pixels)) {
            key.ground = 0;
        } else if (auto ground = plainGround(QRect(at, extent.size()))) {
            key.ground = *ground;
        } else {
            return false;
        }
        ShapeCache& shapes = m_backend->shapeCache();
        const ShapeCache::Entry* entry = shapes.find(key);
        if (!entry) {
            QImage image(extent.size(), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull())
                return false;
            image.fill(key.ground);
            QPainter q(&image);
            prepare(q);
            TreePainter inner(q, nullptr, QTransform(), QRectF(image.rect()));
            inner.drawItems(shape, inPixel * QTransform::fromTranslate(-extent.left(), -extent.top()), a);
            q.end();
            entry = &shapes.put(std::move(key), std::move(image), extent.topLeft());
        }
        m_p.save();
        m_p.resetTransform();
        m_p.setOpacity(1);
        m_p.drawImage(QPoint(int(wholeX) + entry->origin.x(), int(wholeY) + entry->origin.y()), entry->image);
        m_p.restore();
        drew(device);
        ++m_stats.painted;
        return true;
    }

    /// The one opaque colour of every pixel of `rect` in the image being painted (premultiplied
    /// ARGB); none when the target is no such image, `rect` is not wholly inside it or its pixels
    /// differ.
    std::optional<uint32_t> plainGround(const QRect& rect) const {
        QPaintEngine* engine = m_p.paintEngine();
        QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image)
            return std::nullopt;
        const auto& image = *static_cast<const QImage*>(device);
        if (image.format() != QImage::Format_ARGB32_Premultiplied || !image.rect().contains(rect))
            return std::nullopt;
        const auto* first = reinterpret_cast<const uint32_t*>(image.constScanLine(rect.top())) + rect.left();
        const uint32_t colour = *first;
        if (qAlpha(colour) != 255)
            return std::nullopt;
        const qsizetype stride = image.bytesPerLine() / 4;
        for (int y = 0; y < rect.height(); ++y) {
            // One test a line, so the loop over the line's pixels runs without branches.
            const uint32_t* line = first + y * stride;
            uint32_t differs = 0;
            for (int x = 0; x < rect.width(); ++x)
                differs |= line[x] ^ colour;
            if (differs)
                return std::nullopt;
        }
        return colour;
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
        const ShapedText* shaped = &m_texts->drawn(field);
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
        counted(t.mapRect(QRectF(0, 0, width, field.boxHeight())));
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
        const ShapedText* shaped = &m_texts->drawn(field);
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
        counted(t.mapRect(QRectF(0, 0, field.boxWidth(), field.shownHeight())));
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
        auto* picture = dynamic_cast<QtPicture*>(bmp.picture().get());
        if (!picture || outside(bmp.contentBounds(), t))
            return;
        auto* still = dynamic_cast<QtStillPicture*>(picture);
        const QImage& image = still && m_backend ? m_backend->stillPixels(*still) : picture->image();
        if (image.isNull())
            return;
        const double sx = picture->pixelsPerUnitX(), sy = picture->pixelsPerUnitY();
        QPoint at;
        if (drawnOneToOne(sx, sy, t, m_dpr, at)) {
            // One image pixel to one device pixel: snap to whole pixels, so a snapshot shows as
            // sharp as the art it was taken from, and the copy is a plain blit.
            blit(image, at, a, still && m_backend ? &m_backend->stillOpaqueArea(*still) : &picture->opaqueArea());
            return;
        }
        m_p.setOpacity(a);
        m_p.setTransform(QTransform::fromScale(1 / sx, 1 / sy) * t);
        m_p.setRenderHint(QPainter::SmoothPixmapTransform, bmp.smoothing());
        m_p.drawImage(QPointF(0, 0), image);
        drew(t.mapRect(QRectF(0, 0, image.width() / sx, image.height() / sy)));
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
        entry->lastPaint = paintNumber();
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
        entry->lastPaint = paintNumber();
        blit(entry->image, pixels.topLeft(), a);
        return true;
    }

    /// The ground and `before` painted into a new picture of the device, as this frame would
    /// paint them.
    QImage backdropOf(const std::vector<PaintPart>& before, const BackdropKey& key) {
        QImage image(key.size, key.format);
        if (image.isNull())
            return image;
        image.setDevicePixelRatio(key.dpr);
        image.fill(QColor::fromRgba(key.ground));
        QPainter q(&image);
        prepare(q);
        TreePainter inner(q, m_backend, m_topToDevice, m_area);
        inner.setSkipHidden(m_skipHidden);
        inner.setKeepLayers(m_keepLayers);
        inner.parts(before, nullptr);
        q.end();
        m_stats.painted += inner.stats().painted;
        m_stats.culled += inner.stats().culled;
        image.setDevicePixelRatio(1); // copied pixel for pixel
        return image;
    }

    /// `obj`'s content drawn through `toImage` into a new transparent image.
    QImage drawInto(const DisplayObject& obj, const QTransform& toImage, QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter q(&image);
        prepare(q);
        QTransform topToImage = toQTransform(obj.concatenatedMatrix().inverted()) * toImage;
        TreePainter inner(q, m_backend, topToImage, QRectF(QPointF(0, 0), QSizeF(size)), true);
        inner.content(obj, toImage, 1.0);
        q.end();
        return image;
    }

    uint64_t paintNumber() const { return m_backend ? m_backend->currentPaint() : 0; }

    /// Copies an image to the device, its top left at device pixel `at`: only the parts of it that
    /// no opaque art above covers. Where all of that is opaque by `opaque` (in the image's pixels),
    /// its pixels are copied as they are, which is what blending them would give, only faster.
    void blit(const QImage& image, QPoint at, double a, const QRegion* opaque = nullptr) {
        const QRect whole(at, image.size());
        const QRect inArea = whole & areaPixels();
        if (inArea.isEmpty()) {
            ++m_stats.culled;
            return;
        }
        QRegion shown(inArea);
        if (!m_covered.isEmpty())
            shown -= m_covered;
        if (shown.isEmpty()) {
            ++m_stats.culled;
            return;
        }
        m_p.save();
        toPixels();
        m_p.setOpacity(a);
        m_p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (opaque && a >= 1 && m_pathClips == 0 && (shown - opaque->translated(at)).isEmpty())
            m_p.setCompositionMode(QPainter::CompositionMode_Source);
        if (shown.rectCount() == 1 && shown.boundingRect() == whole) {
            m_p.drawImage(at, image);
        } else {
            for (const QRect& r : shown)
                m_p.drawImage(r.topLeft(), image, r.translated(-at));
        }
        m_p.restore();
        if (m_fresh)
            m_drawn += inArea;
        counted(shown);
        ++m_stats.painted;
    }

    QPainter& m_p;
    QtDisplayBackend* m_backend;
    TextCache m_ownTexts; // painting without a backend: shaped for this paint alone
    TextCache* m_texts;
    DrawingCache* m_drawings;
    QTransform m_topToDevice;
    QRectF m_area;
    double m_dpr;
    OpaqueFinder m_opaque;
    bool m_fresh;
    bool m_skipHidden = true;
    bool m_keepLayers = true;
    int m_pathClips = 0; // masks of other shapes than one upright rectangle that clip now
    bool m_counting = false; // counting the pixels that drawings lay down, in m_work
    long long m_work = 0;
    QRegion m_covered; // device pixels that opaque art over the object being painted hides
    QRegion m_drawn;   // in a fresh target, where something has been drawn
    PaintStats m_stats;

    static constexpr int sharedShapeArea = 128 * 128;
    // Smaller art on a plain ground is drawn again: checking its ground would cost about as much.
    static constexpr int plainGroundArea = 48 * 48;
    static constexpr int minSplitSide = 64;
};

QtDisplayBackend* qtBackendOf(const DisplayObject& obj) {
    auto* backend = dynamic_cast<QtDisplayBackend*>(&obj.runtime().backend());
    if (backend)
        backend->drawingCache().prune();
    return backend;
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

QTransform topToDeviceOf(const DisplayObject& root, const QTransform& deviceTransform) {
    if (const DisplayObject* parent = root.parent())
        return toQTransform(parent->concatenatedMatrix().inverted()) * deviceTransform;
    return deviceTransform;
}

} // namespace

PaintStats paintTree(QPainter& painter, const DisplayObject& root, const QTransform& deviceTransform,
                     PaintOptions options) {
    painter.save();
    QRectF area = paintableArea(painter);
    prepare(painter);
    QtDisplayBackend* backend = qtBackendOf(root);
    TreePainter tree(painter, backend, topToDeviceOf(root, deviceTransform), area);
    tree.setSkipHidden(options.skipHidden);
    tree.setKeepLayers(options.keepLayers);
    tree.object(root, deviceTransform, 1.0);
    painter.restore();
    if (backend)
        backend->paintEnded();
    return tree.stats();
}

PaintStats paintContent(QPainter& painter, const DisplayObject& source, const QTransform& toDevice) {
    painter.save();
    QRectF area = paintableArea(painter);
    prepare(painter);
    QTransform topToDevice = toQTransform(source.concatenatedMatrix().inverted()) * toDevice;
    TreePainter tree(painter, qtBackendOf(source), topToDevice, area, true);
    tree.content(source, toDevice, 1.0);
    painter.restore();
    return tree.stats();
}

QRegion opaqueContent(const DisplayObject& source, const QTransform& toImage, QSize size) {
    QTransform topToImage = toQTransform(source.concatenatedMatrix().inverted()) * toImage;
    auto* backend = dynamic_cast<QtDisplayBackend*>(&source.runtime().backend());
    OpaqueFinder finder(backend, topToImage, QRectF(QPointF(0, 0), QSizeF(size)), 1.0);
    return finder.content(source, toImage);
}

QTransform stageTransform(const Stage& stage, QSizeF size) {
    return QTransform::fromScale(size.width() / stage.stageWidth(), size.height() / stage.stageHeight());
}

namespace {

/// What a frame over a kept backdrop is painted on, when it can be: the whole of an image device,
/// over an opaque ground (a kept picture then stands for every pixel it holds).
std::optional<BackdropKey> backdropKey(QPainter& painter, const QRectF& area, const QTransform& toDevice,
                                       QColor background, const QtDisplayBackend& backend) {
    QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    if (!device || device->devType() != QInternal::Image || background.alpha() != 255)
        return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    const double dpr = painter.device()->devicePixelRatio();
    const QRect areaPixels = touchedPixels(QRectF(area.topLeft() * dpr, area.size() * dpr));
    if (areaPixels != image->rect())
        return std::nullopt;
    return BackdropKey{image->size(), image->format(), dpr, toDevice, backend.deviceScaleX(), backend.deviceScaleY(),
                       background.rgba()};
}

} // namespace

PaintStats paintFrame(QPainter& painter, const Stage& stage, QSizeF size, QColor background,
                      PaintOptions options) {
    painter.save();
    QRectF area = paintableArea(painter).intersected(QRectF(QPointF(0, 0), size));
    prepare(painter);
    const QTransform toDevice = stageTransform(stage, size);
    QtDisplayBackend* backend = qtBackendOf(stage);
    TreePainter tree(painter, backend, topToDeviceOf(stage, toDevice), area);
    tree.setSkipHidden(options.skipHidden);
    tree.setKeepLayers(options.keepLayers);
    const bool overBackdrop =
        backend && options.keepBackdrop && options.skipHidden &&
        tree.frameOverBackdrop(stage, toDevice, backend->backdrop(),
                               backdropKey(painter, area, toDevice, background, *backend));
    if (!overBackdrop)
        tree.frame(stage, toDevice, background);
    tree.markOverBackdrop(overBackdrop && backend->backdrop().holdsPicture());
    painter.restore();
    if (backend)
        backend->paintEnded();
    return tree.stats();
}

QImage renderStage(Runtime& rt, QSize size, QColor background) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    paintTree(p, rt.stage(), stageTransform(rt.stage(), QSizeF(size)));
    return image;
}

} // namespace pv::qt
