/*
 * Keeps the tree of display objects: their placement, events, hit testing and ownership.
 * Containers own their children, and a child points back at its parent without owning it. A change
 * climbs that chain through changed() or moved(), raising revision counts that tell containers
 * when their kept bounds are stale. Points go the other way: hit testing maps them down into a
 * child's space with the inverse of its matrix. Joining or leaving the stage sends events through
 * the subtree, and since listeners may alter the tree, the walks that call them hold weak
 * references.
 */
#include "platform/display/DisplayObject.h"

#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pv {

// An owning pointer that lets go hands the object to its runtime's dispose() and does not delete
// it here.
void DeferredDelete::operator()(DisplayObject* obj) const {
    if (obj)
        obj->runtime().dispose(obj);
}

namespace {
// The block the latest `new` of a display object took; its constructor claims it.
thread_local const char* lastBlock = nullptr;
thread_local std::size_t lastBlockSize = 0;
std::size_t liveObjects = 0;
} // namespace

// The base constructor cannot know how large the derived object is, so the block's start and size
// are noted here for it to pick up.
void* DisplayObject::operator new(std::size_t size) {
    void* p = ::operator new(size);
    lastBlock = static_cast<const char*>(p);
    lastBlockSize = size;
    return p;
}

void DisplayObject::operator delete(void* p) noexcept {
    ::operator delete(p);
}

std::size_t DisplayObject::liveCount() {
    return liveObjects;
}

DisplayObject::DisplayObject(Runtime& rt, Kind kind)
    : m_rt(rt)
    , m_kind(kind) {
    const char* self = reinterpret_cast<const char*>(this);
    // A range check, not equality, because the base part may sit at an offset inside the block. An
    // object built elsewhere, such as on the stack or as a member, fails it and knows only its
    // base part.
    if (lastBlock && self >= lastBlock && self < lastBlock + lastBlockSize) {
        m_extent = lastBlock;
        m_extentSize = lastBlockSize;
    } else {
        m_extent = self;
        m_extentSize = sizeof(DisplayObject);
    }
    // Cleared once claimed, or a display object built as a member of this one would take the same
    // block for its own.
    lastBlock = nullptr;
    ++liveObjects;
    m_rt.m_live.insert(this);
}

// Tells whether an address lies inside this object, fields of derived classes included when the
// block was claimed; the end is exclusive.
bool DisplayObject::holdsAddress(const void* p) const {
    const char* c = static_cast<const char*>(p);
    return c >= m_extent && c < m_extent + m_extentSize;
}

DisplayObject::~DisplayObject() {
    --liveObjects;
    m_rt.m_live.erase(this);
    m_kept.clear();
    m_rt.clearDrag(this);
    m_rt.tweens().killTweensOf(*this);
    // The mask can outlive this object, so its user count must drop here.
    if (auto* m = m_mask.get())
        --m->m_maskUsers;
    m_life.reset();
}

// Raising the count on every ancestor is what makes Container::contentBounds() compute again at
// each level above.
void DisplayObject::changed() {
    for (DisplayObject* o = this; o; o = o->m_parent)
        ++o->m_contentRevision;
    m_rt.markChanged();
}

void DisplayObject::moved() {
    // Where an object stands is part of its parent's drawing, not of its own.
    for (DisplayObject* o = m_parent; o; o = o->m_parent)
        ++o->m_contentRevision;
    m_rt.markChanged();
}

void DisplayObject::setCacheAsBitmap(bool v) {
    if (v != m_cacheAsBitmap) {
        m_cacheAsBitmap = v;
        moved();
    }
}

void DisplayObject::listenerAdded(std::string_view type) {
    if (type == EventType::EnterFrame)
        m_rt.watchEnterFrame(this);
}

void DisplayObject::setX(double v) {
    // Compared after conversion, so a move too small to change the converted value marks nothing.
    v = toTwentieths(v);
    if (v != m_x) {
        m_x = v;
        moved();
    }
}

