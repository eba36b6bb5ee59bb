/*
 * Turns pointer, key and text input into events on the display tree, builds clips by name, and
 * decides when dropped objects are deleted. Most input methods open a dispatch, find a target,
 * send it an event and close the dispatch; objects queued in m_trash are deleted when the
 * outermost dispatch closes, so raw pointers found on the way stay usable until then. The press
 * state in m_downTarget and m_selecting lasts from pointerDown to the release and is held weakly,
 * because its objects may be dropped between those calls.
 */
#include "platform/display/Runtime.h"

#include "platform/display/AssetLibrary.h"
#include "platform/text/Utf16.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace pv {

Runtime::Runtime(DisplayBackend& backend, const AssetLibrary& assets)
    : m_backend(backend)
    , m_assets(assets) {
    // Timelines and frame handlers run before the tweens step, every frame.
    m_frameHook = m_juggler.onFrame([this] { frameTick(); });
    m_tweens = std::make_unique<Tweener>(m_juggler);
    // A juggler step counts as a dispatch too, so an object dropped by a callback inside the step
    // outlives that callback.
    m_juggler.setBeforeStep([this] { beginDispatch(); });
    m_juggler.setAfterStep([this] { endDispatch(); });
    m_stage = Owned<Stage>(new Stage(*this));
}

Runtime::~Runtime() {
    // From here dispose deletes at once instead of queueing, so the tree goes while the runtime's
    // other members still exist. What was already queued is deleted after the stage.
    m_tearingDown = true;
    m_drag = {};
    m_stage.reset();
    for (size_t i = 0; i < m_trash.size(); ++i)
        delete m_trash[i];
    m_trash.clear();
}

void Runtime::registerClass(const std::string& clipName, ClipFactory factory) {
    m_classes[clipName] = std::move(factory);
}

void Runtime::registerVariant(const std::string& clipName, const std::string& baseClip,
                              const std::map<std::string, std::string>& params) {
    const auto* base = m_assets.clip(baseClip);
    // The params are filled in now, but the recipe stays null until the first buildArt. An unknown
    // base leaves the art null, which hasArt answers with false and checkClips reports.
    Variant v{baseClip, base ? AssetLibrary::withParams(*base, params) : nlohmann::ordered_json(), nullptr};
    if (v.art.is_object())
        v.art["name"] = clipName;
    m_variants[clipName] = std::move(v);
}

bool Runtime::hasArt(const std::string& clipName) const {
    if (auto it = m_variants.find(clipName); it != m_variants.end())
        return it->second.art.is_object();
    return m_assets.has(clipName);
}

void Runtime::buildArt(const std::string& clipName, Container& into, Clip* timeline) {
    // A variant hides a library clip of the same name, here as in hasArt.
    if (auto it = m_variants.find(clipName); it != m_variants.end()) {
        Variant& v = it->second;
        if (!v.art.is_object())
            return;
        // The compiled recipe is kept for later builds and compiled again once the library no
        // longer counts it as current.
        if (!v.recipe || !m_assets.current(*v.recipe))
            v.recipe = m_assets.compile(v.art);
        m_assets.build(*this, *v.recipe, into, timeline);
        return;
    }
    m_assets.build(*this, clipName, into, timeline);
}

std::vector<std::string> Runtime::classNames() const {
    std::vector<std::string> names;
    for (auto& [name, _] : m_classes)
        names.push_back(name);
    return names;
}

Owned<DisplayObject> Runtime::create(const std::string& clipName) {
    // A linked class wins over drawn art, and a variant's art wins over the library's.
    if (auto it = m_classes.find(clipName); it != m_classes.end())
        return it->second(*this);
    const nlohmann::ordered_json* art = m_assets.clip(clipName);
    if (auto it = m_variants.find(clipName); it != m_variants.end() && it->second.art.is_object())
        art = &it->second.art;
    if (art) {
        // Art with a "looks" entry becomes a Button; other art becomes a plain Clip.
        if (art->contains("looks"))
            return Owned<DisplayObject>(new Button(*this, clipName));
        return Owned<DisplayObject>(new Clip(*this, clipName));
    }
    std::cerr << "pluvenar: no drawn clip named \"" << clipName << "\"\n";
    // An unknown name still yields an object carrying that name, so the caller can place it like
    // any other clip.
    auto empty = Owned<DisplayObject>(new Clip(*this));
    empty->setName(clipName);
    return empty;
}

