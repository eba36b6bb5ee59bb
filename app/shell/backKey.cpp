#include "app/shell/backKey.h"

#include "app/controls/listGlow.h"
#include "app/core/appContext.h"
#include "app/core/synthetic.h"
#include "app/favorites/favBar.h"
#include "app/favorites/favBarWithLP.h"
#include "app/favorites/favoritesPanel.h"
#include "app/favorites/quickVornTab.h"
#include "app/save/saveFavorite.h"
#include "app/search/form/formChooser.h"
#include "app/search/form/searchForm.h"
#include "app/shell/Pluvenar.h"
#include "app/shell/startScreen.h"
#include "platform/display/Runtime.h"
#include "platform/display/Stage.h"

#include <limits>

namespace app {

namespace {

constexpr int firstOfAll = std::numeric_limits<int>::max();

// In portrait a tab within 2 units of its rest x counts as shut.
constexpr double tabShutPortrait = -638;

} // namespace

backKeyHandler::backKeyHandler(startScreen& home, appContext& ctx)
    : m_home(home)
    , m_ctx(ctx) {}

void backKeyHandler::listen() {
    auto heard = [this](pv::Event& e) {
        auto* key = dynamic_cast<pv::KeyEvent*>(&e);
        if (!key || key->keyCode != pv::KeyCode::Back)
            return;
        e.preventDefault(); // the platform's own back would leave the app
        e.stopImmediatePropagation();
        pressed();
    };
    // At the stage itself when nothing has the focus, and on the way down when a field has it: either
    // way this is the first key-down listener to hear the back key, and the last.
    pv::Stage& stage = m_home.runtime().stage();
    m_onTheWay = stage.addEventListener(pv::EventType::KeyDown, heard, true, firstOfAll);
    m_atStage = stage.addEventListener(pv::EventType::KeyDown, heard, false, firstOfAll);
}

void backKeyHandler::pressed() {
    // The review prompt lies over the whole home screen: the key answers it "not now" first, rather
    // than putting the exit prompt out of sight under it.
    if (auto* root = dynamic_cast<Pluvenar*>(m_home.parent()); root && root->reviewPrompt()) {
        if (auto* notNow = root->reviewPrompt()->find("noBtn"))
            notNow->click();
        return;
    }
    if (homeAtRest())
        offerExit();
    closeFavorites();
    if (listGlow::onStage)
        return;
    // Each step looks at its own screen afresh: one closed by an earlier step is gone.
    closeOnScreen(&startScreen::gunsSearchScreen);
    closeSharePanel();
    closeOnScreen(&startScreen::magsSearchScreen);
    closeOnScreen(&startScreen::ammoSelectScreen);
    closeOnScreen(&startScreen::reloadTypeScreen);
    shutTab();
}

bool backKeyHandler::stackedOnHome(const pv::DisplayObject& child) const {
    if (child.parent() != &m_home || m_home.getChildIndex(&child) < m_home.drawnChildren())
        return false;
    return &child != startScreen::homeBtn.get() && &child != m_home.favBtn.get() &&
           &child != startScreen::quickVornWindow.get();
}

bool backKeyHandler::homeAtRest() const {
    const bool landscape = startScreen::isLandscape();
    const pv::Clip* header = m_home.favBtn.get();
    const double headerRest = landscape ? favoritesPanel::restYLandscape : favoritesPanel::restYPortrait;
    if (!header || header->y() != headerRest)
        return false;
    for (int i = 0; i < m_home.numChildren(); ++i)
        if (stackedOnHome(*m_home.getChildAt(i)))
            return false;
    if (favBarWithLP::searchFormOnStage)
        return false;
    const pv::DisplayObject* tab = startScreen::quickVornWindow.get();
    return !tab || tab->x() <= (landscape ? quickVornTab::restXLandscape : tabShutPortrait);
}

// The exit prompt

void backKeyHandler::offerExit() {
    auto prompt = m_home.runtime().createAs<pv::Clip>("exitConfirmation");
    if (!prompt)
        return;
    startScreen::placeConfirmation(*prompt, startScreen::isLandscape());
    pv::Clip* shown = m_home.addChild(std::move(prompt));
    m_home.confExit = shown;
    m_home.hideBannerForDialog();
    if (auto* yes = shown->find("yesBtn"))
        m_yes = yes->addEventListener(pv::EventType::Click,
                                      [this](pv::Event&) { m_ctx.services.control.exit(); });
    if (auto* no = shown->find("noBtn"))
        m_no = no->addEventListener(pv::EventType::Click, [this](pv::Event&) { closeExitPrompt(); });
}

void backKeyHandler::closeExitPrompt() {
    m_yes.reset();
    m_no.reset();
    if (pv::DisplayObject* prompt = m_home.confExit.get(); prompt && prompt->parent() == &m_home)
        m_home.removeChild(prompt);
    m_home.confExit.reset();
    m_home.showBannerAfterDialog();
}

// Closing through each layer's own control

void backKeyHandler::closeFavorites() {
    // While a favourite's results are up, the row closes them itself at key-up.
    pv::Clip* header = m_home.favBtn.get();
    if (!header || header->y() != favoritesPanel::openY || favBar::resultsOnStage)
        return;
    if (auto* back = header->find("backBtn"))
        sendRelease(*back);
}

layerToClose backKeyHandler::topOf(pv::Clip& screen) const {
    // The gun and magazine forms put their no-results and save dialogs on the home screen, above
    // themselves: those are their topmost layers.
    if (screen.parent() == &m_home)
        for (int i = m_home.numChildren() - 1; i > m_home.getChildIndex(&screen); --i) {
            pv::DisplayObject* child = m_home.getChildAt(i);
            if (stackedOnHome(*child) && child != m_home.sharePanel.get() && child != m_home.confExit.get())
                return closingOf(*child);
        }
    if (auto* chooser = dynamic_cast<formChooser*>(&screen))
        return chooser->topLayer();
    if (auto* form = dynamic_cast<searchForm*>(&screen))
        return form->topLayer();
    return {&screen, screen.find("backBtn"), false};
}

void backKeyHandler::closeOnScreen(pv::Weak<pv::Clip> startScreen::*slot) {
    pv::Clip* screen = (m_home.*slot).get();
    if (!screen)
        return;
    const layerToClose top = topOf(*screen);
    if (top.layer == screen) {
        if (top.closeControl)
            top.closeControl->click(); // the home screen's close handler of the screen
        return;
    }
    // The save dialog, a layer that answers the key itself and a spinner are left alone.
    if (saveFavorite::onStage || top.answersItself || !top.closeControl)
        return;
    top.closeControl->click();
}

void backKeyHandler::closeSharePanel() {
    if (auto* panel = dynamic_cast<pv::Container*>(m_home.sharePanel.get()))
        if (auto* close = panel->find("closeBtn"))
            sendRelease(*close);
}

void backKeyHandler::shutTab() {
    // An open or half-open tab slides shut, as a drawer does; the quick-search stack answers the
    // key itself, and a tab at its rest x is left as it is.
    if (favBarWithLP::searchFormOnStage || favBarWithLP::searchResultsOnStage)
        return;
    auto* tab = dynamic_cast<quickVornTab*>(startScreen::quickVornWindow.get());
    if (!tab || !(tab->x() > tab->orgX))
        return;
    tab->qvPosTimer.stop(); // it would open a tab past half way again
    startScreen::slideQVBack();
}

} // namespace app
