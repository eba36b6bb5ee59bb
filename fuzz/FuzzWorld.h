#pragma once

// The app on the scene harness, loaded, for the targets of the service replies. Building and
// loading it costs far more than handling one reply, so a target keeps its world for a run of
// inputs and builds a new one every `reuse` inputs (which also bounds what the scripted network
// records). Each input leaves the app as it found it, and the targets check that it does.

#include "AppWorld.h"

#include "app/shell/startScreen.h"

#include <memory>
#include <string_view>
#include <utility>

namespace pvfuzz {

struct fuzzWorld {
    static constexpr int reuse = 200;

    fuzzWorld();

    scene::AppWorld w;

    app::startScreen& home() { return *w.app().displayStartScreen.get(); }
    /// Answers the latest request whose address holds `part` and delivers it; false when none is out.
    /// (An earlier one may still wait, unheard: its sender has sent it again since.)
    bool answer(std::string_view part, std::string_view body);
    /// Taps the centre of an object as a finger would, and delivers what the tap sent.
    void tap(pv::DisplayObject& obj);
};

/// Keeps one world (and what a target set up on it) for `reuse` inputs:
///
///     static kept<myState> state;
///     myState& s = state.next();   // new every 200 inputs
///
/// The last world is left standing at exit, as a running app is: the app's own statics may go
/// before a static that held it.
template <class State> class kept {
public:
    template <class... Args> State& next(Args&&... args) {
        if (!m_state || ++m_uses > fuzzWorld::reuse) {
            delete m_state; // the old app goes before the new one is built
            m_state = nullptr;
            m_state = new State(std::forward<Args>(args)...);
            m_uses = 1;
        }
        return *m_state;
    }

private:
    State* m_state = nullptr;
    int m_uses = 0;
};

} // namespace pvfuzz
