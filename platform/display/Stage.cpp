#include "platform/display/Stage.h"

#include "platform/display/Runtime.h"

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

void Stage::setFocus(DisplayObject* obj) {
    DisplayObject* old = m_focus.get();
    if (old == obj)
        return;
    m_focus = obj;
    if (old) {
        Event e(std::string(EventType::FocusOut));
        old->dispatchEvent(e);
    }
}

} // namespace pv
