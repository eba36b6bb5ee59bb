#pragma once

#include "platform/display/Geometry.h"
#include "platform/events/EventDispatcher.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class Runtime;
class Container;
class Stage;
class DisplayObject;

/// Deleter of every owning pointer to a display object: the object is destroyed once the current
/// event or tick has been handled, so a handler may drop the layer it belongs to.
struct DeferredDelete {
    void operator()(DisplayObject* obj) const;
};
template <class T> using Owned = std::unique_ptr<T, DeferredDelete>;

/// A reference that reads as empty once the object is gone.
template <class T> class Weak {
public:
    Weak() = default;
    Weak(T* obj); // NOLINT: implicit on purpose
    T* get() const { return m_life.expired() ? nullptr : m_ptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Weak(); }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<const bool> m_life;
};

/// The base of everything in the display tree. x and y are held in whole twentieths of a unit;
/// width and height are the bounds in the parent's space, and writing them sets the scale.
class DisplayObject : public EventDispatcher {
public:
    enum class Kind { Container, Clip, Button, Text, Shape, Bitmap, CheckBox, Stage };

    DisplayObject(Runtime& rt, Kind kind);
    ~DisplayObject() override;

    Kind kind() const { return m_kind; }
    Runtime& runtime() const { return m_rt; }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    double x() const { return m_x; }
    double y() const { return m_y; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y) {
        setX(x);
        setY(y);
    }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    void setScaleX(double v);
    void setScaleY(double v);
    void setScale(double v) {
        setScaleX(v);
        setScaleY(v);
    }
    /// Degrees, clockwise.
    double rotation() const { return m_rotation; }
    void setRotation(double degrees);
    double alpha() const { return m_alpha; }
    void setAlpha(double v);
    bool visible() const { return m_visible; }
    void setVisible(bool v);

    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    /// Only the parts of this object inside the mask's shape are drawn and hit. The mask itself is
    /// not drawn.
    DisplayObject* mask() const;
    void setMask(DisplayObject* mask);
    bool isMask() const { return m_maskUsers > 0; }

    /// Lets the backend keep this object's drawing as an image while nothing inside it changes,
    /// so moving it, or drawing it again, costs one copy of the image.
    bool cacheAsBitmap() const { return m_cacheAsBitmap; }
    void setCacheAsBitmap(bool v);
    /// Counts changes to what this object draws (its content and its children's), not to where it
    /// stands itself.
    uint64_t contentRevision() const { return m_contentRevision; }

    /// Whether this object itself takes pointer events.
    bool mouseEnabled() const { return m_mouseEnabled; }
    void setMouseEnabled(bool v) { m_mouseEnabled = v; }

    Container* parent() const { return m_parent; }
    Stage* stage() const;
    bool onStage() const { return stage() != nullptr; }
    DisplayObject* root() const;

    Matrix localMatrix() const;
    /// From this object's space to the stage's.
    Matrix concatenatedMatrix() const;
    /// The drawn extent in this object's own space (children included).
    virtual Rect contentBounds() const { return {}; }
    /// The drawn extent in `space`'s coordinates (the parent's when null).
    Rect bounds(const DisplayObject* space = nullptr) const;
    Point localToGlobal(Point p) const { return concatenatedMatrix().map(p); }
    Point globalToLocal(Point p) const { return concatenatedMatrix().inverted().map(p); }

    /// Runs the event along the path fixed now: capture from the stage down, the target, then up
    /// when it bubbles. Returns false when a listener prevented the default.
    bool dispatchEvent(Event& e);
    /// A click dispatched by code: runs what a tap on this object runs.
    void click();

    /// Follows the pointer until stopDrag(), held inside `bounds` (in the parent's space).
    void startDrag(bool lockCenter = false, std::optional<Rect> bounds = std::nullopt);
    void stopDrag();

    /// Keeps a registration for this object's lifetime.
    void keep(Handle h) { m_kept.push_back(std::move(h)); }

    std::weak_ptr<const bool> lifeToken() const { return m_life; }

    struct Hit {
        bool hit = false;
        DisplayObject* target = nullptr; // null: the nearest interactive ancestor takes it
    };
    /// `p` in this object's own space.
    virtual Hit hitTest(Point p);
    /// Whether the stage point lies on this object's drawn content.
    bool hitTestPoint(double stageX, double stageY);

protected:
    /// What the object draws changed.
    void changed();
    /// Only where or how the object stands changed (position, scale, turn, alpha, visibility).
    void moved();
    void listenerAdded(std::string_view type) override;
    virtual void enteringStage();
    virtual void leavingStage();
    bool clippedByMask(Point localPoint) const;

private:
    friend class Container;
    friend class Runtime;

    Runtime& m_rt;
    Kind m_kind;
    std::shared_ptr<const bool> m_life = std::make_shared<const bool>(true);
    std::string m_name;
    double m_x = 0, m_y = 0, m_scaleX = 1, m_scaleY = 1, m_rotation = 0, m_alpha = 1;
    bool m_visible = true;
    bool m_mouseEnabled = true;
    bool m_cacheAsBitmap = false;
    uint64_t m_contentRevision = 0;
    Weak<DisplayObject> m_mask;
    int m_maskUsers = 0;
    Container* m_parent = nullptr;
    std::vector<Handle> m_kept;
};

template <class T>
Weak<T>::Weak(T* obj)
    : m_ptr(obj) {
    if (obj)
        m_life = obj->lifeToken();
}

/// An object with ordered children, bottom to top.
class Container : public DisplayObject {
public:
    explicit Container(Runtime& rt, Kind kind = Kind::Container);
    ~Container() override;

    template <class T> T* addChild(Owned<T> child) {
        T* raw = child.get();
        insertChild(Owned<DisplayObject>(child.release()), numChildren());
        return raw;
    }
    template <class T> T* addChildAt(Owned<T> child, int index) {
        T* raw = child.get();
        insertChild(Owned<DisplayObject>(child.release()), index);
        return raw;
    }
    /// Moves an object that is already in the tree to the top of this container.
    DisplayObject* addChild(DisplayObject* existing);
    DisplayObject* addChildAt(DisplayObject* existing, int index);
    /// Takes the child out of the tree; dropping the result destroys it after the current event.
    Owned<DisplayObject> removeChild(DisplayObject* child);
    Owned<DisplayObject> removeChildAt(int index);
    void removeChildren();

    int numChildren() const { return static_cast<int>(m_children.size()); }
    DisplayObject* getChildAt(int index) const;
    int getChildIndex(const DisplayObject* child) const;
    void setChildIndex(DisplayObject* child, int index);
    DisplayObject* topmost() const { return m_children.empty() ? nullptr : m_children.back().get(); }
    bool contains(const DisplayObject* obj) const;
    DisplayObject* getChildByName(std::string_view name) const;
    /// A dotted path of instance names: "caliberBtn.caliberBtn".
    DisplayObject* find(std::string_view path) const;
    template <class T> T* findAs(std::string_view path) const { return dynamic_cast<T*>(find(path)); }

    bool mouseChildren() const { return m_mouseChildren; }
    void setMouseChildren(bool v) { m_mouseChildren = v; }

    Rect contentBounds() const override;
    Hit hitTest(Point p) override;

protected:
    void enteringStage() override;
    void leavingStage() override;

private:
    void insertChild(Owned<DisplayObject> child, int index);
    Owned<DisplayObject> detach(int index);

    std::vector<Owned<DisplayObject>> m_children;
    bool m_mouseChildren = true;
    mutable Rect m_bounds;
    mutable uint64_t m_boundsRevision = 0;
    mutable bool m_boundsKnown = false;
};

} // namespace pv
