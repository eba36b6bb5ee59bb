#pragma once

#include "app/search/form/layerToClose.h"
#include "platform/display/Clip.h"
#include "platform/time/Handle.h"

namespace app {

class appContext;
class startScreen;

/// The device back key for the whole app (Escape on a desktop), heard at key-down before any other
/// listener and never passed on, so the key never leaves the app by itself. Each press, in order:
/// offers the exit prompt when the home screen is at rest, closes the favourites panel, and (while
/// no picker is open) closes the open product-line screen or the topmost layer stacked on it, the
/// share panel, and an out quick-search tab. Every close goes through the layer's own control, as
/// a tap would. Layers that answer the key themselves at key-up are left to it. The review prompt,
/// which lies over the whole home screen, is answered "not now" before anything else.
///
///     m_back.listen();   // in the home screen's constructor, for the life of the app
class backKeyHandler {
public:
    backKeyHandler(startScreen& home, appContext& ctx);
    backKeyHandler(const backKeyHandler&) = delete;
    backKeyHandler& operator=(const backKeyHandler&) = delete;

    void listen();

    /// The steps of one press of the back key.
    void pressed();

    /// The home screen shows only its own parts, with the header and the tab at rest.
    bool homeAtRest() const;
    /// A child of the home screen that is not one of its own parts (drawn art, logo, header, tab).
    bool stackedOnHome(const pv::DisplayObject& child) const;
    /// What the key closes on an open product-line screen; `layer` is the screen itself when
    /// nothing is stacked on it.
    layerToClose topOf(pv::Clip& screen) const;

private:
    void offerExit();
    void closeExitPrompt();
    void closeFavorites();
    void closeOnScreen(pv::Weak<pv::Clip> startScreen::*slot);
    void closeSharePanel();
    void shutTab();

    startScreen& m_home;
    appContext& m_ctx;
    pv::Handle m_atStage, m_onTheWay, m_yes, m_no;
};

} // namespace app
