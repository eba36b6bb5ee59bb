#include "app/controls/listGlow.h"
#include "app/core/onTurn.h"

#include "app/controls/listItems.h"
#include "app/controls/pickerList.h"
#include "platform/display/Runtime.h"

namespace app {

namespace {
// The mask reaches past the foot of the screen, so the last row is never cut and the thumb, which
// travels the mask's height less its own, ends at the foot of the screen.
constexpr double portraitMaskHeight = 1120;
constexpr double landscapeMaskHeight = 800;
} // namespace

void listGlow::resetStatics() {
    onStage = false;
    itemSelected.clear();
    killMC = false;
}

listGlow::listGlow(pv::Runtime& rt)
    : Clip(rt, "listGlow") {
    m_list = dynamic_cast<pickerList*>(getChildByName("myList"));
    m_cancel = getChildByName("cancelBtn");
    m_x = getChildByName("XBtn");

    if (m_x)
        m_x->setVisible(false);
    itemSelected.clear();
    onStage = true;
    followTurnsFromArrival(
        *this, m_added, m_orientation, [this] { sizeForPortrait(); }, [this] { sizeForLandscape(); });
    if (m_x)
        m_xClick = m_x->addEventListener(pv::EventType::Click, [this](pv::Event&) {
            m_xClick.reset();
            if (m_cancel)
                m_cancel->click();
        });
}

void listGlow::addList() {
    if (!m_list || !m_list->listing())
        return;
    m_list->listing()->populate(myArray);
    m_list->listing()->finishUp(*this);
}

void listGlow::removeAllChildren() {
    if (m_list && m_list->listing()) {
        listItems* listing = m_list->listing();
        while (listing->numChildren() > 1)
            listing->removeChildAt(listing->numChildren() - 1);
    }
    runtime().collectGarbage();
    killMC = true;
    onStage = false;
}

void listGlow::sizeForLandscape() {
    // The stage itself turns to 960 by 640 units, so the rows keep their drawn height here (a list
    // stretched to twice its height would show every row and its text doubled in height).
    if (m_list) {
        if (auto* listing = m_list->listing(); listing && startHeight > 0)
            listing->setHeight(startHeight);
        if (auto* mask = m_list->theMask())
            mask->setHeight(landscapeMaskHeight);
    }
    if (m_cancel)
        m_cancel->setVisible(false);
    if (m_x)
        m_x->setVisible(true);
}

void listGlow::sizeForPortrait() {
    if (m_list) {
        if (auto* listing = m_list->listing(); listing && startHeight > 0)
            listing->setHeight(startHeight);
        if (auto* mask = m_list->theMask())
            mask->setHeight(portraitMaskHeight);
        if (auto* background = m_list->myBackground(); background && backgroundHeight > 0)
            background->setHeight(backgroundHeight);
    }
    if (m_cancel)
        m_cancel->setVisible(true);
    if (m_x)
        m_x->setVisible(false);
}

} // namespace app
