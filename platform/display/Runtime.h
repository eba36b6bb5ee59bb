#pragma once

#include "platform/display/AssetLibrary.h"
#include "platform/display/Clip.h"
#include "platform/display/DisplayBackend.h"
#include "platform/display/Stage.h"
#include "platform/time/Juggler.h"
#include "platform/tween/Tweener.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pv {


/// Makes the class linked to a clip name. The class's base constructor builds the drawn children.
using ClipFactory = std::function<Owned<DisplayObject>(Runtime&)>;

/// One app's world: the stage, the juggler, the tweens, the drawn clips and the backend. Passed in,
/// never global, so every test builds a fresh one.
///
///     pv::Runtime rt(backend, library);
///     auto screen = rt.createAs<pv::Clip>("startScreen");
///     rt.stage().addChild(std::move(screen));
class Runtime {
public:
    Runtime(DisplayBackend& backend, const AssetLibrary& assets);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    DisplayBackend& backend() const { return m_backend; }
    const AssetLibrary& assets() const { return m_assets; }
    Juggler& juggler() { return m_juggler; }
    Tweener& tweens() { return *m_tweens; }
    Stage& stage() { return *m_stage; }

    /// Links a class to a clip name.
    void registerClass(const std::string& clipName, ClipFactory factory);
    template <class T> void registerClass(const std::string& clipName) {
        registerClass(clipName, [](Runtime& rt) { return Owned<DisplayObject>(new T(rt)); });
    }
    bool hasClass(const std::string& clipName) const { return m_classes.count(clipName) > 0; }

    /// Makes `clipName` a drawn clip of its own: the art of `baseClip` with its "{{key}}" texts
    /// filled from `params` (see AssetLibrary::withParams). A family of clips that differ in a few
    /// words is drawn once.
    ///
    ///     rt.registerVariant("brassSearchResults", "searchResults", {{"title", "Brass"}});
    void registerVariant(const std::string& clipName, const std::string& baseClip,
                         const std::map<std::string, std::string>& params);
    /// Whether a drawn clip (of the library, or a variant) has this name.
    bool hasArt(const std::string& clipName) const;
    /// Builds the art of `clipName` into `into` (a clip's constructor does).
    void buildArt(const std::string& clipName, Container& into, Clip* timeline);
    std::vector<std::string> classNames() const;

    /// Creates a clip by name: its linked class, or the plain drawn clip. An unknown name gives an
    /// empty clip and a line on the debug console (the start-up check reports it before that).
    Owned<DisplayObject> create(const std::string& clipName);
    template <class T> Owned<T> createAs(const std::string& clipName) {
        auto obj = create(clipName);
        if (auto* typed = dynamic_cast<T*>(obj.get())) {
            obj.release();
            return Owned<T>(typed);
        }
        return Owned<T>(nullptr);
    }
    /// Every linked class name that has no art, and every art that names a clip that does not exist.
    std::vector<std::string> checkClips() const;

    // Input from the backend, in stage coordinates.
    void pointerDown(double stageX, double stageY);
    void pointerMove(double stageX, double stageY);
    void pointerUp(double stageX, double stageY);
    /// The system took the touch away: listeners hear a release, and no click follows.
    void pointerCancel(double stageX, double stageY);
    void swipe(int offsetX, int offsetY, double stageX, double stageY);
    /// A key went down (or up) with the KeyMod flags held: the focused object hears it first, then
    /// it bubbles. Unless a listener prevented it, a key down edits the focused input field
    /// (TextField::editKey). Returns whether a listener prevented the platform's default action
    /// (the back key's exit).
    bool keyDown(int keyCode, unsigned modifiers = 0);
    bool keyUp(int keyCode, unsigned modifiers = 0);
    /// The text a key press typed, for the focused input field ("\b" is a backspace). Line
    /// breaks are left out: Enter is a key of its own.
    void typeText(std::string_view text);
    /// The input method's composition for the focused input field, shown underlined at its caret
    /// (`cursor`: the caret's offset inside it; its end when absent). Empty ends it.
    void composeText(std::string_view text, std::optional<std::size_t> cursor = std::nullopt);
    /// Text the input method commits to the focused input field, in place of its composition and
    /// selection. A soft keyboard sends no key events for what it types, so a key release follows
    /// (committedKeyCode), and a commit of a line break alone is the Enter key, down and up.
    void commitText(std::string_view text);
    /// The code of the key release that follows a commit: its last character's code point, a to
    /// z as their capitals (as the key codes name letters); Backspace for a commit that only
    /// deleted.
    static int committedKeyCode(std::string_view text);
    void setOrientation(Orientation o) { m_stage->setOrientation(o); }
    Point pointer() const { return m_pointer; }
    bool pointerIsDown() const { return m_pointerDown; }

