/*
 * Implements a chooser screen whose buttons, forms and coordinates come from a chooserRow, so one
 * class serves any number of choosers. registerChooser links a row to its clip name, and the
 * runtime then builds the chooser when that clip is created. A tap on a type button swaps the
 * drawn children for a search form, and the form's back button swaps them back. At most one form
 * is open, held by a single weak handle.
 */
#include "app/search/form/formChooser.h"

#include "app/core/appContext.h"
#include "app/core/onTurn.h"
#include "platform/display/Runtime.h"

#include <string_view>

namespace app {

formChooser::formChooser(pv::Runtime& rt, appContext& ctx, const chooserRow& row)
    : Clip(rt, row.clip)
    , m_ctx(ctx)
    , m_row(row) {
    // The home screen lays a new chooser out; from its first arrival it follows the turns.
    followTurnsFromArrival(
        *this, m_added, m_orientation, [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
    // Each handler keeps a reference to its entry in the row, so the table must outlive the
    // chooser. A kind whose button is not drawn gets no listener.
    for (const chooserKind& k : m_row.kinds)
        if (auto* button = getChildByName(k.button))
            m_types.push_back(
                button->addEventListener(pv::EventType::PointerUp, [this, &k](pv::Event&) { openKind(k); }));
    if (auto* back = getChildByName("backBtn"); back && m_row.dropsListenersOnBack)
        m_back = back->addEventListener(pv::EventType::Click, [this](pv::Event&) { removeListeners(); });
    // Gives the portrait arrangement at once; the first turn callback after arrival may replace
    // it.
    layout(false);
}

formChooser::~formChooser() = default;

void formChooser::removeListeners() {
    for (auto& h : m_types)
        h.reset();
    m_back.reset();
}

// Hiding by index relies on the drawn children being the lowest ones, and has to precede addChild
// so that the new form is not among them.
void formChooser::openKind(const chooserKind& k) {
    if (openForm())
        return; // the type buttons are hidden while a form is open
    m_ctx.track(k.page);
    for (int i = 0; i < drawnChildren(); ++i)
        getChildAt(i)->setVisible(false);
    auto form = runtime().createAs<searchForm>(k.form);
    if (!form)
        return;
    form->setPosition(0, 0);
    searchForm* shown = addChild(std::move(form));
    m_form = shown;
    if (shown->backBtn)
        m_formBack =
            shown->backBtn->addEventListener(pv::EventType::Click, [this](pv::Event&) { closeForm(); });
}

// Drops the listener before removing the form that owns the button. The loop is also bounded by
// the current child count, so it cannot index past the end.
void formChooser::closeForm() {
    m_formBack.reset();
    // Everything inside the form goes with it.
    if (searchForm* form = m_form.get())
        removeChild(form);
    for (int i = 0; i < drawnChildren() && i < numChildren(); ++i)
        getChildAt(i)->setVisible(true);
    m_form.reset();
    runtime().collectGarbage();
}

// Anything beyond the drawn children is a stacked layer, and the last child is the topmost;
// closingOf decides how that one closes.
formChooser::layerToClose formChooser::topLayer() {
    if (numChildren() <= drawnChildren())
        return {this, getChildByName("backBtn"), false};
    return closingOf(*getChildAt(numChildren() - 1));
}

void formChooser::sizeForPortrait() {
    layout(false);
}

void formChooser::sizeForLandscape() {
    layout(true);
}

void formChooser::layout(bool landscape) {
    for (const chooserKind& k : m_row.kinds)
        if (auto* button = getChildByName(k.button))
            button->setPosition(landscape ? k.landscapeX : k.portraitX,
                                landscape ? k.landscapeY : k.portraitY);
    // The row's title is the name of a drawn container, not a caption. Its two backgrounds are
    // switched so that one shows per orientation.
    if (auto* frame = dynamic_cast<pv::Container*>(getChildByName(m_row.title))) {
        if (auto* ground = frame->getChildByName("ground"))
            ground->setVisible(!landscape);
        if (auto* ground = frame->getChildByName("groundWide"))
            ground->setVisible(landscape);
        if (auto* title = frame->getChildByName("title"))
            title->setX(landscape ? 260 : 100);
    }
}

// The factory captures the context and the row by reference, so both must live as long as the
// runtime can still create this clip. A static table satisfies that for the row.
void registerChooser(pv::Runtime& rt, appContext& ctx, const chooserRow& row) {
    rt.registerClass(row.clip, [&ctx, &row](pv::Runtime& r) {
        return pv::Owned<pv::DisplayObject>(new formChooser(r, ctx, row));
    });
}

} // namespace app
