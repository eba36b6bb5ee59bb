#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/display/Runtime.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSize>
#include <QTransform>

namespace pv::qt {

struct PaintStats {
    int painted = 0; // shapes, texts and bitmaps drawn
    int culled = 0;  // skipped because they lie wholly outside the painted area
    bool overBackdrop = false; // the frame copied a kept backdrop and painted only what moves over it
};

struct PaintOptions {
    /// Leaves out what opaque art above hides (false: every object is painted, as a reference).
    bool skipHidden = true;
    /// Lets a frame copy the kept picture of what lies under and before a part of the stage that
    /// only moves, instead of painting it again (false: painted whole, as a reference).
    bool keepBackdrop = true;
    /// Keeps the layers right on the stage that stand still as images (false: each is drawn every
    /// time, so a frame does not hang on the frames before it).
    bool keepLayers = true;
};

/// Paints `root` and its visible children: `deviceTransform` maps the root's parent space to the
/// painter's device. Masks clip, masks themselves are not drawn, alpha multiplies down the tree,
/// and whatever lies wholly outside the painter's clip (or device) is skipped.
///
///     QPainter p(&image);
///     pv::qt::paintTree(p, rt.stage(), pv::qt::stageTransform(rt.stage(), image.size()));
PaintStats paintTree(QPainter& painter, const DisplayObject& root, const QTransform& deviceTransform,
                     PaintOptions options = {});

/// Paints `source`'s content through `toDevice` (its own position, alpha and visibility left out),
/// as a snapshot draws it.
PaintStats paintContent(QPainter& painter, const DisplayObject& source, const QTransform& toDevice);

/// The exact-fit stretch of the stage canvas onto `size` pixels, top-left aligned.
QTransform stageTransform(const Stage& stage, QSizeF size);

/// One frame of the stage window: the stage stretched onto `size` pixels over `background`, the
/// ground filled only where the stage leaves it in sight.
///
///     QPainter p(&window);
///     pv::qt::paintFrame(p, rt.stage(), window.size(), Qt::white);
PaintStats paintFrame(QPainter& painter, const Stage& stage, QSizeF size, QColor background,
                      PaintOptions options = {});

/// The pixels of an image of `size` that `source`'s content, drawn through `toImage`, covers with
/// opaque paint (found from the art, not from pixels; it may leave some out, never adds any).
QRegion opaqueContent(const DisplayObject& source, const QTransform& toImage, QSize size);

/// The stage painted into a new image of `size` pixels over `background`.
QImage renderStage(Runtime& rt, QSize size, QColor background = Qt::white);

inline QTransform toQTransform(const Matrix& m) {
    return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

} // namespace pv::qt
