#include "app/favorites/favBar.h"

#include "app/core/appContext.h"
#include "app/core/startScreenStatics.h"
#include "app/favorites/favBarWithLP.h"
#include "app/lines/productLines.h"
#include "app/results/resultsScreen.h"
#include "app/save/favoriteStore.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"

#include <cmath>
#include <limits>
#include <utility>

namespace app {

namespace {

using statics = startScreenStatics;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr double narrowSeconds = 0.3;
constexpr double widenSeconds = 0.7;
constexpr double revealSeconds = 0.7;
constexpr double hideSeconds = 0.3;
constexpr double dimmed = 0.5;

void removeFromParent(pv::DisplayObject* obj) {
    if (obj && obj->parent())
        obj->parent()->removeChild(obj);
}

} // namespace

favBar::favBar(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "favBar")
    , m_ctx(ctx)
    , m_nameCheck(rt.juggler(), checkMs)
    , m_poll(rt.juggler(), checkMs) {
    btn = find("btn");
    favName = findAs<pv::TextField>("favName");
    deleteBtn = find("deleteBtn");
    removeSwitch = findAs<pv::TextField>("removeSwitch");

    m_nameCheck.onTick([this] { placeName(); });
    m_nameCheck.start();
    if (auto* loader = findAs<pv::Container>("miniLoader")) {
        if (auto* ground = loader->find("background"))
            ground->setVisible(false);
        removeChild(loader);
    }
    if (favName) {
        favName->setMouseEnabled(false);
        m_nameWidth = favName->width();
    }
    if (auto* button = dynamic_cast<pv::Button*>(btn))
        button->setEnabled(true);
    if (btn)
        m_btnWidth = btn->width();
    m_poll.onTick([this] { checkReply(); });
    listenForRuns();
}

favBar::~favBar() {
    // The panel closes under a row whose run or results are still up (a turn of the device):
    // nothing of the row may stay behind on the home screen.
    m_runDelay.reset();
    removeSpinner();
    for (notice& n : m_notices)
        removeFromParent(n.clip.get());
    m_results.close();
    removeSide();
}

pv::Container* favBar::homeScreen() const {
    pv::DisplayObject* logo = statics::homeBtn.get();
    return logo ? logo->parent() : nullptr;
}

void favBar::listenForRuns() {
    if (!btn)
        return;
    m_press = btn->addEventListener(pv::EventType::PointerDown, [this](pv::Event& e) {
        m_pressX = static_cast<pv::PointerEvent&>(e).stageX;
    });
    // The finger of a swipe lifts over the row too, and that click comes before the swipe: a
    // finger that went far to the side did not tap.
    m_click = btn->addEventListener(pv::EventType::Click, [this](pv::Event& e) {
        const double pressX = std::exchange(m_pressX, NaN); // NaN: a click by code
        if (!(std::abs(static_cast<pv::PointerEvent&>(e).stageX - pressX) > sidewaysSlack))
            loadSearch();
    });
    m_swipe = btn->addEventListener(pv::EventType::Swipe, [this](pv::Event&) { btnSwipe(); });
}

void favBar::placeName() {
    if (!favName || favName->text() == placeholder)
        return;
    favName->setY(favName->numLines() > 1 ? twoLinesY : oneLineY);
    m_nameCheck.stop();
}

// The run

void favBar::loadSearch() {
    if (!statics::tapAllowed(statics::favDiff))
        return;
    if (m_runDelay || m_poll.running())
        return; // one run at a time; its spinner covers the screen
    // A turn shuts the tab under a quick-search run that waits for its reply: that run's spinner
    // stays up, and its stack would open beside these results.
    if (favBarWithLP::runWaiting())
        return;
    if (screenForFavoriteType(myType).empty()) {
        // No results screen shows this type: nothing is sent, as for a run that failed.
        if (btn)
            btn->setAlpha(dimmed);
        return;
    }
    addSpinner();
    m_runDelay = runtime().juggler().delay(runDelayMs, [this] {
        m_runDelay.reset();
        resultObj.reset();
        getObj();
        m_poll.start();
    });
}

void favBar::getObj() {
    if (!m_request)
        m_request = std::make_unique<apiRequest>(m_ctx.services);
    const uint64_t run = ++m_run;
    m_request->sendAddress(
        myURL, this,
        [this, run](const apiRequest::Reply& reply) {
            if (run == m_run)
                resultObj = reply;
        },
        [this, run] {
            if (run == m_run)
                failed();
        });
}

void favBar::checkReply() {
    if (!resultObj)
        return;
    m_poll.stop();
    showResults();
}

void favBar::showResults() {
    pv::Container* home = homeScreen();
    if (!home) {
        failed();
        return;
    }
    // The results stay unscaled at the home screen's origin; in landscape this side fills the
    // stage beside them and says which favourite they are for.
    addSide(*home);
    resultsScreen* shown =
        m_results.open(*home, std::string(screenForFavoriteType(myType)), *resultObj,
                       {.y = 0, .hideFavBtn = true, .onClose = [this] { resultsClosed(); }});
    if (!shown) {
        removeSide();
        // A reply that is no list of offers fails the run like a reply that is no JSON.
        failed();
        return;
    }
    // The side carries on the screen's top bar, where it has one.
    if (pv::Container* side = m_side.get())
        if (auto* bar = side->find("bar"))
            bar->setVisible(shown->topBar != nullptr);
    resultsOnStage = true;
    m_backKey = runtime().stage().addEventListener(pv::EventType::KeyUp, [this](pv::Event& e) {
        if (static_cast<pv::KeyEvent&>(e).keyCode == pv::KeyCode::Back)
            m_results.close();
    });
    if (m_results.emptyReply())
        showNotice(*shown);
    removeSpinner();
    if (btn)
        btn->setAlpha(1); // a run that failed before is forgiven
}

void favBar::failed() {
    m_poll.stop();
    removeSpinner();
    if (btn)
        btn->setAlpha(dimmed);
}

void favBar::resultsClosed() {
    resultsOnStage = false;
    m_backKey.reset();
    removeSide();
}

void favBar::addSide(pv::Container& home) {
    removeSide();
    auto side = runtime().createAs<pv::Container>("favResultsSide");
    if (!side)
        return;
    if (auto* name = side->findAs<pv::TextField>("favName"); name && favName)
        name->setText(favName->text());
    m_side = home.addChild(std::move(side));
}

void favBar::removeSide() {
    removeFromParent(m_side.get());
    m_side.reset();
}

void favBar::showNotice(resultsScreen& over) {
    pv::Container* home = homeScreen();
    if (!home)
        return;
    std::erase_if(m_notices, [](const notice& n) { return !n.clip; });
    auto clip = runtime().create("searchError2");
    clip->setY(noticeY);
    notice shown;
    shown.clip = home->addChild(std::move(clip));
    pv::Weak<pv::DisplayObject> weakClip = shown.clip;
    pv::Weak<resultsScreen> weakScreen(&over);
    shown.timer = runtime().juggler().delay(noticeMs, [weakClip, weakScreen] {
        removeFromParent(weakClip.get());
        // Only the results it was shown over, and only while they are up.
        resultsScreen* screen = weakScreen.get();
        if (screen && screen->parent() && !screen->closed() && screen->backBtn)
            screen->backBtn->click();
    });
    m_notices.push_back(std::move(shown));
}

void favBar::addSpinner() {
    pv::Container* home = homeScreen();
    if (!home)
        return;
    removeSpinner();
    auto made = runtime().createAs<pv::Container>("bulletLoader");
    if (!made)
        return;
    // Its veil covers the whole stage, so that nothing else is tapped while the run is under way.
    const double w = std::isnan(statics::sWidth) ? 640 : statics::sWidth;
    const double h = std::isnan(statics::sHeight) ? 960 : statics::sHeight;
    if (auto* ground = made->find("background")) {
        ground->setPosition(0, 0);
        ground->setWidth(w);
        ground->setHeight(h);
    }
    if (auto* box = made->find("box"))
        if (auto* dots = made->find("box.dots"))
            box->setPosition(w / 2 - dots->x(), h / 2 - dots->y());
    m_spinner = home->addChild(std::move(made));
}

void favBar::removeSpinner() {
    removeFromParent(m_spinner.get());
    m_spinner.reset();
}

// Delete

void favBar::resizeTo(double shift, double seconds) {
    pv::Tweener& tweens = runtime().tweens();
    // To the drawn widths less the shift, not by it: a swipe during the widening ends as narrow.
    if (btn) {
        tweens.killTweensOf(*btn);
        tweens.to(*btn, seconds, {{pv::TweenProp::Width, m_btnWidth - shift}});
    }
    if (favName) {
        tweens.killTweensOf(*favName);
        tweens.to(*favName, seconds, {{pv::TweenProp::Width, m_nameWidth - shift}});
    }
}

void favBar::btnSwipe() {
    if (!statics::tapAllowed(statics::favDiff))
        return;
    m_press.reset();
    m_click.reset();
    m_swipe.reset();
    resizeTo(deleteRoom, narrowSeconds);
    if (deleteBtn) {
        runtime().tweens().killTweensOf(*deleteBtn);
        runtime().tweens().to(*deleteBtn, revealSeconds, {{pv::TweenProp::Alpha, 1}}, pv::ease::quintOut);
        m_deleteClick =
            deleteBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { deleteFav(); });
    }
    m_guard = runtime().juggler().delay(deleteGuardMs, [this] {
        if (btn)
            m_cancelClick =
                btn->addEventListener(pv::EventType::Click, [this](pv::Event&) { cancelDelete(); });
    });
}

void favBar::cancelDelete() {
    m_cancelClick.reset();
    m_deleteClick.reset();
    resizeTo(0, widenSeconds);
    if (deleteBtn) {
        runtime().tweens().killTweensOf(*deleteBtn);
        runtime().tweens().to(*deleteBtn, hideSeconds, {{pv::TweenProp::Alpha, 0}});
    }
    listenForRuns();
}

void favBar::deleteFav() {
    m_deleteClick.reset();
    favoriteStore favs(m_ctx.services.stores.open(favoriteStore::storeName));
    if (favName)
        favs.removeNamed(favName->text());
    // Closes the panel; it is built again from the store when it opens next.
    statics::goHome();
}

} // namespace app
