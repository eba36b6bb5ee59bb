/*
 * Finds the part of the stage that changes from frame to frame and keeps a picture of what is
 * painted around it. look() runs first in a frame: it walks down from the stage and leaves in
 * m_mover the steps to the first object that drew differently, and worthKeeping(), split() and
 * keep() all work from that path. keep() stores the picture with the looks of the objects around
 * the mover, and kept() checks them against the tree before it hands the picture out. afterKept()
 * then lists what is still to be painted over it.
 */
#include "platform/qt/display/Backdrop.h"

#include "platform/qt/display/Painter.h"

namespace pv::qt {

namespace {

// Compares control blocks, not objects, so it also works on expired tokens. A weak_ptr holds on to
// its control block, so a new object at a dead one's address does not pass for it.
bool sameOwner(const std::weak_ptr<const bool>& a, const std::weak_ptr<const bool>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

bool sameMatrix(const Matrix& m, const Matrix& n) {
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty;
}

/// A container that the painter draws child by child, in place: what is painted before and after
/// a child of it may then be painted apart.
const Container* plainContainer(const DisplayObject& obj) {
    // A PaintPart carries only a transform and an alpha, so children painted apart would lose a
    // mask's clip or the single cached drawing.
    if (obj.kind() == DisplayObject::Kind::Stage || !obj.visible() || obj.alpha() <= 0 || obj.isMask() ||
        obj.mask() || obj.cacheAsBitmap())
        return nullptr;
    return dynamic_cast<const Container*>(&obj);
}

// Positions here are child indices; look() stores them as Step::index.
std::vector<Look> looksOf(const Container& node) {
    std::vector<Look> looks;
    looks.reserve(static_cast<size_t>(node.numChildren()));
    for (int i = 0; i < node.numChildren(); ++i)
        looks.push_back(Look::of(*node.getChildAt(i)));
    return looks;
}

} // namespace

Placement Placement::of(const DisplayObject& obj) {
    Placement p;
    p.obj = &obj;
    p.life = obj.lifeToken();
    p.local = obj.localMatrix();
    p.alpha = obj.alpha();
    p.visible = obj.visible();
    p.cached = obj.cacheAsBitmap();
    p.isMask = obj.isMask();
    p.mask = obj.mask();
    // The concatenated matrix also catches a mask that moves because one of its ancestors did.
    if (p.mask) {
        p.maskRevision = p.mask->contentRevision();
        p.maskMatrix = p.mask->concatenatedMatrix();
    }
    return p;
}

bool Placement::sameAs(const Placement& o) const {
    return obj == o.obj && !life.expired() && sameOwner(life, o.life) && sameMatrix(local, o.local) &&
           alpha == o.alpha && visible == o.visible && cached == o.cached && isMask == o.isMask &&
           mask == o.mask && maskRevision == o.maskRevision && sameMatrix(maskMatrix, o.maskMatrix);
}

void Backdrop::look(const Stage& stage) {
    // The children of every object on the way down are noted for the next look; an object off
    // the way keeps what it had when last on it, so a list that starts moving again is found in
    // its first frame.
    std::erase_if(m_watch, [](const auto& entry) { return entry.second.life.expired(); });
    m_lastMover = std::move(m_mover);
    m_mover.clear();
    const Container* node = &stage;
    while (node) {
        Watch now{node->lifeToken(), looksOf(*node)};
        auto it = m_watch.find(node);
        // With no earlier list for this very object there is nothing to compare, so the path ends
        // at the object already noted, or stays empty at the stage.
        if (it == m_watch.end() || !sameOwner(it->second.life, now.life)) {
            m_watch[node] = std::move(now);
            break;
        }
        const std::vector<Look> was = std::move(it->second.children);
        it->second = std::move(now);
        const std::vector<Look>& children = it->second.children;
        size_t i = 0;
        // If A, B, C became A, X, B, C, this stops at 1 and X is the mover.
        while (i < was.size() && i < children.size() && children[i].sameAs(was[i]))
            ++i;
        if (i == children.size())
            break; // nothing here drew differently, or only children at the end went
        const Placement& child = children[i].placement;
        m_mover.push_back({child.obj, child.life, static_cast<int>(i)});
        // Past this test only the content revision differs, so the change lies inside the child
        // and the walk goes on down.
        if (i >= was.size() || !child.sameAs(was[i].placement))
            break; // moved, turned, shown, hidden or new: the whole child is the mover
        node = plainContainer(*child.obj);
    }

    const bool same = samePath(m_mover, m_lastMover);
    // A list dragged for three frames counts 1, 2, 3, and worthKeeping() holds from the second. A
    // still frame sets 0 but leaves m_pays alone, so the verdict stands when the same list moves
    // again.
    m_sameMover = same ? m_sameMover + 1 : (m_mover.empty() ? 0 : 1);
    if (!same && !m_mover.empty() && !samePath(m_mover, m_weighed))
        m_pays.reset();
}

bool Backdrop::samePath(const std::vector<Step>& a, const std::vector<Step>& b) {
    // An empty path equals nothing, not even another empty one, so still frames never count as a
    // repeated mover.
    bool same = !a.empty() && a.size() == b.size() && alive(a) && alive(b);
    for (size_t k = 0; same && k < a.size(); ++k)
        same = a[k].obj == b[k].obj && a[k].index == b[k].index && sameOwner(a[k].life, b[k].life);
    return same;
}

bool Backdrop::worthKeeping() const {
    return m_sameMover >= 2 && alive(m_mover);
}

bool Backdrop::alive(const std::vector<Step>& path) {
    for (const Step& s : path)
        if (s.life.expired())
            return false;
    return !path.empty();
}

bool Backdrop::splitAlong(const std::vector<Step>& path, const Stage& stage, const QTransform& stageToDevice,
                          std::vector<PaintPart>* before, std::vector<PaintPart>* after) const {
    if (!alive(path) || !stage.visible() || stage.alpha() <= 0 || stage.mask() || stage.cacheAsBitmap())
        return false;
    struct Level {
        const Container* node;
        QTransform t;
        double a;
        int index;
    };
    std::vector<Level> levels;
    const Container* node = &stage;
    // QTransform applies the left factor first: the stage's own matrix, then the device's.
    QTransform t = toQTransform(stage.localMatrix()) * stageToDevice;
    double a = stage.alpha();
    for (size_t k = 0; k < path.size(); ++k) {
        const Step& step = path[k];
        // The tree may have changed since the path was noted; the index is checked before it is
        // used.
        if (step.index >= node->numChildren() || node->getChildAt(step.index) != step.obj)
            return false;
        levels.push_back({node, t, a, step.index});
        // The mover is painted whole, so unlike the containers above it, it may be masked or
        // cached.
        if (k + 1 == path.size())
            break;
        node = plainContainer(*step.obj);
        if (!node)
            return false;
        t = toQTransform(node->localMatrix()) * t;
        a *= node->alpha();
    }
    if (before) {
        before->clear();
        for (const Level& l : levels)
            for (int i = 0; i < l.index; ++i)
                before->push_back({l.node->getChildAt(i), l.t, l.a});
    }
    if (after) {
        after->clear();
        // Goes from the innermost level outwards to keep paint order. With A, B, C on the stage
        // and the mover m in B between x and y, before is A, x and after is m, y, C.
        for (size_t k = levels.size(); k-- > 0;) {
            const Level& l = levels[k];
            for (int i = k + 1 == levels.size() ? l.index : l.index + 1; i < l.node->numChildren(); ++i)
                after->push_back({l.node->getChildAt(i), l.t, l.a});
        }
    }
    return true;
}

bool Backdrop::split(const Stage& stage, const QTransform& stageToDevice, std::vector<PaintPart>& before,
                     std::vector<PaintPart>& after) const {
    return splitAlong(m_mover, stage, stageToDevice, &before, &after) && !before.empty();
}

std::vector<PaintPart> Backdrop::afterKept(const Stage& stage, const QTransform& stageToDevice) const {
    std::vector<PaintPart> after;
    if (!m_kept || !splitAlong(m_kept->path, stage, stageToDevice, nullptr, &after))
        return {};
    if (m_kept->reach.isNull())
        return after;
    // The mover comes first and has no flag, so part k uses flag k - 1. kept() has checked that
    // the counts agree.
    std::vector<PaintPart> painted{after.front()};
    for (size_t k = 1; k < after.size(); ++k)
        if (m_kept->paintedEachFrame[k - 1])
            painted.push_back(after[k]);
    return painted;
}

const QImage* Backdrop::kept(const Stage& stage, const QTransform& stageToDevice, const BackdropKey& key,
                             const Ink& ink) {
    if (!m_kept)
        return nullptr;
    bool valid = m_kept->key == key;
    std::vector<PaintPart> before, after;
    valid = valid && splitAlong(m_kept->path, stage, stageToDevice, &before, &after) &&
            before.size() == m_kept->before.size();
    // The objects on the way down stand as they did; the mover itself may go anywhere.
    for (size_t k = 0; valid && k + 1 < m_kept->path.size(); ++k)
        valid = Placement::of(*m_kept->path[k].obj).sameAs(m_kept->pathPlacements[k]);
    for (size_t k = 0; valid && k < before.size(); ++k)
        valid = Look::of(*before[k].obj).sameAs(m_kept->before[k]);
    if (valid && !m_kept->reach.isNull()) {
        // What is kept beside the reach stays as it was; what is painted each frame may change
        // as long as it stays within the reach.
        valid = ink.reach(after.front()) == m_kept->reach && after.size() == m_kept->afterLooks.size() + 1;
        // From here on a failure comes from a part after the mover, not from the key, the parts
        // before it or the reach. Noting the path makes keepsBeside() false, so the next picture
        // for this mover is made without a reach.
        const bool placed = valid;
        for (size_t k = 1; valid && k < after.size(); ++k) {
            const Look now = Look::of(*after[k].obj);
            const Look& was = m_kept->afterLooks[k - 1];
            if (now.sameAs(was))
                continue;
            const QRect pixels = ink.pixels(after[k]);
            // A changed part flagged false is already in the picture with its old pixels, so it
            // fails at once.
            valid = m_kept->paintedEachFrame[k - 1] && now.placement.obj == was.placement.obj &&
                    (pixels.isNull() || m_kept->reach.contains(pixels));
        }
        if (placed && !valid)
            m_besideChanged = m_kept->path;
    }
    if (!valid) {
        m_kept.reset();
        return nullptr;
    }
    // Points into m_kept, so it lasts only until the picture is released, replaced or found stale.
    return &m_kept->image;
}

void Backdrop::keep(QImage image, const Stage& stage, const BackdropKey& key, QRect reach,
                    std::vector<bool> painted) {
    std::vector<PaintPart> before, after;
    // Only the objects are used here, so an identity transform will do.
    if (!splitAlong(m_mover, stage, QTransform(), &before, &after))
        return;
    Kept k{std::move(image), key, m_mover, {}, {}, {}, {}, {}};
    for (size_t i = 0; i + 1 < m_mover.size(); ++i)
        k.pathPlacements.push_back(Placement::of(*m_mover[i].obj));
    for (const PaintPart& part : before)
        k.before.push_back(Look::of(*part.obj));
    // Without a flag for each part after the mover the reach stays null, and afterKept() returns
    // them all.
    if (!reach.isNull() && painted.size() + 1 == after.size()) {
        k.reach = reach;
        k.paintedEachFrame = std::move(painted);
        for (size_t i = 1; i < after.size(); ++i)
            k.afterLooks.push_back(Look::of(*after[i].obj));
    }
    m_kept = std::move(k);
}

std::size_t Backdrop::bytes() const {
    return m_kept ? static_cast<std::size_t>(m_kept->image.sizeInBytes()) : 0;
}

} // namespace pv::qt
