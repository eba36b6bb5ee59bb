/*
 * Builds small display trees for the Qt display tests and measures the images painted from them. A
 * world owns the backend, the loaded art and the runtime built on both. The add helpers hand each
 * new object to a container and return a plain pointer for further setup. The pixel helpers work
 * on the finished image and report where, or in how many separate bands, something was painted.
 */
#pragma once

#include "platform/display/AssetLibrary.h"
#include "platform/display/Runtime.h"
#include "platform/display/Shape.h"
#include "platform/display/TextField.h"
#include "platform/qt/display/QtDisplayBackend.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace pv::qt::test {

/// A fresh runtime on the Qt backend with the sample art.
struct QtWorld {
    explicit QtWorld(double deviceScale = 1)
        : backend(deviceScale)
        , assets(AssetLibrary::loadFolder(PV_QTDISPLAY_ASSETS))
        , rt(backend, assets) {}
    // Declared in the order they are needed: the runtime is built from the backend and the assets,
    // and being last it is destroyed first.
    QtDisplayBackend backend;
    AssetLibrary assets;
    Runtime rt;
};

inline ShapeItem rectItem(Rect r, uint32_t rgb, double alpha = 1) {
    ShapeItem item;
    item.type = ShapeItem::Type::Rect;
    item.rect = r;
    item.fill = Fill::solid({rgb, alpha});
    return item;
}

inline ShapeItem roundRectItem(Rect r, uint32_t rgb, double alpha, double radius) {
    ShapeItem item;
    item.type = ShapeItem::Type::RoundRect;
    item.rect = r;
    item.radius = radius;
    item.fill = Fill::solid({rgb, alpha});
    return item;
}

// The container takes over the new object, so the returned pointer is for use, not for deleting.
template <class T> T* add(Container& into, Runtime& rt) {
    return into.addChild(Owned<T>(new T(rt)));
}

inline Shape* addRect(Container& into, Runtime& rt, Rect r, uint32_t rgb) {
    Shape* s = add<Shape>(into, rt);
    s->add(rectItem(r, rgb));
    return s;
}

inline TextField* addText(Container& into, Runtime& rt, Rect box, const std::string& text, double size = 30,
                          TextAlign align = TextAlign::Left) {
    TextField* t = add<TextField>(into, rt);
    TextStyle style;
    style.size = size;
    style.color = {0x000000, 1};
    style.align = align;
    t->setStyle(style);
    t->setPosition(box.x, box.y);
    t->setWidth(box.width);
    t->setHeight(box.height);
    t->setText(text);
    return t;
}

/// An offer-like row, 630 by 329: a soft shadow, an opaque card with an outline, a badge and a text.
inline Owned<Container> offerLikeRow(Runtime& rt, const std::string& text) {
    auto box = Owned<Container>(new Container(rt));
    Shape* card = box->addChild(Owned<Shape>(new Shape(rt)));
    // The shadow goes in before the face and reaches down to y 304, the face to 299.5, so a strip
    // of about 4.5 units shows below the card.
    card->add(roundRectItem({0, 4, 630, 300}, 0x000000, 0.18, 18));
    ShapeItem face = roundRectItem({0.5, 0.5, 629, 299}, 0xFFFFFF, 1, 18);
    face.stroke = {1, {0xDCE1E7, 1}};
    card->add(face);
    Shape* badge = box->addChild(Owned<Shape>(new Shape(rt)));
    // The radius of 20 is half the height of 40, which rounds the ends fully.
    badge->add(roundRectItem({20, 214, 150, 40}, 0xC9A227, 1, 20));
    addText(*box, rt, {20, 12, 430, 62}, text, 26);
    return box;
}

inline bool isDark(QRgb c) {
    return qGray(c) < 160;
}
inline bool isWhite(QRgb c) {
    return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250;
}

/// The smallest rectangle holding every pixel that `pred` accepts, null when none does.
template <class Pred> QRect inkBounds(const QImage& image, Pred pred, QRect within = QRect()) {
    if (within.isNull())
        within = image.rect();
    // The limits start inside out, so the first accepted pixel sets all four.
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (pred(image.pixel(x, y))) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    // Both corners are inclusive: a single hit at (3, 4) gives a rectangle of 1 by 1.
    return l == INT_MAX ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

/// Runs of rows holding ink, top to bottom: one per painted line of text.
inline int inkBands(const QImage& image, QRect within) {
    int bands = 0;
    bool inBand = false;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        bool ink = false;
        for (int x = within.left(); x <= within.right() && !ink; ++x)
            ink = isDark(image.pixel(x, y));
        // Counts only the step from a blank row to an inked one: blank, ink, ink, blank, ink makes
        // two bands.
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

} // namespace pv::qt::test