    /// Advances the juggler; frames advance timelines, run frame handlers and step tweens.
    void advance(uint64_t ms) { m_juggler.advance(ms); }
    uint32_t now() const { return m_juggler.now(); }

    /// The topmost object that takes a pointer event at the stage point; the stage when none.
    DisplayObject* hitTarget(Point stagePoint);

    /// Every display object of this runtime that is alive, on the stage or not (for tests).
    const std::unordered_set<DisplayObject*>& liveObjects() const { return m_live; }

    /// Destroys what was dropped, once nothing is being dispatched.
    void flush();
    void dispose(DisplayObject* obj);

    /// Counts every visible change, so a backend paints only when the count moved.
    uint64_t revision() const { return m_revision; }
    void markChanged();

    /// A garbage-collection hint from the app; counted, handed to whoever listens.
    void collectGarbage();
    int garbageCollections() const { return m_gcCount; }
    void setGarbageCollector(std::function<void()> fn) { m_gc = std::move(fn); }

    // Internal: used by display objects.
    void beginDispatch() { ++m_dispatchDepth; }
    void endDispatch();
    void setDrag(DisplayObject* obj, bool lockCenter, std::optional<Rect> bounds);
    void clearDrag(DisplayObject* obj);
    void watchEnterFrame(DisplayObject* obj);
    void watchTimeline(Clip* clip);
    void setPressedButton(Button* b) { m_pressedButton = b; }

private:
    void frameTick();
    void updateDrag();
    void release(double stageX, double stageY, bool mayClick);
    DisplayObject* dispatchPointer(std::string_view type, Point p);

    DisplayBackend& m_backend;
    const AssetLibrary& m_assets;
    Juggler m_juggler;
    std::unique_ptr<Tweener> m_tweens;
    std::map<std::string, ClipFactory> m_classes;
    struct Variant {
        std::string base;
        nlohmann::ordered_json art;
        std::shared_ptr<const AssetLibrary::Recipe> recipe; // read at the first build
    };
    std::map<std::string, Variant> m_variants;
    std::vector<DisplayObject*> m_trash;
    std::unordered_set<DisplayObject*> m_live;
    int m_dispatchDepth = 0;
    bool m_tearingDown = false;
    bool m_flushing = false;
    uint64_t m_revision = 0;
    int m_gcCount = 0;
    std::function<void()> m_gc;

    Point m_pointer;
    bool m_pointerDown = false;
    Weak<DisplayObject> m_downTarget;
    Weak<TextField> m_selecting; // the input field a press went down on, selecting while it drags
    Point m_pressPoint;
    bool m_selectDragged = false;
    static constexpr double selectDragDistance = 6; // stage units a press moves before it selects
    Weak<Button> m_pressedButton;
    struct Drag {
        Weak<DisplayObject> obj;
        Point grab; // pointer minus position, in the parent's space
        std::optional<Rect> bounds;
    } m_drag;
    std::vector<Weak<DisplayObject>> m_enterFrame;
    std::vector<Weak<Clip>> m_timelines;
    Handle m_frameHook;
    Owned<Stage> m_stage;

public:
    friend struct DeferredDelete;
    friend class DisplayObject;
};

} // namespace pv