void DisplayObject::setY(double v) {
    v = toTwentieths(v);
    if (v != m_y) {
        m_y = v;
        moved();
    }
}

void DisplayObject::setScaleX(double v) {
    if (v != m_scaleX) {
        m_scaleX = v;
        moved();
    }
}

void DisplayObject::setScaleY(double v) {
    if (v != m_scaleY) {
        m_scaleY = v;
        moved();
    }
}

void DisplayObject::setRotation(double degrees) {
    // Held in (-180, 180] as the art tools write it.
    double r = std::fmod(degrees, 360.0);
    // 270 becomes -90, and -180 becomes 180, so equal angles compare equal and localMatrix() meets
    // quarter turns in one form.
    if (r > 180)
        r -= 360;
    if (r <= -180)
        r += 360;
    if (r != m_rotation) {
        m_rotation = r;
        moved();
    }
}

void DisplayObject::setAlpha(double v) {
    if (v != m_alpha) {
        m_alpha = v;
        moved();
    }
}

void DisplayObject::setVisible(bool v) {
    if (v != m_visible) {
        m_visible = v;
        moved();
    }
}

double DisplayObject::width() const {
    return bounds(nullptr).width;
}
double DisplayObject::height() const {
    return bounds(nullptr).height;
}

namespace {
bool quarterTurned(double rotation) {
    double r = std::abs(std::fmod(rotation, 180.0));
    // True when the angle is nearer to a quarter turn than to 0 or 180: 60 gives 30, which is
    // under 45, while 30 gives 60.
    return std::abs(r - 90) < 45;
}
} // namespace

void DisplayObject::setWidth(double w) {
    Rect local = contentBounds();
    if (quarterTurned(m_rotation)) {
        // When turned, the content's height lies along the parent's x axis. Content 200 by 50 at
        // 90 degrees takes setWidth(100) as scaleY = 2. Empty content has nothing to scale and is
        // left alone.
        if (local.height > 0)
            setScaleY(w / local.height);
    } else if (local.width > 0) {
        setScaleX(w / local.width);
    }
}

void DisplayObject::setHeight(double h) {
    Rect local = contentBounds();
    if (quarterTurned(m_rotation)) {
        if (local.width > 0)
            setScaleX(h / local.width);
    } else if (local.height > 0) {
        setScaleY(h / local.height);
    }
}

DisplayObject* DisplayObject::mask() const {
    return m_mask.get();
}

void DisplayObject::setMask(DisplayObject* mask) {
    // A mask is left out of its parent's bounds, so its parent's drawing changes with it too.
    if (auto* old = m_mask.get()) {
        // Counted down before the new mask is counted up, so setting the same mask again leaves
        // its count as it was.
        --old->m_maskUsers;
        old->moved();
    }
    m_mask = mask;
    if (mask) {
        ++mask->m_maskUsers;
        mask->moved();
    }
    changed();
}

Stage* DisplayObject::stage() const {
    const DisplayObject* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top->m_kind == Kind::Stage ? static_cast<Stage*>(const_cast<DisplayObject*>(top)) : nullptr;
}

DisplayObject* DisplayObject::root() const {
    // The child of the stage that holds this object (the app's root), or the top of a loose tree.
    const DisplayObject* obj = this;
    while (obj->m_parent && obj->m_parent->m_kind != Kind::Stage)
        obj = obj->m_parent;
    return const_cast<DisplayObject*>(obj);
}

Matrix DisplayObject::localMatrix() const {
    double rad = m_rotation * std::numbers::pi / 180.0;
    double cs = std::cos(rad), sn = std::sin(rad);
    // Sine and cosine of some quarter turns come out slightly off in floating point; exact values
    // keep edges parallel to the axes.
    if (m_rotation == 0) {
        cs = 1;
        sn = 0;
    } else if (m_rotation == 90) {
        cs = 0;
        sn = 1;
    } else if (m_rotation == -90) {
        cs = 0;
        sn = -1;
    } else if (m_rotation == 180) {
        cs = -1;
        sn = 0;
    }
    return {cs * m_scaleX, sn * m_scaleX, -sn * m_scaleY, cs * m_scaleY, m_x, m_y};
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = localMatrix();
    for (const DisplayObject* p = m_parent; p; p = p->m_parent)
        m = p->localMatrix() * m;
    return m;
}

