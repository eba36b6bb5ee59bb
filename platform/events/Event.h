#pragma once

#include <string>
#include <string_view>

namespace pv {

class DisplayObject;

/// Names of the runtime's own events. Custom events use any other name ("DATA_RETURNED").
namespace EventType {
inline constexpr std::string_view PointerDown = "mouseDown";
inline constexpr std::string_view PointerMove = "mouseMove";
inline constexpr std::string_view PointerUp = "mouseUp";
inline constexpr std::string_view Click = "click";
inline constexpr std::string_view Swipe = "gestureSwipe";
inline constexpr std::string_view KeyDown = "keyDown";
inline constexpr std::string_view KeyUp = "keyUp";
inline constexpr std::string_view AddedToStage = "addedToStage";
inline constexpr std::string_view RemovedFromStage = "removedFromStage";
inline constexpr std::string_view OrientationChange = "orientationChange";
inline constexpr std::string_view EnterFrame = "enterFrame";
inline constexpr std::string_view Change = "change";
inline constexpr std::string_view FocusIn = "focusIn";
inline constexpr std::string_view FocusOut = "focusOut";
} // namespace EventType

/// Key codes as the app reads them: the device's back key and Enter by their own codes, the other
/// keys by the Qt key codes (a letter by its capital).
namespace KeyCode {
inline constexpr int Back = 16777238;
inline constexpr int Enter = 13;
inline constexpr int Backspace = 16777219;
inline constexpr int Delete = 16777223;
inline constexpr int Home = 16777232;
inline constexpr int End = 16777233;
inline constexpr int Left = 16777234;
inline constexpr int Up = 16777235;
inline constexpr int Right = 16777236;
inline constexpr int Down = 16777237;
inline constexpr int A = 'A';
inline constexpr int C = 'C';
inline constexpr int V = 'V';
inline constexpr int X = 'X';
} // namespace KeyCode

/// Modifier keys held with a key, as flags.
namespace KeyMod {
inline constexpr unsigned Shift = 1;
inline constexpr unsigned Control = 2;
inline constexpr unsigned Alt = 4;
} // namespace KeyMod

enum class EventPhase { None, Capturing, AtTarget, Bubbling };

/// An event travels a path fixed before dispatch: capture from the stage down, the target, then
/// (when it bubbles) back up. Stopping propagation ends it after the current object.
class Event {
public:
    explicit Event(std::string type, bool bubbles = false)
        : m_type(std::move(type))
        , m_bubbles(bubbles) {}
    virtual ~Event() = default;

    const std::string& type() const { return m_type; }
    bool bubbles() const { return m_bubbles; }
    EventPhase phase() const { return m_phase; }
    DisplayObject* target() const { return m_target; }
    DisplayObject* currentTarget() const { return m_currentTarget; }

    void stopPropagation() { m_stopped = true; }
    void stopImmediatePropagation() { m_stopped = m_stoppedNow = true; }
    void preventDefault() { m_defaultPrevented = true; }
    bool isDefaultPrevented() const { return m_defaultPrevented; }
    bool propagationStopped() const { return m_stopped; }

private:
    friend class DisplayObject;
    friend class EventDispatcher;
    std::string m_type;
    bool m_bubbles;
    EventPhase m_phase = EventPhase::None;
    DisplayObject* m_target = nullptr;
    DisplayObject* m_currentTarget = nullptr;
    bool m_stopped = false;
    bool m_stoppedNow = false;
    bool m_defaultPrevented = false;
};

/// Pointer press, move, release and click, in stage coordinates; `localX`/`localY` are in the
/// coordinates of the object whose listener runs.
class PointerEvent : public Event {
public:
    PointerEvent(std::string type, double stageX, double stageY, bool bubbles = true)
        : Event(std::move(type), bubbles)
        , stageX(stageX)
        , stageY(stageY) {}
    double stageX, stageY;
    double localX = 0, localY = 0;
};

/// A quick straight flick: offsets are -1, 0 or 1 on each axis.
class SwipeEvent : public Event {
public:
    SwipeEvent(int offsetX, int offsetY, double stageX, double stageY)
        : Event(std::string(EventType::Swipe), true)
        , offsetX(offsetX)
        , offsetY(offsetY)
        , stageX(stageX)
        , stageY(stageY) {}
    int offsetX, offsetY;
    double stageX, stageY;
};

/// A key pressed or released: it goes to the focused object, or to the stage, and bubbles.
class KeyEvent : public Event {
public:
    KeyEvent(std::string type, int keyCode, unsigned modifiers = 0)
        : Event(std::move(type), true)
        , keyCode(keyCode)
        , modifiers(modifiers) {}
    int keyCode;
    unsigned modifiers; // KeyMod flags
    bool shiftKey() const { return (modifiers & KeyMod::Shift) != 0; }
    bool controlKey() const { return (modifiers & KeyMod::Control) != 0; }
};

enum class Orientation { Default, UpsideDown, RotatedLeft, RotatedRight, Unknown };

inline bool isPortrait(Orientation o) {
    return o == Orientation::Default || o == Orientation::UpsideDown;
}
inline bool isLandscape(Orientation o) {
    return o == Orientation::RotatedLeft || o == Orientation::RotatedRight;
}

class OrientationEvent : public Event {
public:
    OrientationEvent(Orientation before, Orientation after)
        : Event(std::string(EventType::OrientationChange), false)
        , beforeOrientation(before)
        , afterOrientation(after) {}
    Orientation beforeOrientation, afterOrientation;
};

} // namespace pv