std::vector<std::string> Runtime::checkClips() const {
    std::vector<std::string> problems = m_assets.errors();
    for (auto& [name, _] : m_classes)
        if (!hasArt(name))
            problems.push_back("the class \"" + name + "\" has no drawn clip");
    // Asking hasArt lets a reference to a variant count as existing, not just one to a library
    // clip.
    auto exists = [this](const std::string& n) { return hasArt(n); };
    for (const std::string& name : m_assets.clipNames())
        for (auto& missing : AssetLibrary::missingReferences(name, *m_assets.clip(name), exists))
            problems.push_back(missing);
    for (auto& [name, variant] : m_variants) {
        if (!variant.art.is_object()) {
            problems.push_back("the drawn clip \"" + name + "\" is made from \"" + variant.base +
                               "\", which does not exist");
            continue;
        }
        for (auto& missing : AssetLibrary::missingReferences(name, variant.art, exists))
            problems.push_back(missing);
    }
    return problems;
}

void Runtime::markChanged() {
    ++m_revision;
}

void Runtime::collectGarbage() {
    ++m_gcCount;
    if (m_gc)
        m_gc();
}

void Runtime::dispose(DisplayObject* obj) {
    if (!obj)
        return;
    if (m_tearingDown) {
        delete obj;
        return;
    }
    // Outside a dispatch the object is deleted before this call returns; inside one it waits for
    // the outermost endDispatch.
    m_trash.push_back(obj);
    if (m_dispatchDepth == 0)
        flush();
}

void Runtime::endDispatch() {
    // Dispatches nest, as when commitText calls keyDown from within a listener. Only the return to
    // zero flushes, so an inner call cannot delete objects an outer one still uses.
    if (--m_dispatchDepth == 0)
        flush();
}

void Runtime::flush() {
    // A destructor may dispose of more objects while the depth is zero. The m_flushing check makes
    // that nested call return, and the loop below picks the objects up.
    if (m_dispatchDepth > 0 || m_flushing)
        return;
    m_flushing = true;
    while (!m_trash.empty()) {
        // The batch is moved out because deleting can append to m_trash, which would upset a loop
        // running over it.
        auto batch = std::move(m_trash);
        m_trash.clear();
        for (DisplayObject* obj : batch)
            delete obj; // its children land in the trash and go in the next round
    }
    m_flushing = false;
}

void Runtime::watchEnterFrame(DisplayObject* obj) {
    // One entry per object, so registering twice does not send it two events a frame. Entries of
    // destroyed objects read as null and are removed in frameTick.
    for (auto& w : m_enterFrame)
        if (w.get() == obj)
            return;
    m_enterFrame.emplace_back(obj);
}

void Runtime::watchTimeline(Clip* clip) {
    for (auto& w : m_timelines)
        if (w.get() == clip)
            return;
    m_timelines.emplace_back(clip);
}

void Runtime::frameTick() {
    // The loop runs on a copy because advancing a clip may register others; those start with the
    // next frame. Each weak entry is read just before use, so a clip destroyed meanwhile is
    // skipped.
    auto clips = m_timelines;
    for (auto& w : clips)
        if (Clip* c = w.get())
            c->advanceTimeline();
    // Stopped clips leave the list, so one that plays again has to come back through
    // watchTimeline.
    std::erase_if(m_timelines, [](auto& w) { return !w.get() || !w.get()->isPlaying(); });

    // Copied after the timelines have advanced, so an object registered by a timeline still hears
    // this frame.
    auto watchers = m_enterFrame;
    for (auto& w : watchers) {
        if (DisplayObject* obj = w.get()) {
            Event e{std::string(EventType::EnterFrame)};
            obj->dispatchEvent(e);
        }
    }
    std::erase_if(m_enterFrame,
                  [](auto& w) { return !w.get() || !w.get()->hasEventListener(EventType::EnterFrame); });
}

DisplayObject* Runtime::hitTarget(Point p) {
    DisplayObject::Hit h = m_stage->hitTest(p);
    // Falling back to the stage means callers need no null check.
    return h.target ? h.target : m_stage.get();
}

DisplayObject* Runtime::dispatchPointer(std::string_view type, Point p) {
    // The target is returned after its listeners have run, so the caller must hold a dispatch open
    // for the pointer to stay valid.
    DisplayObject* target = hitTarget(p);
    PointerEvent e(std::string(type), p.x, p.y);
    target->dispatchEvent(e);
    return target;
}