Rect DisplayObject::bounds(const DisplayObject* space) const {
    Rect local = contentBounds();
    if (space == this)
        return local;
    // A null space means the parent's. Otherwise both matrices lead to the top of the tree, so the
    // answer is meaningful only when both objects share one.
    Matrix toSpace = space ? space->concatenatedMatrix().inverted() * concatenatedMatrix() : localMatrix();
    if (local.empty()) {
        // Empty content still has a place: a zero-sized rectangle at the object's origin.
        Point at = toSpace.map({0, 0});
        return {at.x, at.y, 0, 0};
    }
    return toSpace.mapRect(local);
}

bool DisplayObject::dispatchEvent(Event& e) {
    // The path is fixed before any listener runs: later changes to the tree do not alter it.
    // Only a bubbling event has one; added and removed events go to every object of a subtree.
    std::vector<Weak<DisplayObject>> ancestors;
    if (e.bubbles())
        for (DisplayObject* p = m_parent; p; p = p->m_parent)
            ancestors.emplace_back(p);

    m_rt.beginDispatch();
    e.m_target = this;
    e.m_stopped = e.m_stoppedNow = false;

    auto runAt = [&](DisplayObject* obj, EventPhase phase, bool capture) {
        e.m_phase = phase;
        e.m_currentTarget = obj;
        if (auto* pe = dynamic_cast<PointerEvent*>(&e)) {
            Point local = obj->globalToLocal({pe->stageX, pe->stageY});
            pe->localX = local.x;
            pe->localY = local.y;
        }
        obj->invokeListeners(e, capture);
    };

    if (e.bubbles()) {
        // Capture goes from the top of the tree down; an ancestor destroyed meanwhile comes back
        // null and is skipped.
        for (auto it = ancestors.rbegin(); it != ancestors.rend() && !e.m_stopped; ++it)
            if (auto* obj = it->get())
                runAt(obj, EventPhase::Capturing, true);
    }
    if (!e.m_stopped)
        runAt(this, EventPhase::AtTarget, false);
    if (e.bubbles()) {
        for (auto it = ancestors.begin(); it != ancestors.end() && !e.m_stopped; ++it)
            if (auto* obj = it->get())
                runAt(obj, EventPhase::Bubbling, false);
    }
    e.m_phase = EventPhase::None;
    e.m_currentTarget = nullptr;
    m_rt.endDispatch();
    return !e.isDefaultPrevented();
}

void DisplayObject::click() {
    // Aims at the middle of the bounds, in stage coordinates or those of the loose tree's root. No
    // hit test is made, so covered objects get the click too.
    Rect b = bounds(stage() ? static_cast<const DisplayObject*>(stage()) : root());
    PointerEvent e(std::string(EventType::Click), b.x + b.width / 2, b.y + b.height / 2);
    dispatchEvent(e);
}

void DisplayObject::startDrag(bool lockCenter, std::optional<Rect> bounds) {
    m_rt.setDrag(this, lockCenter, bounds);
}

void DisplayObject::stopDrag() {
    m_rt.clearDrag(this);
}

bool DisplayObject::clippedByMask(Point localPoint) const {
    DisplayObject* m = m_mask.get();
    if (!m)
        return false;
    // The mask may sit anywhere in the tree, so the point travels through stage space.
    Point stagePoint = localToGlobal(localPoint);
    return !m->hitTestPoint(stagePoint.x, stagePoint.y);
}

DisplayObject::Hit DisplayObject::hitTest(Point) {
    return {};
}

