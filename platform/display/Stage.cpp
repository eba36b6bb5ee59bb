/*
 * Holds the orientation and the keyboard focus for the whole tree and announces changes to both.
 * Each setter returns early on an unchanged value and stores the new one before it dispatches, so
 * a handler that asks the stage sees the new state.
 */
#include "platform/display/Stage.h"

#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"

namespace pv {

Stage::Stage(Runtime& rt)
    : Container(rt, Kind::Stage) {
    setName("stage");
}

void Stage::setOrientation(Orientation o) {
    if (o == m_orientation)
        return;
    Orientation before = m_orientation;
    m_orientation = o;
    changed();
    OrientationEvent e(before, o);
    dispatchEvent(e);
}

namespace {
TextField* asInput(DisplayObject* obj) {
    auto* field = dynamic_cast<TextField*>(obj);
    return field && field->isInput() ? field : nullptr;
}
} // namespace

void Stage::setFocus(DisplayObject* obj) {
    DisplayObject* old = m_focus.get();
    if (old == obj)
        return;
    m_focus = obj;
    TextField* oldInput = asInput(old);
    TextField* newInput = asInput(obj);
    if (oldInput)
        oldInput->focusOut();
    if (newInput)
        newInput->focusIn();
    // Both are null when the focus moves between objects that are not input fields, and the
    // backend then hears nothing.
    if (oldInput != newInput)
        runtime().backend().textInputFocus(newInput);
    if (old) {
        Event e{std::string(EventType::FocusOut)};
        old->dispatchEvent(e);
    }
    // A focusOut handler may itself have moved the focus on; obj then hears no focusIn.
    if (Weak<DisplayObject> now(obj); now && m_focus.get() == obj) {
        Event e{std::string(EventType::FocusIn)};
        now->dispatchEvent(e);
    }
}

} // namespace pv
