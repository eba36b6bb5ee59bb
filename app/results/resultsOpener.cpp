/*
 * Puts a results screen for a reply on a host and takes it away again, holding it through a weak
 * pointer while the host owns it. open() places the screen, connects its back button and then has
 * the listing build its first page. close() goes through a click on that button, so the screen's
 * clean-up comes before the opener's; dismiss() does without the click and the opener's callback.
 */
#include "app/results/resultsOpener.h"

#include "app/core/startScreenStatics.h"
#include "app/results/offerListing.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "platform/display/Runtime.h"

#include <utility>

namespace app {

resultsOpener::resultsOpener() = default;

resultsOpener::~resultsOpener() = default;

// A screen that is alive but has left its host counts as gone.
resultsScreen* resultsOpener::screen() const {
    resultsScreen* s = m_screen.get();
    return s && s->parent() ? s : nullptr;
}

void resultsOpener::scaleFor(pv::DisplayObject& screen, bool landscape) {
    screen.setScale(landscape ? landscapeScale : 1);
    screen.setX(landscape ? landscapeX : 0);
}

void resultsOpener::layout(bool landscape) {
    if (resultsScreen* s = screen(); s && m_options.scaleForLandscape)
        scaleFor(*s, landscape);
}

resultsScreen* resultsOpener::open(pv::Container& host, const std::string& screenClass,
                                   const apiRequest::Reply& reply, options opts) {
    if (!isOfferList(reply)) {
        if (opts.onFailure)
            opts.onFailure();
        return nullptr;
    }
    // Comes before m_options is replaced, so the old screen's close still calls its own onClose.
    if (isUp())
        close();
    pv::Runtime& rt = host.runtime();
    auto owned = rt.createAs<resultsScreen>(screenClass);
    if (!owned)
        return nullptr;
    resultsScreen* shown = owned.get();
    m_options = std::move(opts);
    m_emptyReply = reply.isEmptyResult();

    scaleFor(*shown, m_options.scaleForLandscape && startScreenStatics::isLandscape());
    shown->setY(m_options.y);
    host.addChild(std::move(owned));
    m_screen = shown;

    if (m_options.followOrientation && m_options.scaleForLandscape)
        m_orientation = rt.stage().addEventListener(pv::EventType::OrientationChange, [this](pv::Event& e) {
            auto after = static_cast<pv::OrientationEvent&>(e).afterOrientation;
            if (pv::isPortrait(after) || pv::isLandscape(after))
                layout(pv::isLandscape(after));
        });

    // The screen keeps this listener, so the close works even when the opener has gone first; the
    // screen's own clean-up, connected in its constructor, has run by then.
    if (shown->backBtn) {
        // The captured this may be used only while the token is alive. An opener whose m_screen is
        // by now another screen, or none, is left untouched.
        std::weak_ptr<void> alive = m_life.token();
        pv::Weak<resultsScreen> self(shown);
        shown->keep(shown->backBtn->addEventListener(pv::EventType::Click, [this, alive, self](pv::Event&) {
            resultsScreen* s = self.get();
            if (!s)
                return;
            resultsOpener* owner = alive.expired() ? nullptr : this;
            if (owner && owner->m_screen.get() != s)
                owner = nullptr;
            // Taken before the removal, which may free the screen.
            pv::Runtime& runtime = s->runtime();
            if (pv::Container* p = s->parent())
                p->removeChild(s);
            std::function<void()> onClose;
            if (owner) {
                owner->m_screen.reset();
                owner->m_orientation.reset();
                // Copied so that the callback, run last, may open another screen and replace
                // m_options meanwhile.
                onClose = owner->m_options.onClose;
            }
            runtime.collectGarbage();
            if (onClose)
                onClose();
        }));
    }

    if (shown->resultsPane && !(m_emptyReply && !m_options.fillEmptyReply)) {
        shown->resultsPane->resultObj = reply.value;
        shown->resultsPane->addResults();
    }
    if (shown->favBtn) {
        if (m_options.hideFavBtn && shown->favBtn->btn) {
            shown->favBtn->btn->setVisible(false);
            if (auto* b = dynamic_cast<pv::Button*>(shown->favBtn->btn))
                b->setEnabled(false);
        }
        if (m_options.showModify)
            shown->favBtn->showFilter();
    }
    return shown;
}

// A screen without a back button stays up, as the click is all that closes it here.
void resultsOpener::close() {
    if (resultsScreen* s = screen(); s && s->backBtn)
        s->backBtn->click();
}

void resultsOpener::dismiss() {
    resultsScreen* s = screen();
    if (!s)
        return;
    // No click happens here, so the screen's clean-up has to be called directly, before the screen
    // leaves its host.
    s->stopTimer();
    m_screen.reset();
    m_orientation.reset();
    pv::Runtime& rt = s->runtime();
    if (pv::Container* p = s->parent())
        p->removeChild(s);
    rt.collectGarbage();
}

} // namespace app