bool DisplayObject::hitTestPoint(double stageX, double stageY) {
    Point local = globalToLocal({stageX, stageY});
    // A mask counts by its shape even though it is not drawn.
    struct Probe {
        static bool run(DisplayObject& obj, Point p) {
            // Bitmaps and text count with their whole box; a shape must also pass its own
            // hitTest().
            if (obj.kind() == Kind::Shape || obj.kind() == Kind::Bitmap || obj.kind() == Kind::Text)
                return obj.contentBounds().contains(p) && (obj.kind() != Kind::Shape || obj.hitTest(p).hit);
            if (auto* c = dynamic_cast<Container*>(&obj)) {
                for (int i = c->numChildren() - 1; i >= 0; --i) {
                    DisplayObject* child = c->getChildAt(i);
                    if (!child->visible() && !child->isMask())
                        continue;
                    if (run(*child, child->localMatrix().inverted().map(p)))
                        return true;
                }
            }
            return false;
        }
    };
    return Probe::run(*this, local);
}

void DisplayObject::enteringStage() {
    m_beenOnStage = true;
    Event e{std::string(EventType::AddedToStage)};
    dispatchEvent(e);
}

void DisplayObject::leavingStage() {
    if (m_rt.stage().focus() == this)
        m_rt.stage().setFocus(nullptr);
    Event e{std::string(EventType::RemovedFromStage)};
    dispatchEvent(e);
}

// Container

Container::Container(Runtime& rt, Kind kind)
    : DisplayObject(rt, kind) {}

Container::~Container() {
    // Releasing a child only hands it to dispose(), so it may outlive this container and must not
    // keep pointing at it.
    for (auto& child : m_children)
        child->m_parent = nullptr;
    m_children.clear();
}

void Container::insertChild(Owned<DisplayObject> child, int index) {
    if (!child)
        return;
    index = std::clamp(index, 0, numChildren());
    DisplayObject* raw = child.get();
    // Parent and list are set before the stage event, so listeners find the child in place.
    raw->m_parent = this;
    m_children.insert(m_children.begin() + index, std::move(child));
    changed();
    if (onStage())
        raw->enteringStage();
}

DisplayObject* Container::addChild(DisplayObject* existing) {
    return addChildAt(existing, numChildren());
}

DisplayObject* Container::addChildAt(DisplayObject* existing, int index) {
    if (!existing || existing == this)
        return existing;
    Container* from = existing->m_parent;
    if (!from)
        return existing; // a loose object is added through its owning pointer
    if (from == this) {
        setChildIndex(existing, std::clamp(index, 0, numChildren() - 1));
        return existing;
    }
    // Noted before detaching: a move between two parents on the stage raises no stage events.
    bool wasOnStage = existing->onStage();
    Owned<DisplayObject> owned = from->detach(from->getChildIndex(existing));
    if (wasOnStage && !onStage())
        existing->leavingStage();
    // Clamped only now, since listeners of the removal may have changed the number of children.
    index = std::clamp(index, 0, numChildren());
    existing->m_parent = this;
    m_children.insert(m_children.begin() + index, std::move(owned));
    changed();
    if (!wasOnStage && onStage())
        existing->enteringStage();
    return existing;
}

// The index must be valid, and stage events are left to the caller.
Owned<DisplayObject> Container::detach(int index) {
    Owned<DisplayObject> owned = std::move(m_children[static_cast<size_t>(index)]);
    m_children.erase(m_children.begin() + index);
    owned->m_parent = nullptr;
    changed();
    return owned;
}

Owned<DisplayObject> Container::removeChild(DisplayObject* child) {
    int index = getChildIndex(child);
    if (index < 0)
        return Owned<DisplayObject>(nullptr);
    return removeChildAt(index);
}

Owned<DisplayObject> Container::removeChildAt(int index) {
    if (index < 0 || index >= numChildren())
        return Owned<DisplayObject>(nullptr);
    bool wasOnStage = onStage();
    DisplayObject* raw = m_children[static_cast<size_t>(index)].get();
    if (wasOnStage) {
        // The event goes out while the child is still attached, so listeners can still reach the
        // stage through it.
        raw->leavingStage();
        index = getChildIndex(raw); // a listener may have moved it
        if (index < 0)
            return Owned<DisplayObject>(nullptr);
    }
    return detach(index);
}

