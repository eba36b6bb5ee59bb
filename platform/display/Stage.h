#pragma once

#include "platform/display/DisplayObject.h"

namespace pv {

/// The root of the display tree: 640 by 960 units in portrait, 960 by 640 in landscape. Key events
/// are application-wide: they go to the focused object, or to the stage.
class Stage : public Container {
public:
    explicit Stage(Runtime& rt);

    double stageWidth() const { return isLandscape(m_orientation) ? 960 : 640; }
    double stageHeight() const { return isLandscape(m_orientation) ? 640 : 960; }
    Orientation orientation() const { return m_orientation; }
    /// Turns the virtual device; raises the orientation event with the old and the new value.
    void setOrientation(Orientation o);
    bool autoOrients() const { return m_autoOrients; }
    void setAutoOrients(bool v) { m_autoOrients = v; }

    DisplayObject* focus() const { return m_focus.get(); }
    /// Gives the keyboard focus to `obj` (null: to nothing). An input field that gets it shows its
    /// caret and the device its keyboard; the one that loses it ends its composition. The old
    /// object hears focusOut, the new one focusIn.
    void setFocus(DisplayObject* obj);

private:
    Orientation m_orientation = Orientation::Default;
    bool m_autoOrients = true;
    Weak<DisplayObject> m_focus;
};

} // namespace pv
