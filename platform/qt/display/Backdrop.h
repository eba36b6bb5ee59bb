#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/display/Stage.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QTransform>

#include <QRect>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pv::qt {

/// Where an object stands and how it shows, apart from what it draws.
struct Placement {
    const DisplayObject* obj = nullptr;
    std::weak_ptr<const bool> life;
    Matrix local;
    double alpha = 1;
    bool visible = true;
    bool cached = false;
    bool isMask = false;
    const DisplayObject* mask = nullptr;
    uint64_t maskRevision = 0;
    Matrix maskMatrix;

    static Placement of(const DisplayObject& obj);
    /// The same live object, standing and showing the same.
    bool sameAs(const Placement& other) const;
};

/// A placement and what the object drew under it.
struct Look {
    Placement placement;
    uint64_t revision = 0;

    static Look of(const DisplayObject& obj) { return {Placement::of(obj), obj.contentRevision()}; }
    bool sameAs(const Look& other) const { return revision == other.revision && placement.sameAs(other.placement); }
};

/// One object to paint, with the transform and alpha of its parent.
struct PaintPart {
    const DisplayObject* obj = nullptr;
    QTransform parentToDevice;
    double alpha = 1;
};

/// What a frame is painted on: the same key, the same pixels for the same tree.
struct BackdropKey {
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    double dpr = 1;
    QTransform toDevice;
    double scaleX = 1, scaleY = 1; // the backend's device scale, at which still pictures draw
    QRgb ground = 0;
    bool operator==(const BackdropKey&) const = default;
};

/// The kept picture of what a frame draws before the part of the stage that moves. While only
/// that part and what lies over it change from frame to frame (a list dragged inside a window over
/// the home screen), a frame is this picture and those parts painted over it, not the whole stage.
///
/// Each frame, `look` compares the tree with what it last saw, from the stage down along the
/// objects that changed, to the first object in paint order that drew differently: the mover. Once
/// the same mover comes first twice running, the painter weighs it once (is what lies before it
/// more than one ground?) and, where a picture pays, keeps the picture of everything before it.
/// A mover held inside a mask paints only within its reach (the mask's pixels): the parts after it
/// that lie wholly beside that reach are kept in the picture too, and only those within it are
/// painted each frame. The picture is used while every object before the mover draws and stands as
/// it did, every kept part after it too, the reach is the same, and so are the device, the stage's
/// transform and the ground; otherwise it is let go.
///
///     backdrop.look(stage);
///     if (const QImage* kept = backdrop.kept(stage, toDevice, key, ink)) ... paint kept, then
///         backdrop.afterKept(stage, toDevice) ...
class Backdrop {
public:
    /// Compares the tree with the last frame's and notes the mover.
    void look(const Stage& stage);
    /// Whether the same mover has come first in the last two frames, so its backdrop may be worth
    /// keeping.
    bool worthKeeping() const;
    /// Whether the painter has weighed a kept picture for the noted mover, and what it found: a
    /// mover whose backdrop does not pay is painted whole while it stays the mover.
    bool weighed() const { return m_pays.has_value(); }
    void weigh(bool pays) {
        m_pays = pays;
        m_weighed = m_mover;
    }
    bool pays() const { return m_pays.value_or(false); }
    /// Whether parts beside the mover's reach may be kept: not once one of them has changed while
    /// the same mover moved (they are then painted each frame, not kept again each frame).
    bool keepsBeside() const { return !samePath(m_mover, m_besideChanged); }
    /// What the painter knows of a part: the device pixels that it paints (a rectangle holding
    /// them, null when it paints none) and, for a mover, its reach.
    struct Ink {
        std::function<QRect(const PaintPart&)> pixels;
        std::function<QRect(const PaintPart&)> reach;
    };
    /// The kept picture if it still shows what it showed for `key`; a stale one is let go.
    const QImage* kept(const Stage& stage, const QTransform& stageToDevice, const BackdropKey& key, const Ink& ink);
    /// The parts before the noted mover, in paint order (empty when there is none, or it has nothing
    /// before it), and those from the mover on.
    bool split(const Stage& stage, const QTransform& stageToDevice, std::vector<PaintPart>& before,
               std::vector<PaintPart>& after) const;
    /// The parts of the kept picture painted each frame: its mover and those after it not kept.
    std::vector<PaintPart> afterKept(const Stage& stage, const QTransform& stageToDevice) const;
    /// Keeps `image`, painted from the parts before the noted mover and, with a `reach`, those
    /// after it marked false in `painted` (one flag for each part after the mover, in order).
    void keep(QImage image, const Stage& stage, const BackdropKey& key, QRect reach = {},
              std::vector<bool> painted = {});
    /// Lets the picture go.
    void release() { m_kept.reset(); }
    /// The bytes the picture holds.
    std::size_t bytes() const;
    bool holdsPicture() const { return m_kept.has_value(); }

private:
    struct Watch {
        std::weak_ptr<const bool> life;
        std::vector<Look> children;
    };
    struct Step {
        const DisplayObject* obj;
        std::weak_ptr<const bool> life;
        int index; // among its parent's children
    };
    struct Kept {
        QImage image;
        BackdropKey key;
        std::vector<Step> path;
        std::vector<Placement> pathPlacements;
        std::vector<Look> before;
        QRect reach;                      // null: every part after the mover is painted each frame
        std::vector<Look> afterLooks;     // the parts after the mover
        std::vector<bool> paintedEachFrame; // for each of them, whether it lies within the reach
    };

    static bool alive(const std::vector<Step>& path);
    static bool samePath(const std::vector<Step>& a, const std::vector<Step>& b);
    bool splitAlong(const std::vector<Step>& path, const Stage& stage, const QTransform& stageToDevice,
                    std::vector<PaintPart>* before, std::vector<PaintPart>* after) const;

    std::unordered_map<const DisplayObject*, Watch> m_watch;
    std::vector<Step> m_mover;     // from the stage's child down to the mover
    std::vector<Step> m_lastMover; // the frame before's
    int m_sameMover = 0;           // frames running with the same mover
    std::optional<bool> m_pays;    // whether a kept picture pays for that mover, once weighed
    std::vector<Step> m_weighed;   // the mover last weighed: a list flicked again is not weighed again
    std::vector<Step> m_besideChanged; // a mover beside whose reach a kept part changed
    std::optional<Kept> m_kept;
};

} // namespace pv::qt