void Container::removeChildren() {
    while (numChildren() > 0)
        removeChildAt(numChildren() - 1);
}

DisplayObject* Container::getChildAt(int index) const {
    if (index < 0 || index >= numChildren())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

int Container::getChildIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

void Container::setChildIndex(DisplayObject* child, int index) {
    int from = getChildIndex(child);
    if (from < 0)
        return;
    // The index counts places after the child is taken out: with A, B, C, moving A to 2 gives B,
    // C, A.
    index = std::clamp(index, 0, numChildren() - 1);
    if (from == index)
        return;
    Owned<DisplayObject> owned = std::move(m_children[static_cast<size_t>(from)]);
    m_children.erase(m_children.begin() + from);
    m_children.insert(m_children.begin() + index, std::move(owned));
    changed();
}

bool Container::contains(const DisplayObject* obj) const {
    for (const DisplayObject* p = obj; p; p = p->parent())
        if (p == this)
            return true;
    return false;
}

DisplayObject* Container::getChildByName(std::string_view name) const {
    for (auto& child : m_children)
        if (child->name() == name)
            return child.get();
    return nullptr;
}

// Walks a dotted path of names: "panel.ok" finds ok inside panel. An empty path, a missing name or
// a step through something that is no container gives null.
DisplayObject* Container::find(std::string_view path) const {
    const Container* at = this;
    DisplayObject* found = nullptr;
    while (!path.empty()) {
        if (!at)
            return nullptr;
        size_t dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        found = at->getChildByName(part);
        if (!found)
            return nullptr;
        if (dot == std::string_view::npos)
            break;
        path.remove_prefix(dot + 1);
        at = dynamic_cast<Container*>(found);
    }
    return found;
}

Rect Container::contentBounds() const {
    // Kept until something inside changes or moves: a painter asks at every level of the tree.
    if (m_boundsKnown && m_boundsRevision == contentRevision())
        return m_bounds;
    Rect r;
    for (auto& child : m_children) {
        // Masks are left out, while hidden children still count.
        if (child->isMask())
            continue;
        Rect cb = child->contentBounds();
        if (cb.empty())
            continue;
        r = r.united(child->localMatrix().mapRect(cb));
    }
    m_bounds = r;
    m_boundsRevision = contentRevision();
    m_boundsKnown = true;
    return r;
}

DisplayObject::Hit Container::hitTest(Point p) {
    if (clippedByMask(p))
        return {};
    for (int i = numChildren() - 1; i >= 0; --i) {
        DisplayObject* child = m_children[static_cast<size_t>(i)].get();
        if (!child->visible() || child->isMask())
            continue;
        Hit h = child->hitTest(child->localMatrix().inverted().map(p));
        if (!h.hit)
            continue;
        // A child that hits without naming a target, as a bitmap does, leaves the tap to this
        // container; with mouse children off, it takes every child's tap.
        DisplayObject* target = m_mouseChildren ? h.target : nullptr;
        if (!target && !mouseEnabled())
            continue; // this container takes no taps itself: look further down
        return {true, target ? target : this};
    }
    return {};
}

void Container::enteringStage() {
    DisplayObject::enteringStage();
    // Listeners may remove or destroy children, so the walk uses a weak copy of the list and
    // checks the stage again.
    std::vector<Weak<DisplayObject>> kids;
    for (auto& child : m_children)
        kids.emplace_back(child.get());
    for (auto& k : kids)
        if (auto* c = k.get(); c && c->onStage())
            c->enteringStage();
}

void Container::leavingStage() {
    DisplayObject::leavingStage();
    std::vector<Weak<DisplayObject>> kids;
    for (auto& child : m_children)
        kids.emplace_back(child.get());
    // No stage check here: addChildAt() calls this on a subtree already detached.
    for (auto& k : kids)
        if (auto* c = k.get())
            c->leavingStage();
}

} // namespace pv
