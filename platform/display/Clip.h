#pragma once

#include "platform/display/DisplayObject.h"

#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace pv {

/// A drawn clip with a timeline. A clip made from art (`Clip(rt, "loading")`) has its drawn
/// children built before the constructor body of a derived class runs; frame 1 is shown at once
/// and the timeline plays when it has more than one frame, unless the art stops it.
///
///     class loading : public pv::Clip {
///     public:
///         explicit loading(pv::Runtime& rt) : Clip(rt, "loading") { addFrameScript(50, [this] { stop(); });
///         }
///     };
class Clip : public Container {
public:
    explicit Clip(Runtime& rt);
    Clip(Runtime& rt, std::string_view artName);
    ~Clip() override;

    const std::string& artName() const { return m_artName; }

    int totalFrames() const { return m_totalFrames; }
    int currentFrame() const { return m_currentFrame; }
    bool isPlaying() const { return m_playing; }
    void play();
    void stop();
    void gotoAndPlay(int frame);
    void gotoAndStop(int frame);
    void nextFrame();

    /// Runs whenever the playhead enters `frame` (1-based); one script per frame. Frame 1 is entered
    /// while the base constructor runs, so a script for it added later runs on the next loop.
    void addFrameScript(int frame, std::function<void()> script);
    /// Runs on every displayed frame, also while the clip stands still.
    Handle onEveryFrame(std::function<void()> fn);

    /// What the art animates between two frames: the child's properties go linearly from `start`
    /// at `from` to `end` at `to`, and the child is shown only on those frames.
    struct Track {
        Weak<DisplayObject> child;
        int from = 1, to = 1;
        struct Values {
            std::optional<double> x, y, alpha, rotation, scaleX, scaleY;
        } start, end;
    };
    void addTrack(Track track);
    void setTotalFrames(int n);

    /// Called by the runtime once per frame tick.
    void advanceTimeline();

private:
    void enterFrame(int frame);
    void applyTracks();

    std::string m_artName;
    int m_totalFrames = 1;
    int m_currentFrame = 1;
    bool m_playing = false;
    std::map<int, std::function<void()>> m_scripts;
    std::vector<Track> m_tracks;
    Handle m_tick;
};

/// A drawn button: up, over and down looks, of which one shows. Its looks take no pointer events
/// of their own; the button is the target. A disabled button ignores taps (they go to its parent);
/// a click dispatched by code still runs its listeners.
class Button : public Container {
public:
    enum class Look { Up, Over, Down };
    explicit Button(Runtime& rt);
    Button(Runtime& rt, std::string_view artName);

    const std::string& artName() const { return m_artName; }
    void setLooks(Owned<DisplayObject> up, Owned<DisplayObject> over, Owned<DisplayObject> down);
    DisplayObject* look(Look which) const;
    Look currentLook() const { return m_look; }
    void showLook(Look which);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool v);

    Hit hitTest(Point p) override;

private:
    std::string m_artName;
    DisplayObject* m_looks[3] = {nullptr, nullptr, nullptr};
    Look m_look = Look::Up;
    bool m_enabled = true;
    Handle m_down, m_up, m_stageUp;
};

/// A ready-made check box: a box, a tick and a caption; a click toggles it and raises "change".
class CheckBox : public Container {
public:
    explicit CheckBox(Runtime& rt, std::string caption = {});
    bool selected() const { return m_selected; }
    void setSelected(bool v);
    const std::string& caption() const;
    void setCaption(std::string caption);

private:
    void redraw();
    bool m_selected = false;
    class Shape* m_box = nullptr;
    class Shape* m_tick = nullptr;
    class TextField* m_label = nullptr;
};

} // namespace pv
