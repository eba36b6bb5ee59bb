#include "app/favorites/favBarWithLP.h"

#include "app/controls/listGlow.h"
#include "app/controls/myBtn.h"
#include "app/core/appContext.h"
#include "app/core/onTurn.h"
#include "app/core/startScreenStatics.h"
#include "app/core/synthetic.h"
#include "app/favorites/QVOverlay2.h"
#include "app/favorites/quickVornTab.h"
#include "app/results/resultsScreen.h"
#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"
#include "app/search/ammo/ammoForms.h"
#include "app/search/form/keywordsWindow.h"
#include "app/search/form/searchForm.h"
#include "platform/display/Runtime.h"
#include "platform/display/TextField.h"
#include "platform/text/JsText.h"

namespace app {

namespace {

using statics = startScreenStatics;

void removeFromParent(pv::DisplayObject* obj) {
    if (obj && obj->parent())
        obj->parent()->removeChild(obj);
}

// The spinner covers the tab's panel and shows its dots in the middle of the list.
constexpr double spinnerWidth = 620;
constexpr double spinnerHeight = 1010;
constexpr double spinnerBoxY = 170;

} // namespace

favBarWithLP::favBarWithLP(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "favBarWithLP")
    , m_ctx(ctx)
    , m_poll(rt.juggler(), pollMs) {
    m_btn = find("btn");
    if (auto* background = find("miniLoader.background"))
        background->setVisible(false);
    for (const char* text : {"favName", "favPrice"})
        if (auto* field = find(text))
            field->setMouseEnabled(false);
    m_poll.onTick([this] { poll(); });
}

favBarWithLP::~favBarWithLP() {
    // A row dropped during its run leaves no spinner on the tab.
    removeSpinner();
}

void favBarWithLP::resetStatics() {
    searchFormOnStage = false;
    searchResultsOnStage = false;
    s_stackOwner.reset();
}

favBarWithLP* favBarWithLP::stackOwner() {
    favBarWithLP* owner = s_stackOwner.get();
    return owner && owner->stackUp() ? owner : nullptr;
}

void favBarWithLP::setCaliberName(const std::string& caliberName) {
    std::string shown = caliberName;
    if (shown.size() > maxNameBytes) {
        size_t cut = maxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        shown.resize(cut);
    }
    if (auto* name = findAs<pv::TextField>("favName"))
        name->setText(std::move(shown));
}

void favBarWithLP::setPrice(const pv::json::Value& price) {
    if (auto* shown = findAs<pv::TextField>("favPrice"))
        shown->setText("$" + pv::json::toText(price));
    if (m_btn && !m_priced)
        m_tap = m_btn->addEventListener(pv::EventType::Click, [this](pv::Event&) { loadSearch(); });
    m_priced = true;
    if (auto* loader = find("miniLoader"))
        removeFromParent(loader);
}

pv::Container* favBarWithLP::home() const {
    pv::DisplayObject* tab = statics::quickVornWindow.get();
    return tab ? tab->parent() : nullptr;
}

// The run

void favBarWithLP::loadSearch() {
    if (!statics::tapAllowed(statics::favDiff))
        return; // a drag of the list, or no guard written yet
    if (m_running || stackUp())
        return; // one run at a time, and none under its own stack
    const formRow* row = formFor(myType);
    if (!row) {
        // A kind of ammunition no form searches: nothing to open, so nothing is sent.
        if (m_btn)
            m_btn->setAlpha(failedAlpha);
        return;
    }
    m_running = true;
    if (auto* tab = dynamic_cast<pv::Container*>(statics::quickVornWindow.get())) {
        auto spinner = runtime().createAs<pv::Clip>("bulletLoader");
        if (spinner) {
            if (auto* veil = spinner->find("background")) {
                veil->setScaleX(1);
                veil->setScaleY(1);
                veil->setWidth(spinnerWidth);
                veil->setHeight(spinnerHeight);
            }
            if (auto* box = spinner->find("box"))
                box->setPosition(0, spinnerBoxY);
            m_spinner = tab->addChild(std::move(spinner));
        }
    }
    m_delay = runtime().juggler().delay(sendDelayMs, [this] { startRun(); });
}

void favBarWithLP::startRun() {
    resultObj.reset();
    if (favType == "QUICKVORN")
        getObj();
    m_poll.start();
}

void favBarWithLP::getObj() {
    // Each run has its own request: a reply of an earlier one is never taken for this one's.
    m_request = std::make_unique<apiRequest>(m_ctx.services);
    m_request->sendAddress(
        myURL, this, [this](const apiRequest::Reply& reply) { resultObj = reply; }, [this] { runFailed(); });
}

void favBarWithLP::poll() {
    if (!resultObj)
        return;
    m_poll.stop();
    const formRow* row = formFor(myType);
    if (!row || !resultsOpener::isOfferList(*resultObj)) {
        runFailed(); // an error report or anything but offers is no result to show
        return;
    }
    openStack(*resultObj, *row);
}

void favBarWithLP::runFailed() {
    m_poll.stop();
    m_delay.reset();
    m_request.reset();
    removeSpinner();
    m_running = false;
    if (m_btn)
        m_btn->setAlpha(failedAlpha);
    if (onSettled)
        onSettled();
}

void favBarWithLP::removeSpinner() {
    removeFromParent(m_spinner.get());
    m_spinner.reset();
}

void favBarWithLP::openStack(const apiRequest::Reply& reply, const formRow& row) {
    pv::Container* host = home();
    auto form = runtime().createAs<searchForm>(std::string(row.clip));
    auto overlay = runtime().createAs<QVOverlay2>("QVOverlay2");
    if (!host || !form || !overlay) {
        runFailed();
        return;
    }
    // 1. The results follow the turns through the row.
    m_orientation = onTurn(
        runtime().stage(), [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
    // 5. Backdrop, form and results, bottom to top.
    newOverlay = host->addChild(std::move(overlay));
    searchForm* shownForm = host->addChild(std::move(form));
    newSearchForm = shownForm;
    // 2-4, 12-14: the results screen, scaled in landscape, with Modify and without the save button.
    resultsOpener::options opts;
    opts.y = 0;
    opts.scaleForLandscape = true;
    opts.hideFavBtn = true;
    opts.showModify = true;
    opts.onClose = [this] { goBack(); };
    resultsScreen* results = m_results.open(*host, std::string(row.resultsScreen), reply, std::move(opts));
    if (!results) {
        dropStack();
        runFailed();
        return;
    }
    // 7.
    searchFormOnStage = true;
    searchResultsOnStage = true;
    s_stackOwner = this;
    // 8.
    if (pv::DisplayObject* logo = newOverlay->myLogo2)
        m_logoClick = logo->addEventListener(pv::EventType::Click, [this](pv::Event&) { clearQV(); });
    // 9.
    shownForm->setPosition(formX, formY);
    shownForm->quickvorn = true;
    // 10.
    if (shownForm->backBtn)
        m_formBack =
            shownForm->backBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { killOverlay(); });
    m_backKey = runtime().stage().addEventListener(pv::EventType::KeyUp, [this](pv::Event& e) {
        if (static_cast<pv::KeyEvent&>(e).keyCode == pv::KeyCode::Back)
            backKey();
    });
    if (results->favBtn && results->favBtn->modifyBtn)
        m_modify = results->favBtn->modifyBtn->addEventListener(pv::EventType::Click,
                                                                [this](pv::Event&) { modifySearch(); });
    // 11.
    presetCaliber(row);
    // 15.
    removeSpinner();
    m_request.reset();
    m_running = false;
    if (m_btn)
        m_btn->setAlpha(1);
}

void favBarWithLP::presetCaliber(const formRow& row) {
    searchForm* form = newSearchForm.get();
    if (!form || !row.lists.records)
        return;
    for (const tileRow& t : row.tiles) {
        if (t.list != listKind::calibers && t.list != listKind::gauges)
            continue;
        if (auto label = presetLabel(statics::catalog.*row.lists.records, caliberID))
            if (myBtn* picker = form->picker(t.name))
                picker->myLabel = *label;
        return;
    }
}

const formRow* favBarWithLP::formFor(const std::string& gun) {
    for (const formRow& row : ammoFormRows())
        if (row.quickSearch && row.gun == gun)
            return &row;
    return nullptr;
}

std::optional<std::string> favBarWithLP::presetLabel(const pv::json::Value& records, const std::string& id) {
    if (!records.is_object() && !records.is_array())
        return std::nullopt;
    const double idNumber = pv::text::stringToNumber(id);
    std::optional<std::string> label;
    for (const pv::json::Value& record : records) {
        const pv::json::Value* recordId = pv::json::member(record, "caliber_id");
        if (!recordId)
            continue;
        // JavaScript's ==: two texts compare as texts, a number or a flag against a text as numbers.
        bool same = false;
        if (recordId->is_string())
            same = recordId->get<std::string>() == id;
        else if (recordId->is_number() || recordId->is_boolean())
            same = pv::json::toNumber(*recordId) == idNumber;
        if (same)
            label = pv::json::memberText(record, "label");
    }
    return label;
}

// Orientation

void favBarWithLP::sizeForPortrait() {
    m_results.layout(false);
}

void favBarWithLP::sizeForLandscape() {
    m_results.layout(true);
}

// Ways back

void favBarWithLP::goBack() {
    // The opener has removed the results screen after its own clean-up.
    searchFormOnStage = false;
    searchResultsOnStage = false;
    m_backKey.reset();
    m_modify.reset();
    m_formBack.reset();
    runtime().collectGarbage();
    dropStack();
}

void favBarWithLP::modifySearch() {
    searchResultsOnStage = false;
    if (auto* tab = dynamic_cast<quickVornTab*>(statics::quickVornWindow.get()))
        tab->slideBack();
    m_modify.reset();
    m_results.dismiss(); // its clean-up stops its timers; the form and backdrop stay
}

void favBarWithLP::killOverlay() {
    if (m_results.isUp()) {
        m_results.close(); // closes all three layers through goBack
        return;
    }
    searchFormOnStage = false;
    searchResultsOnStage = false;
    m_backKey.reset();
    m_formBack.reset();
    closeLayersAboveForm();
    dropStack();
}

void favBarWithLP::clearQV() {
    if (newSearchForm) {
        if (searchForm* form = newSearchForm.get(); form->backBtn)
            form->backBtn->click();
    }
    searchFormOnStage = false;
    searchResultsOnStage = false;
}

void favBarWithLP::backKey() {
    if (!stackUp() || listGlow::onStage)
        return;
    if (searchFormOnStage && searchResultsOnStage) {
        m_results.close();
        return;
    }
    // Only the form is up (after Modify): the key closes the topmost layer through its own
    // control, as it does over a form on a chooser, and the form itself last.
    if (saveFavorite::onStage)
        return;
    layerToClose top = topLayer();
    if (top.closeControl && !top.answersItself)
        top.closeControl->click();
}

formChooser::layerToClose favBarWithLP::topLayer() {
    QVOverlay2* overlay = newOverlay.get();
    const pv::Container* host = overlay ? overlay->parent() : nullptr;
    if (!host)
        return {};
    if (host->numChildren() - 1 > host->getChildIndex(overlay))
        return closingOf(*host->getChildAt(host->numChildren() - 1));
    return {overlay, overlay->myLogo2, false};
}

void favBarWithLP::closeLayersAboveForm() {
    // Each layer goes through its own control, so its owner's clean-up runs (a results screen's
    // timers, the save dialog's flag); one that has none, or does not go, is taken off.
    const QVOverlay2* overlay = newOverlay.get();
    pv::Container* host = overlay ? overlay->parent() : nullptr;
    searchForm* form = newSearchForm.get();
    if (!host || !form)
        return;
    for (int guard = host->numChildren(); guard > 0; --guard) {
        pv::DisplayObject* top = host->topmost();
        if (!top || top == form || top == overlay || host->getChildIndex(top) < host->getChildIndex(form))
            return;
        layerToClose layer = topLayer();
        if (layer.layer == top && layer.closeControl) {
            if (dynamic_cast<keywordsWindow*>(top))
                sendRelease(*layer.closeControl);
            else
                layer.closeControl->click();
        }
        if (host->topmost() == top)
            host->removeChild(top);
    }
}

void favBarWithLP::dropStack() {
    m_logoClick.reset();
    m_orientation.reset();
    removeFromParent(newSearchForm.get());
    removeFromParent(newOverlay.get());
    newSearchForm.reset();
    newOverlay.reset();
    if (s_stackOwner.get() == this)
        s_stackOwner.reset();
    if (onSettled)
        onSettled();
}

} // namespace app
