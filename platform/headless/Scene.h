#pragma once

#include "platform/display/Runtime.h"
#include "platform/headless/HeadlessBackend.h"

#include <string>
#include <string_view>

namespace pv {

/// Drives a runtime the way a person would, on virtual time: taps, drags, keys, turns, and the
/// clock advanced frame by frame.
///
///     Scene scene(rt);
///     scene.tap("startScreen.ammoBtn");
///     scene.advance(700);
class Scene {
public:
    explicit Scene(Runtime& rt)
        : m_rt(rt) {}

    Runtime& runtime() { return m_rt; }
    Stage& stage() { return m_rt.stage(); }

    void press(double x, double y) { m_rt.pointerDown(x, y); }
    void move(double x, double y) { m_rt.pointerMove(x, y); }
    void release(double x, double y) { m_rt.pointerUp(x, y); }
    void tap(double x, double y) {
        press(x, y);
        release(x, y);
    }
    /// Taps the centre of the object at `path` (dotted instance names from the stage). Returns false
    /// when there is no such object.
    bool tap(std::string_view path);
    /// Centre of the object at `path` in stage coordinates.
    Point centre(std::string_view path);
    /// Press at `from`, move in `steps` equal steps over `ms` milliseconds to `to`, release there.
    void drag(Point from, Point to, int steps, uint32_t ms);
    void swipe(int dx, int dy, double x = 320, double y = 480) { m_rt.swipe(dx, dy, x, y); }
    bool keyDown(int code, unsigned modifiers = 0) { return m_rt.keyDown(code, modifiers); }
    bool keyUp(int code, unsigned modifiers = 0) { return m_rt.keyUp(code, modifiers); }
    /// A key pressed and released, with KeyMod flags held.
    void key(int code, unsigned modifiers = 0) {
        keyDown(code, modifiers);
        keyUp(code, modifiers);
    }
    /// Text that a key press typed (no key events of its own).
    void type(std::string_view text) { m_rt.typeText(text); }
    /// The soft keyboard's composition, then its commit (which a key release follows).
    void compose(std::string_view text) { m_rt.composeText(text); }
    void commit(std::string_view text) { m_rt.commitText(text); }
    /// Where the caret stands at `offset` of the field, in stage coordinates (mid-line), as drawn:
    /// the point to tap to put the caret there.
    Point caretPoint(const TextField& field, std::size_t offset);
    void rotate(Orientation o) { m_rt.setOrientation(o); }
    /// Advances in steps of at most one frame, so every frame in between is seen.
    void advance(uint64_t ms);

    DisplayObject* find(std::string_view path) { return m_rt.stage().find(path); }
    template <class T> T* findAs(std::string_view path) { return dynamic_cast<T*>(find(path)); }
    std::string dump(bool includeHidden = false) { return dumpTree(m_rt.stage(), includeHidden); }

private:
    Runtime& m_rt;
};

} // namespace pv
