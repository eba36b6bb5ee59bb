/*
 * Runs the ammunition chooser: a tap on a type button hides the chooser's drawn children and
 * stacks that kind's search form on top, and the form's back button undoes both. One static table
 * drives the buttons, the forms and both layouts. The drawn children must remain the lowest ones,
 * because hiding, showing and the search for the top layer all work by child index.
 */
#include "app/search/ammo/ammoSelect.h"

#include "app/core/appContext.h"
#include "app/core/onTurn.h"
#include "app/results/resultsScreen.h"
#include "app/save/saveFavorite.h"
#include "app/search/form/keywordsWindow.h"
#include "platform/display/Runtime.h"

#include <string_view>

namespace app {

// The member pointer says which of the chooser's four weak handles holds this kind's form, so
// openKind and closeForm can serve every kind with the same code.
struct ammoSelect::kind {
    const char* button;
    const char* form;
    const char* page;
    pv::Weak<searchForm> ammoSelect::*field;
    double portraitX, portraitY, landscapeX, landscapeY;
};

// Portrait: one column; landscape: handgun and shotgun, then rimfire and rifle.
const ammoSelect::kind ammoSelect::kinds[4] = {
    {"handgun", "handgunSearchForm", "/AppHandGunSearch", &ammoSelect::hgSearch, 92, 120, 20, 120},
    {"rifle", "rifleSearchForm", "/AppRifleSearch", &ammoSelect::rSearch, 92, 236, 484, 240},
    {"rimfire", "rimfireSearchForm", "/AppRimfireSearch", &ammoSelect::rfSearch, 92, 352, 20, 240},
    {"shotgun", "shotgunSearchForm", "/AppShotGunSearch", &ammoSelect::sgSearch, 92, 468, 484, 120},
};

ammoSelect::ammoSelect(pv::Runtime& rt, appContext& ctx)
    : Clip(rt, "ammoSelect")
    , m_ctx(ctx) {
    // The home screen lays a new chooser out; from its first arrival it follows the turns.
    m_added = addEventListener(pv::EventType::AddedToStage, [this](pv::Event& e) {
        // Skips an arrival raised for another object, such as a child, which must not start the
        // turn handling.
        if (e.target() != this)
            return;
        // Makes this a one-time step: a later arrival does not subscribe to turns again.
        m_added.reset();
        m_orientation = onTurn(
            runtime().stage(), [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
    });
    // The handler captures the index and looks the kind up in the static table, so nothing it
    // refers to can expire before the chooser does.
    for (size_t i = 0; i < 4; ++i)
        if (auto* button = getChildByName(kinds[i].button))
            m_types[i] = button->addEventListener(pv::EventType::PointerUp,
                                                  [this, i](pv::Event&) { openKind(kinds[i]); });
    if (auto* back = getChildByName("backBtn"))
        m_back = back->addEventListener(pv::EventType::Click, [this](pv::Event&) { removeListeners(); });
    layout(false);
}

ammoSelect::~ammoSelect() = default;

// Leaves the turn subscription and the open form's back listener in place; those handles belong to
// other steps.
void ammoSelect::removeListeners() {
    for (auto& h : m_types)
        h.reset();
    m_back.reset();
}

// The handles are weak, so a form that has been destroyed does not count as open.
searchForm* ammoSelect::openForm() const {
    for (const kind& k : kinds)
        if (searchForm* form = (this->*k.field).get())
            return form;
    return nullptr;
}

void ammoSelect::openKind(const kind& k) {
    if (openForm())
        return; // the type buttons are hidden while a form is open
    m_ctx.track(k.page);
    // Runs before the form is added, while indexes 0 to 5 are exactly the drawn children.
    for (int i = 0; i < drawnChildren; ++i)
        getChildAt(i)->setVisible(false);
    auto form = runtime().createAs<searchForm>(k.form);
    if (!form)
        return;
    form->setPosition(0, 0);
    searchForm* shown = addChild(std::move(form));
    this->*k.field = shown;
    if (shown->backBtn)
        m_formBack =
            shown->backBtn->addEventListener(pv::EventType::Click, [this, &k](pv::Event&) { closeForm(k); });
}

// The listener goes first because it sits on a button inside the form about to be removed. Garbage
// is collected last, once the form is off the display list and its handle is cleared.
void ammoSelect::closeForm(const kind& k) {
    m_formBack.reset();
    // Everything inside the form goes with it.
    if (searchForm* form = (this->*k.field).get())
        removeChild(form);
    for (int i = 0; i < drawnChildren && i < numChildren(); ++i)
        getChildAt(i)->setVisible(true);
    (this->*k.field).reset();
    runtime().collectGarbage();
}

// Tells layers apart by their type, except the error clip, which is known by its name. With six
// children nothing is stacked and the chooser itself is the answer; with seven, the child at index
// 6 is examined.
ammoSelect::layerToClose ammoSelect::topLayer() {
    if (numChildren() <= drawnChildren)
        return {this, getChildByName("backBtn"), false};
    pv::DisplayObject* top = getChildAt(numChildren() - 1);
    if (auto* form = dynamic_cast<searchForm*>(top))
        return {top, form->backBtn, false};
    if (auto* results = dynamic_cast<resultsScreen*>(top))
        return {top, results->backBtn, false};
    if (auto* keywords = dynamic_cast<keywordsWindow*>(top))
        return {top, keywords->doneBtn, true};
    if (auto* save = dynamic_cast<saveFavorite*>(top))
        return {top, save->cancelBtn, true};
    auto* clip = dynamic_cast<pv::Container*>(top);
    if (top->name() == "searchError" && clip)
        return {top, clip->find("noBtn"), false};
    // An unrecognised layer is still reported, with a null close control, so callers must check
    // that pointer.
    return {top, nullptr, false};
}

void ammoSelect::sizeForPortrait() {
    layout(false);
}

void ammoSelect::sizeForLandscape() {
    layout(true);
}

// Moves the buttons between the two sets of coordinates in the table: rifle goes from (92, 236) in
// portrait to (484, 240) in landscape. A child that is not found is passed over.
void ammoSelect::layout(bool landscape) {
    for (const kind& k : kinds)
        if (auto* button = getChildByName(k.button))
            button->setPosition(landscape ? k.landscapeX : k.portraitX,
                                landscape ? k.landscapeY : k.portraitY);
    if (auto* frame = dynamic_cast<pv::Container*>(getChildByName("ammoType"))) {
        if (auto* ground = frame->getChildByName("ground"))
            ground->setVisible(!landscape);
        if (auto* ground = frame->getChildByName("groundWide"))
            ground->setVisible(landscape);
        if (auto* title = frame->getChildByName("title"))
            title->setX(landscape ? 260 : 100);
    }
}

} // namespace app