void Runtime::pointerDown(double stageX, double stageY) {
    beginDispatch();
    m_pointer = {stageX, stageY};
    m_pointerDown = true;
    DisplayObject* target = hitTarget(m_pointer);
    m_downTarget = target;
    // A press on an input field gives it the focus (and the phone its keyboard); a press anywhere
    // else takes the focus away.
    auto* field = dynamic_cast<TextField*>(target);
    const bool input = field && field->isInput();
    // The caret goes where the text was seen before the focus could scroll it.
    if (input)
        field->pressAt(field->globalToLocal(m_pointer));
    m_stage->setFocus(input ? field : nullptr);
    // Focus is read back rather than assumed: selecting begins only if the field really holds it
    // after setFocus.
    m_selecting = input && m_stage->focus() == field ? field : nullptr;
    m_pressPoint = m_pointer;
    m_selectDragged = false;
    PointerEvent e(std::string(EventType::PointerDown), stageX, stageY);
    target->dispatchEvent(e);
    endDispatch();
}

void Runtime::pointerMove(double stageX, double stageY) {
    beginDispatch();
    m_pointer = {stageX, stageY};
    // The dragged object moves first, so the hit test and the listeners below see it in its new
    // place.
    updateDrag();
    if (TextField* field = m_selecting.get(); field && m_pointerDown && m_stage->focus() == field) {
        // A finger trembles: a tap that hardly moves keeps its caret instead of selecting.
        m_selectDragged = m_selectDragged ||
                          std::hypot(stageX - m_pressPoint.x, stageY - m_pressPoint.y) > selectDragDistance;
        // The flag stays set until the next press, so moving back towards the start still adjusts
        // the selection. After a press at 100,100, a move to 103,104 is 5 units away and does
        // nothing; 106,103 is about 6.7 away and selects.
        if (m_selectDragged)
            field->dragTo(field->globalToLocal(m_pointer));
    }
    dispatchPointer(EventType::PointerMove, m_pointer);
    endDispatch();
}

void Runtime::pointerUp(double stageX, double stageY) {
    release(stageX, stageY, true);
}

// The system took the touch away: listeners hear a release, but no click follows.
void Runtime::pointerCancel(double stageX, double stageY) {
    release(stageX, stageY, false);
}

void Runtime::release(double stageX, double stageY, bool mayClick) {
    beginDispatch();
    m_pointer = {stageX, stageY};
    m_pointerDown = false;
    updateDrag();
    m_selecting.reset();
    // The pressed button returns to its Up look wherever the pointer is released, and before the
    // listeners run.
    if (Button* b = m_pressedButton.get())
        b->showLook(Button::Look::Up);
    m_pressedButton.reset();
    DisplayObject* target = dispatchPointer(EventType::PointerUp, m_pointer);
    DisplayObject* downTarget = m_downTarget.get();
    m_downTarget.reset();
    // A click needs press and release on the same object. If the pressed object was destroyed in
    // between, the weak reference reads null and no click is sent.
    if (mayClick && downTarget && downTarget == target) {
        PointerEvent click(std::string(EventType::Click), stageX, stageY);
        target->dispatchEvent(click);
    }
    endDispatch();
}

void Runtime::swipe(int offsetX, int offsetY, double stageX, double stageY) {
    beginDispatch();
    SwipeEvent e(offsetX, offsetY, stageX, stageY);
    hitTarget({stageX, stageY})->dispatchEvent(e);
    endDispatch();
}

namespace {

TextField* focusedInput(Stage& stage) {
    auto* field = dynamic_cast<TextField*>(stage.focus());
    return field && field->isInput() ? field : nullptr;
}

void announceChange(TextField& field, const std::string& before) {
    // Comparing texts means a key that only moves the caret, or typing that leaves the text as it
    // was, sends no Change.
    if (field.text() == before)
        return;
    Event change(std::string(EventType::Change), true);
    field.dispatchEvent(change);
}

} // namespace

bool Runtime::keyDown(int keyCode, unsigned modifiers) {
    beginDispatch();
    DisplayObject* target = m_stage->focus() ? m_stage->focus() : m_stage.get();
    KeyEvent e(std::string(EventType::KeyDown), keyCode, modifiers);
    target->dispatchEvent(e);
    // The listeners may have moved the focus; the key edits the field that has it now.
    if (TextField* field = focusedInput(*m_stage); field && !e.isDefaultPrevented()) {
        // A copy, since editKey may alter the text it is compared with.
        const std::string before = field->text();
        if (field->editKey(keyCode, modifiers))
            announceChange(*field, before);
    }
    endDispatch();
    return e.isDefaultPrevented();
}

