/*
 * Plays drawn clips frame by frame and builds two controls, a button and a check box, on the same
 * container base. A clip's jumps and steps go through enterFrame, which first places the tracked
 * children and then runs the frame's script, so a script sees its frame already laid out. A
 * playing clip registers with the runtime, which steps it through advanceTimeline. The controls
 * switch ready-made children on and off, and keep plain pointers to children that the container
 * owns.
 */
#include "platform/display/Clip.h"

#include "platform/display/AssetLibrary.h"
#include "platform/display/Runtime.h"
#include "platform/display/Shape.h"
#include "platform/display/TextField.h"

#include <algorithm>

namespace pv {

Clip::Clip(Runtime& rt)
    : Container(rt, Kind::Clip) {}

Clip::Clip(Runtime& rt, std::string_view artName)
    : Container(rt, Kind::Clip)
    , m_artName(artName) {
    setName(std::string(artName));
    rt.buildArt(m_artName, *this, this);
    applyTracks();
    if (m_totalFrames > 1)
        play();
    // Frame 1 is already current, so its script is run here directly, after play(), so that a
    // stop() in it holds.
    if (auto it = m_scripts.find(1); it != m_scripts.end() && it->second)
        it->second();
}

Clip::~Clip() = default;

// At least one frame is kept, and a playhead beyond the new end is pulled back: at frame 8,
// setTotalFrames(5) leaves it on 5 without running that frame's script.
void Clip::setTotalFrames(int n) {
    m_totalFrames = std::max(1, n);
    m_currentFrame = std::clamp(m_currentFrame, 1, m_totalFrames);
}

void Clip::play() {
    m_playing = m_totalFrames > 1;
    if (m_playing)
        runtime().watchTimeline(this);
}

void Clip::stop() {
    m_playing = false;
}

void Clip::gotoAndPlay(int frame) {
    // Set before the frame is entered, so a script on that frame can still call stop().
    m_playing = m_totalFrames > 1;
    if (m_playing)
        runtime().watchTimeline(this);
    enterFrame(std::clamp(frame, 1, m_totalFrames));
}

void Clip::gotoAndStop(int frame) {
    m_playing = false;
    enterFrame(std::clamp(frame, 1, m_totalFrames));
}

// Stops the clip even on the last frame, where the playhead stays put.
void Clip::nextFrame() {
    m_playing = false;
    if (m_currentFrame < m_totalFrames)
        enterFrame(m_currentFrame + 1);
}

void Clip::addFrameScript(int frame, std::function<void()> script) {
    m_scripts[frame] = std::move(script);
}

Handle Clip::onEveryFrame(std::function<void()> fn) {
    return addEventListener(EventType::EnterFrame, [fn = std::move(fn)](Event&) { fn(); });
}

void Clip::addTrack(Track track) {
    m_tracks.push_back(std::move(track));
}

void Clip::advanceTimeline() {
    if (!m_playing || m_totalFrames <= 1)
        return;
    // After the last frame the playhead wraps to 1: with 3 frames it goes 1, 2, 3, 1.
    enterFrame(m_currentFrame >= m_totalFrames ? 1 : m_currentFrame + 1);
}

void Clip::enterFrame(int frame) {
    m_currentFrame = frame;
    // Only what the tracks change is drawn differently; a bare frame change paints nothing.
    applyTracks();
    auto it = m_scripts.find(frame);
    if (it != m_scripts.end() && it->second) {
        auto script = it->second; // a script may replace itself
        script();
    }
}

void Clip::applyTracks() {
    // A child with several tracks is shown or hidden by the last of them, since each track sets
    // visibility again.
    for (auto& t : m_tracks) {
        DisplayObject* child = t.child.get();
        if (!child)
            continue;
        bool shown = m_currentFrame >= t.from && m_currentFrame <= t.to;
        child->setVisible(shown);
        if (!shown)
            continue;
        // On a track from 5 to 9, frame 7 gives f = 0.5, so x from 10 to 30 lands on 20. A
        // one-frame track uses f = 0, which also avoids dividing by zero.
        double f = t.to > t.from ? double(m_currentFrame - t.from) / double(t.to - t.from) : 0;
        auto lerp = [f](const std::optional<double>& a,
                        const std::optional<double>& b) -> std::optional<double> {
            // Without a start value the property is left alone; without an end value it holds the
            // start.
            if (!a)
                return std::nullopt;
            return b ? *a + (*b - *a) * f : *a;
        };
        if (auto v = lerp(t.start.x, t.end.x))
            child->setX(*v);
        if (auto v = lerp(t.start.y, t.end.y))
            child->setY(*v);
        if (auto v = lerp(t.start.alpha, t.end.alpha))
            child->setAlpha(*v);
        if (auto v = lerp(t.start.rotation, t.end.rotation))
            child->setRotation(*v);
        if (auto v = lerp(t.start.scaleX, t.end.scaleX))
            child->setScaleX(*v);
        if (auto v = lerp(t.start.scaleY, t.end.scaleY))
            child->setScaleY(*v);
    }
}

// Button

Button::Button(Runtime& rt)
    : Container(rt, Kind::Button) {
    setMouseChildren(false);
    m_down = addEventListener(EventType::PointerDown, [this](Event&) {
        if (!m_enabled)
            return;
        showLook(Look::Down);
        runtime().setPressedButton(this);
    });
}

Button::Button(Runtime& rt, std::string_view artName)
    : Button(rt) {
    m_artName = std::string(artName);
    setName(m_artName);
    rt.buildArt(m_artName, *this, nullptr);
}

void Button::setLooks(Owned<DisplayObject> up, Owned<DisplayObject> over, Owned<DisplayObject> down) {
    // The old looks leave first, and dropping the returned owner passes each to disposal.
    for (auto* old : m_looks)
        if (old)
            removeChild(old);
    Owned<DisplayObject> looks[3] = {std::move(up), std::move(over), std::move(down)};
    for (int i = 0; i < 3; ++i) {
        m_looks[i] = looks[i] ? addChild(std::move(looks[i])) : nullptr;
    }
    showLook(Look::Up);
}

DisplayObject* Button::look(Look which) const {
    DisplayObject* l = m_looks[static_cast<int>(which)];
    // A look that was not supplied falls back to the up look, which may itself be null.
    return l ? l : m_looks[0];
}

void Button::showLook(Look which) {
    m_look = which;
    DisplayObject* shown = look(which);
    for (auto* l : m_looks)
        if (l)
            l->setVisible(l == shown);
}

void Button::setEnabled(bool v) {
    m_enabled = v;
    if (!v)
        showLook(Look::Up);
}

DisplayObject::Hit Button::hitTest(Point p) {
    if (clippedByMask(p))
        return {};
    // Only the look now showing is tested, so the touch area follows the drawing; a button without
    // looks tests its children.
    DisplayObject* shown = look(m_look);
    Hit h;
    if (shown)
        h = shown->hitTest(shown->localMatrix().inverted().map(p));
    else
        h = Container::hitTest(p);
    if (!h.hit)
        return {};
    if (!m_enabled)
        return {true, nullptr}; // a disabled button ignores the tap: its parent has it
    return {true, mouseEnabled() ? this : nullptr};
}

// CheckBox

CheckBox::CheckBox(Runtime& rt, std::string caption)
    : Container(rt, Kind::CheckBox) {
    setMouseChildren(false);
    auto box = Owned<Shape>(new Shape(rt));
    m_box = addChild(std::move(box));
    auto tick = Owned<Shape>(new Shape(rt));
    m_tick = addChild(std::move(tick));
    auto label = Owned<TextField>(new TextField(rt));
    label->setPosition(52, 4);
    label->setWidth(400);
    label->setHeight(40);
    m_label = addChild(std::move(label));
    m_label->setText(std::move(caption));
    redraw();
    keep(addEventListener(EventType::Click, [this](Event&) {
        // Toggled before the event goes out, so listeners read the new state; setSelected() called
        // by code raises no event.
        setSelected(!m_selected);
        Event change{std::string(EventType::Change)};
        dispatchEvent(change);
    }));
}

void CheckBox::redraw() {
    m_box->clear();
    ShapeItem box;
    box.type = ShapeItem::Type::RoundRect;
    box.rect = {0, 0, 44, 44};
    box.radius = 8;
    box.fill = Fill::solid({0xFFFFFF, 1});
    box.stroke = {3, {0x5A6470, 1}};
    m_box->add(box);
    m_tick->clear();
    ShapeItem tick;
    tick.type = ShapeItem::Type::Path;
    tick.points = {{10, 23}, {19, 32}, {35, 12}};
    tick.closed = false;
    tick.stroke = {5, {0x1F7A4D, 1}};
    m_tick->add(tick);
    m_tick->setVisible(m_selected);
}

void CheckBox::setSelected(bool v) {
    m_selected = v;
    m_tick->setVisible(v);
}

const std::string& CheckBox::caption() const {
    return m_label->text();
}

void CheckBox::setCaption(std::string caption) {
    m_label->setText(std::move(caption));
}

} // namespace pv