bool Runtime::keyUp(int keyCode, unsigned modifiers) {
    beginDispatch();
    // The focus is looked up afresh, so if the key down moved it, the key up goes to the new
    // holder.
    DisplayObject* target = m_stage->focus() ? m_stage->focus() : m_stage.get();
    KeyEvent e(std::string(EventType::KeyUp), keyCode, modifiers);
    target->dispatchEvent(e);
    endDispatch();
    return e.isDefaultPrevented();
}

void Runtime::typeText(std::string_view text) {
    // Checked before the dispatch opens, so the early return leaves the depth balanced.
    TextField* field = focusedInput(*m_stage);
    if (!field)
        return;
    beginDispatch();
    const std::string before = field->text();
    if (text == "\b")
        field->backspace();
    else
        field->insertTyped(text);
    announceChange(*field, before);
    endDispatch();
}

void Runtime::composeText(std::string_view text, std::optional<std::size_t> cursor) {
    // Composing sends no Change event; that waits for commitText.
    if (TextField* field = focusedInput(*m_stage))
        field->setComposing(std::string(text), cursor);
}

int Runtime::committedKeyCode(std::string_view text) {
    if (text.empty())
        return KeyCode::Backspace;
    std::size_t last = text.size() - 1;
    // Steps back over UTF-8 continuation bytes to the start of the last character. In the bytes 6E
    // C3 A9 it moves from A9 to C3, which decodes to 233.
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
        --last;
    std::size_t pos = last;
    char32_t c = text::decodeUtf8At(text, pos);
    // Only a to z are shifted: "ab" ends in 98 and gives 66.
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    return static_cast<int>(c);
}

void Runtime::commitText(std::string_view text) {
    TextField* field = focusedInput(*m_stage);
    if (!field)
        return;
    if (text == "\n" || text == "\r" || text == "\r\n") {
        // A soft keyboard's Enter in a field that takes no line breaks.
        field->setComposing("");
        // The key goes through the normal path, so listeners can prevent it and the field decides
        // what Enter does.
        keyDown(KeyCode::Enter);
        keyUp(KeyCode::Enter);
        return;
    }
    beginDispatch();
    const std::string before = field->text();
    // Read before insertTyped replaces the selection. An empty commit with nothing selected just
    // ends the composition and sends no key release.
    const bool deleting = text.empty() && field->hasSelection();
    field->setComposing("");
    field->insertTyped(text);
    announceChange(*field, before);
    endDispatch();
    // Sent after the Change event, so key listeners find the new text in the field.
    if (!text.empty() || deleting)
        keyUp(committedKeyCode(text));
}

void Runtime::setDrag(DisplayObject* obj, bool lockCenter, std::optional<Rect> bounds) {
    // A new drag replaces the old one, and an object without a parent leaves no drag at all.
    m_drag = {};
    if (!obj || !obj->parent())
        return;
    Point local = obj->parent()->globalToLocal(m_pointer);
    m_drag.obj = obj;
    // The grab offset keeps the object from jumping: with the pointer at 30 and the object at 10
    // it is 20, so a pointer at 50 puts the object at 30. With lockCenter the object's origin goes
    // straight to the pointer.
    m_drag.grab = lockCenter ? Point{0, 0} : Point{local.x - obj->x(), local.y - obj->y()};
    m_drag.bounds = bounds;
    updateDrag();
}

void Runtime::clearDrag(DisplayObject* obj) {
    // An object can end only its own drag; a drag whose object is gone is cleared for whoever
    // asks.
    if (m_drag.obj.get() == obj || !m_drag.obj.get())
        m_drag = {};
}

void Runtime::updateDrag() {
    DisplayObject* obj = m_drag.obj.get();
    if (!obj || !obj->parent())
        return;
    // Mapped through the parent on each update, so the object keeps to the pointer even if the
    // parent has moved or been scaled.
    Point local = obj->parent()->globalToLocal(m_pointer);
    double nx = local.x - m_drag.grab.x, ny = local.y - m_drag.grab.y;
    if (m_drag.bounds) {
        const Rect& b = *m_drag.bounds;
        // std::clamp needs its low end first, and a negative width would swap them: x 100 with
        // width -40 gives the range 60 to 100.
        nx = std::clamp(nx, std::min(b.x, b.right()), std::max(b.x, b.right()));
        ny = std::clamp(ny, std::min(b.y, b.bottom()), std::max(b.y, b.bottom()));
    }
    obj->setPosition(nx, ny);
}

} // namespace pv
